/*
 * Shows the progress of an execution and the contents of the action pages in widgets found by name
 * when the objects are built. Both classes keep plain pointers to widgets the window owns, so the
 * window must outlive them. Calls pass straight through to the widgets, with the bar's range and
 * position handled by the static functions of WindowProgress.
 */
#include "app/WindowExecReport.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "app/Controls.h"
#include "app/WindowPlanView.h"
#include "widgets/LineView.h"

namespace {

// Gives nullptr when no child has that name and type, so a renamed control shows up at its first
// use, not here.
template <typename Widget>
Widget* named(QWidget& window, const QString& name) {
    return window.findChild<Widget*>(name);
}

}  // namespace

// Only builds the text; the line is inserted as it stands, between the heading and the explanation
// of the answers.
QString failurePromptText(const std::string& line) {
    return QStringLiteral("Une erreur est survenue :\r\n") + ui::qs(line) +
           QStringLiteral(
               "\r\n\r\n"
               "\tVoulez-vous continuer ?\r\n"
               "\t- Oui : vous continuez jusqu'à la prochaine erreur.\r\n"
               "\t- Non : vous arrêtez tout ici.\r\n"
               "\t- Oui Pour Tout : vous continuez en passant toutes les erreurs.");
}

WindowExecReport::WindowExecReport(QWidget& window)
    : current_(named<QLabel>(window, QStringLiteral("lbActionEnCours"))),
      figures_(named<QLabel>(window, QStringLiteral("lbProgress"))),
      successes_(named<LineView>(window, QStringLiteral("memoResOK"))),
      failures_(named<LineView>(window, QStringLiteral("memoResBAD"))),
      bar_(named<QProgressBar>(window, QStringLiteral("pbRes"))) {}

void WindowExecReport::setCurrentAction(const std::string& caption) {
    current_->setText(ui::qs(caption));
}

void WindowExecReport::addSuccess(const std::string& line) {
    successes_->appendLine(ui::qs(line));
}

bool WindowExecReport::addFailure(const std::string& line) {
    failures_->appendLine(ui::qs(line));
    // The result is the same for each failure, so it carries no decision about going on.
    return true;
}

void WindowExecReport::setProgressMaximum(std::int64_t maximum) {
    // The bar takes an int, so a larger total is cut to fit: 3,000,000,000 becomes 2,147,483,647.
    // Later positions are held within that maximum, and the bar then shows full.
    WindowProgress::setMaximum(*bar_, maximum);
}

void WindowExecReport::setProgressText(const std::string& text) {
    // A window without lbProgress is accepted: the text is then dropped.
    if (figures_) figures_->setText(ui::qs(text));
}

void WindowExecReport::setProgressPosition(std::int64_t position) {
    WindowProgress::setPosition(*bar_, position);
}

// ---- action pages

WindowActionPages::WindowActionPages(QWidget& window) {
    // The array index is one less than the number in the names: index 0 holds lbAct1, lbActSum1
    // and Memo1.
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const QString n = QString::number(i + 1);
        counts_[i] = named<QLabel>(window, QStringLiteral("lbAct") + n);
        summaries_[i] = named<QLabel>(window, QStringLiteral("lbActSum") + n);
        lines_[i] = named<LineView>(window, QStringLiteral("Memo") + n);
    }
}

void WindowActionPages::setSummary(int page, const std::string& text) {
    // Pages count from 1, so page 2 reaches index 1, lbActSum2. The index is not checked: the page
    // must be 1, 2 or 3 here and in the methods below.
    summaries_[std::size_t(page - 1)]->setText(ui::qs(text));
}

void WindowActionPages::setCount(int page, const std::string& caption) {
    counts_[std::size_t(page - 1)]->setText(ui::qs(caption));
}

void WindowActionPages::addLine(int page, const std::string& line) {
    lines_[std::size_t(page - 1)]->appendLine(ui::qs(line));
}

// Empties the memo alone; the count and the summary keep their texts until they are set again.
void WindowActionPages::clearLines(int page) {
    lines_[std::size_t(page - 1)]->clear();
}
