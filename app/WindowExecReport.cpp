/*
 * Shows a run's progress and results in widgets looked up by object name when each object is
 * built. The execution report passes captions and lines straight to labels and line views, leaves
 * the bar's clamping to WindowProgress, and wraps the progress figures to the label's current size
 * at each call. The action pages reach their widgets through arrays indexed by page number less
 * one. The window must outlive both objects, which only borrow its widgets.
 */
#include "app/WindowExecReport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

#include "app/Controls.h"
#include "app/WindowPlanView.h"
#include "widgets/LineView.h"

namespace {

// Returns nullptr, without throwing, when no descendant has this name and type.
template <typename Widget>
Widget* named(QWidget& window, const QString& name) {
    return window.findChild<Widget*>(name);
}

// The pieces the engine joins with " - " stay whole: a line breaks between two of them, as many on each line
// as its width holds. What still does not fit in the label's lines (figures no run reaches) ends with "…",
// and the whole text is in the tip.
QString fittedFigures(const QString& text, const QFontMetrics& metrics, int width, int lineCount) {
    static const QString kJoin = QStringLiteral(" - ");
    QStringList lines;
    for (const QString& part : text.split(kJoin)) {
        // With a width of 100, joins of 10 and three pieces of 40, the first two share a line (90)
        // and the third would make 140, so it starts the next. A piece wider than the line still
        // gets one, and is elided below.
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + kJoin + part) <= width)
            lines.last() += kJoin + part;
        else
            lines.append(part);
    }
    if (lines.size() > lineCount) {
        const QString rest = lines.mid(lineCount - 1).join(kJoin);
        lines = lines.mid(0, lineCount - 1);
        lines.append(rest);
    }
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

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
    return true;
}

void WindowExecReport::setProgressMaximum(std::int64_t maximum) {
    WindowProgress::setMaximum(*bar_, maximum);
}

void WindowExecReport::setProgressText(const std::string& text) {
    if (!figures_) return;
    const QString full = ui::qs(text);
    const QFontMetrics metrics = figures_->fontMetrics();
    // A height of 40 with a spacing of 17 gives 2 lines; a label lower than one line would give 0,
    // hence the floor of 1.
    const int lineCount = std::max(1, figures_->contentsRect().height() / metrics.lineSpacing());
    const QString shown = fittedFigures(full, metrics, figures_->contentsRect().width(), lineCount);
    figures_->setText(shown);
    // Turning the breaks back into joins restores the full text only if nothing was elided;
    // otherwise the tip carries it.
    const bool whole = QString(shown).replace(QLatin1Char('\n'), QStringLiteral(" - ")) == full;
    figures_->setToolTip(whole ? QString() : full);
}

void WindowExecReport::setProgressPosition(std::int64_t position) {
    WindowProgress::setPosition(*bar_, position);
}

// ---- action pages

WindowActionPages::WindowActionPages(QWidget& window) {
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const QString n = QString::number(i + 1);
        counts_[i] = named<QLabel>(window, QStringLiteral("lbAct") + n);
        summaries_[i] = named<QLabel>(window, QStringLiteral("lbActSum") + n);
        lines_[i] = named<LineView>(window, QStringLiteral("Memo") + n);
    }
}

void WindowActionPages::setSummary(int page, const std::string& text) {
    // Pages run from 1 to 3, so page 2 writes summaries_[1].
    summaries_[std::size_t(page - 1)]->setText(ui::qs(text));
}

void WindowActionPages::setCount(int page, const std::string& caption) {
    counts_[std::size_t(page - 1)]->setText(ui::qs(caption));
}

void WindowActionPages::addLine(int page, const std::string& line) {
    lines_[std::size_t(page - 1)]->appendLine(ui::qs(line));
}

void WindowActionPages::clearLines(int page) {
    lines_[std::size_t(page - 1)]->clear();
}
