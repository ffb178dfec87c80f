// Listings through the window: export one side, import it on the other, and refused imports that change
// nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/Platform.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

using Entry = std::tuple<std::string, std::string, std::int64_t, std::uint32_t, std::string, bool>;

// Copies the linked list into plain values, so a side can still be compared after an import has
// replaced its records. A null head gives an empty vector. List order is kept, so two sides match
// only when their records come in the same sequence.
std::vector<Entry> filesOf(const fic* entry) {
    std::vector<Entry> entries;
    for (; entry; entry = entry->next)
        entries.emplace_back(entry->path, entry->name, entry->size, entry->stamp, entry->hash.str(),
                             entry->hashed);
    return entries;
}

// The directory counterpart, reduced to path and name.
std::vector<std::pair<std::string, std::string>> dirsOf(const rep* entry) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (; entry; entry = entry->next)
        entries.emplace_back(entry->path, entry->name);
    return entries;
}

// Members are built in declaration order and destroyed in reverse. HOME therefore points into the
// temporary tree before the window is constructed, and the window is destroyed before the
// environment and the trees it may still refer to.
class ListingWindow : public testing::Test {
protected:
    // Declared first: the script outlives everything the test makes.
    Dialogs::ScriptedDialogs dialogs;

    QString text(const char* name) { return textOf(control(tf, name)); }
    void click(const char* button) { control<QAbstractButton>(tf, button)->click(); }
    // Keeps the dialogs' order. Comparing the result with a one-element list checks the wording
    // and also that no second dialog of that kind appeared.
    QStringList shownOf(const char* kind) {
        QStringList texts;
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind == kind) texts.append(shown.text);
        return texts;
    }
    // A scanned side: sub1/f.txt and g.txt below `name`.
    std::string scanned(const char* edit, const char* ok, const std::string& name) {
        // These two files give the figures expected later: one directory, /sub1, and two files.
        tree.file(name + "/sub1/f.txt", "hello", localTime(2021, 3, 4, 5, 6, 8));
        tree.file(name + "/g.txt", "");
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(tree.path(name)));
        click(ok);
        return tree.path(name);
    }
    // The side's controls that an import rewrites.
    QStringList r2Shown() {
        // Positions matter to the callers: index 3 is the file count that the refused-import test
        // reads.
        return {text("edDossier2"), text("lbRepR2"), text("lbRep2Find"),
                text("lbFic2Find"), text("mmRep2"),  text("mmFic2")};
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

struct DigestCase {
    Dialogs::Answer answer;
    bool hashed;
};

// Both rounds run in the same window, so the second import, without digests, has to replace the
// records that the first one left with digests.
TEST_F(ListingWindow, ExportOfR1ImportedOnR2GivesR2TheSameInventoryAndRoot) {
    const DigestCase cases[] = {
        {Dialogs::Answer::Yes, true},
        {Dialogs::Answer::No, false},
    };
    const std::string r1 = scanned("edDossier1", "btOKR1", "r1");
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(c.hashed);
        Dialogs::beginScript();
        // Separate names per round keep the files of the first export from satisfying the
        // existence checks of the second.
        const std::string chosen = tree.path(c.hashed ? "with" : "without");
        Dialogs::scriptText(QString::fromStdString(chosen));  // no extension: the listing's is added
        // Answers are queued before the click, because the dialogs ask for them while the click is
        // being handled.
        Dialogs::scriptAnswer(c.answer);
        click("btExportR1");
        EXPECT_EQ(shownOf("confirm"), QStringList{"Voulez-vous exporter les MD5 ?"});
        EXPECT_EQ(shownOf("message"),
                  QStringList{"Exportation OK dans : " + QString::fromStdString(chosen) + ".fp0"});
        for (const char* extension : {".fp0", ".fp1", ".fp2"})
            EXPECT_TRUE(exists(chosen + extension)) << extension;
        auto* bar = control<QProgressBar>(tf, "pbExport");
        EXPECT_TRUE(bar->isHidden());
        // With digests the bar counts the files only, otherwise every record.
        EXPECT_EQ(bar->maximum(), c.hashed ? 2 : 3);
        EXPECT_EQ(bar->value(), bar->maximum());

        Dialogs::beginScript();
        // A value that matches neither side, so finding R1's path in this field later proves that
        // the import wrote it.
        control<QLineEdit>(tf, "edDossier2")->setText(QStringLiteral("/elsewhere"));
        Dialogs::scriptText(QString::fromStdString(chosen + ".fp0"));
        click("btImportR2");
        EXPECT_EQ(shownOf("message"),
                  QStringList{"Importation OK dans : " + QString::fromStdString(chosen) + ".fp0"});
        const ProgramState& state = tf.programState();
        EXPECT_EQ(dirsOf(state.r2.dirs), dirsOf(state.r1.dirs));
        // The records in R1's order, with the digests of the export or none.
        std::vector<Entry> expected = filesOf(state.r1.files);
        // R1's own records have no digests, so the expected list is a copy of them with the digest
        // text (field 4) and its flag (field 5) replaced. f.txt holds "hello" and g.txt is empty,
        // which is why their digests differ.
        for (Entry& entry : expected) {
            std::get<4>(entry) = !c.hashed                       ? "0"
                                 : std::get<1>(entry) == "f.txt" ? "5d41402abc4b2a76"
                                                                 : "d41d8cd98f00b204";
            std::get<5>(entry) = c.hashed;
        }
        EXPECT_EQ(filesOf(state.r2.files), expected);
        QStringList fileLines;
        for (const fic* entry = state.r1.files; entry; entry = entry->next)
            fileLines.append(QString::fromStdString(listingLine(*entry)));
        // The imported side takes on the directory that was scanned for R1, not the place of the
        // listing file. Its memos show /sub1 relative to that directory and one line per file.
        EXPECT_EQ(
            r2Shown(),
            (QStringList{QString::fromStdString(r1), "Répertoire R2 : " + QString::fromStdString(r1),
                         "Répertoires trouvés : 1", "Fichiers trouvés : 2", "/sub1", fileLines.join('\n')}));
        // Only a scan enables the export and decides the same-directory box.
        EXPECT_FALSE(control<QWidget>(tf, "btExportR2")->isEnabled());
        EXPECT_FALSE(control<QWidget>(tf, "cbR1R2id")->isEnabled());
        // The export changed nothing in memory.
        EXPECT_FALSE(state.r1.files->hashed);
    }
}

TEST_F(ListingWindow, RefusedImportLeavesTheSideAsItWasAndNamesFileAndReason) {
    scanned("edDossier2", "btOKR2", "r2");
    // The side as scanned, its listing shown.
    control<QAbstractButton>(tf, "btRefreshR2")->click();
    // Copies taken by value, since the list itself may be replaced by the attempts below.
    const std::vector<Entry> files = filesOf(tf.programState().r2.files);
    const QStringList before = r2Shown();
    // Makes sure there is something to lose: an empty side would look unchanged whatever the
    // import did.
    ASSERT_EQ(before[3], "Fichiers trouvés : 2");

    const std::string listing = tree.path("l.fp0");
    Dialogs::scriptText(QString::fromStdString(listing));
    Dialogs::scriptAnswer(Dialogs::Answer::No);
    click("btExportR2");
    // Removed once, before the loop, so l.fp2 is missing in both cases. The first case therefore
    // needs no damage of its own.
    std::filesystem::remove(tree.path("l.fp2"));
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string named;  // the file the error names
        std::string reason;
    };
    // The order counts because damage accumulates. In the second case the file list is still
    // missing, yet the error must name the main file, cut to 100 bytes, which shows that its
    // header is checked first.
    const Case cases[] = {
        {"missing file list", [] {}, tree.path("l.fp2"), platform::errorText(ENOENT)},
        {"truncated main file", [&] { std::filesystem::resize_file(listing, 100); }, listing,
         "en-tête plus court"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        Dialogs::beginScript();
        Dialogs::scriptText(QString::fromStdString(listing));
        click("btImportR2");
        const QStringList messages = shownOf("message");
        // Fatal on purpose: the next lines read messages[0].
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(c.named))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(c.reason))) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].startsWith("Importation OK"));
        EXPECT_EQ(filesOf(tf.programState().r2.files), files);
        EXPECT_EQ(r2Shown(), before);
        // After a failure the side can still be scanned.
        EXPECT_TRUE(control<QWidget>(tf, "btOKR2")->isEnabled());
    }
}

TEST_F(ListingWindow, CancelledDialogDoesNothing) {
    scanned("edDossier1", "btOKR1", "r1");
    // The path, the directory count and the file memo stand for the side's state; they are read
    // again after each cancelled dialog.
    const QStringList before = {text("edDossier1"), text("lbRep1Find"), text("mmFic1")};
    for (const char* button : {"btExportR1", "btImportR1"}) {
        SCOPED_TRACE(button);
        Dialogs::beginScript();
        Dialogs::scriptCancel();
        click(button);
        ASSERT_EQ(Dialogs::shown().size(), 1);  // the file dialog alone: no question, no message
        EXPECT_EQ((QStringList{text("edDossier1"), text("lbRep1Find"), text("mmFic1")}), before);
    }
    // The scanned directory is still the sole entry in the tree, so the cancelled export left no
    // file there.
    EXPECT_EQ(listNames(tree.root()), std::vector<std::string>{"r1"});
}

}  // namespace
}  // namespace fopa::test
