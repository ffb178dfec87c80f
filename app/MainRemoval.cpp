// Removal of the empty sub-directories below a directory the user types, reported on the results page.
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/Paths.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "widgets/Dialogs.h"
#include "widgets/LineView.h"

namespace {

// The walk's success lines go to memoResOK as they come; it reports no failure (a directory that still
// holds something stays silently).
class RemovalLines final : public fopa::ExecReport {
public:
    explicit RemovalLines(LineView& lines) : lines_(lines) {}
    void setCurrentAction(const std::string&) override {}
    void addSuccess(const std::string& line) override { lines_.appendLine(ui::qs(line)); }
    bool addFailure(const std::string&) override { return true; }

private:
    LineView& lines_;
};

// A directory that could not be listed keeps the empty directories below it: the user learns which and why.
// "" when the walk read everything.
std::string unreadMessage(const std::string& directory, const fopa::WalkReport& report) {
    if (!report.rootFailed && report.unreadableDirs.empty()) return {};
    std::string message = "Suppression incomplète : " + directory;
    if (report.rootFailed)
        message += "\n=> ce répertoire n'a pas pu être lu : " + platform::errorText(report.rootError);
    const std::size_t count = report.unreadableDirs.size();
    const std::size_t named = std::min(count, fopa::kNamedUnreadable);
    for (std::size_t i = 0; i < named; ++i) {
        const std::string& path = report.unreadableDirs[i];
        const platform::OsError error = report.unreadableError(i);
        message += "\n=> " + path;
        if (error != platform::kOk) message += " : " + platform::errorText(error);
    }
    if (count > named) message += "\n=> ... " + std::to_string(count - named) + " autre(s)";
    return message;
}

}  // namespace

void TF::wireRemoval() {
    connect(btDelSubDirEmpty1_, &QPushButton::clicked, this, &TF::btDelSubDirEmpty1Click);
}

void TF::btDelSubDirEmpty1Click() {
    if (!busy_.mayStart(Work::RemoveEmptyDirs)) return;
    const std::optional<QString> typed = Dialogs::inputBox(
        this, QStringLiteral("Supprimer répertoires"),
        QStringLiteral("Entrez le chemin d'un répertoire pour y supprimer tous les sous-répertoires vides :"),
        ui::qs(inHomeDir("rep")));
    if (!typed) return;
    const std::string text = ui::str(*typed);
    platform::FileOps& ops = platform::systemFileOps();
    if (!ops.DirectoryExists(text)) {
        Dialogs::message(this, ui::qs(fopa::missingDirectoryMessage(text)));
        return;
    }
    const Busy::Scope busy = busy_.begin(Work::RemoveEmptyDirs);
    memoResOK_->clear();
    // The results page is shown; the tool bar keeps the button of the page the user came from.
    PageControl0_->setCurrentWidget(pages_[5]);
    // The lines name each removal below the typed directory with one separator, whatever the user typed.
    const std::string directory = fopa::withoutTrailingSeparator(text);
    RemovalLines lines(*memoResOK_);
    fopa::WalkContext ctx{state_, pump_, ops, &lines, {}};
    fopa::walkTree(ctx, fopa::kWalkRemoveEmpty, directory, "*.*", directory, true, platform::kAttrAny);
    const std::string unread = unreadMessage(directory, ctx.report);
    if (!unread.empty()) tellUnlessLeaving(unread);
}
