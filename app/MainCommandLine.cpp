// The command line and the one-click run: the options set controls while the window is first shown, then
// the run triggers the same handlers as the buttons, at most once per start.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowQuestions.h"
#include "pages/Scripts.h"
#include "widgets/Dialogs.h"
#include "widgets/LineView.h"

namespace {

std::vector<std::string> linesOf(const LineView& memo) {
    std::vector<std::string> lines;
    for (const QString& line : memo.lines())
        lines.push_back(ui::str(line));
    return lines;
}

constexpr int kComputePage = 3;  // TS4
constexpr int kResultsPage = 5;  // TS6

}  // namespace

void TF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(shown_, true)) return;
    FormShow();
    // Activation needs a window manager; the event loop's first turn comes with or without one.
    QTimer::singleShot(0, this, &TF::FormActivate);
}

void TF::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Queued: the run pumps events and shows dialogs, which an event handler should not do in the middle.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &TF::FormActivate, Qt::QueuedConnection);
}

void TF::FormShow() {
    if (arguments_.empty()) return;
    const fopa::cmdline::Parsed parsed = fopa::cmdline::parse(arguments_);
    for (const fopa::cmdline::Setting& setting : parsed.settings)
        applySetting(setting);
    commandLineDirs_.clear();
    profileNamed_ = false;
    for (const fopa::cmdline::Setting& setting : parsed.settings) {
        if (setting.target == fopa::cmdline::Target::R1 || setting.target == fopa::cmdline::Target::R2)
            commandLineDirs_.push_back(setting);
        if (setting.target == fopa::cmdline::Target::Profile) profileNamed_ = true;
    }
    flags_ = parsed.flags;
    // A scheduled run on a desktop session must not stop at a dialog either.
    questions_->setUnattended(flags_.isQuit);
    if (flags_.isArgs && flags_.isShowRun) runAutomationOnce();
}

void TF::FormActivate() {
    if (flags_.isArgs && !flags_.isShowRun) runAutomationOnce();
}

// An activation while the run shows a dialog, or any later one, finds it started.
void TF::runAutomationOnce() {
    if (std::exchange(automationStarted_, true)) return;
    LOAD_FOPA_WITH_ARGUMENTS();
}

// Setting a text runs its change handler, so the validity indicators follow the options.
void TF::applySetting(const fopa::cmdline::Setting& setting) {
    using fopa::cmdline::Target;
    const QString value = ui::qs(setting.value);
    switch (setting.target) {
        case Target::R1:
            return sides_[0].path->setText(value);
        case Target::R2:
            return sides_[1].path->setText(value);
        case Target::Profile:
            // Letter case ignored; no match selects nothing, and the load then says so.
            return cbProfil_->setCurrentIndex(cbProfil_->findText(value, Qt::MatchFixedString));
        case Target::LogOk:
            return edLogOk_->setText(value);
        case Target::LogBad:
            return edLogBAD_->setText(value);
        case Target::Bat1:
            return actionPages_[0].script->setText(value);
        case Target::Bat2:
            return actionPages_[1].script->setText(value);
        case Target::Bat3:
            return actionPages_[2].script->setText(value);
        case Target::StopRunOff:
            return cbStopRun_->setChecked(false);
    }
}

void TF::LOAD_FOPA_WITH_ARGUMENTS() {
    const int failuresBefore = failureLines_;
    unattendedLines_.clear();
    // A scan that failed plans nothing: no search, no execution, no script from empty lists.
    bool planned = true;
    if (flags_.isCompute) {
        planned = scanBothSides();
        if (planned) planned = targetsAbsolute(fopa::SearchKind::Both, true);
        if (planned) btRechRepFicClick();
        showToolPage(kResultsPage);
    }
    if (flags_.isExecute && planned) {
        const std::size_t answeredBefore = unattendedLines_.size();
        btBatchAllClick();
        // Execution starts from empty memos and writes one line per failure.
        failureLines_ += memoResBAD_->lineCount();
        keepUnattendedLines(answeredBefore);
    }
    // Before the logs, so the failure log holds a script that could not be written.
    if (planned) exportScripts();
    // Saved after a stop as well: the failure log then tells why nothing ran.
    if (flags_.isExecute) saveLogs();
    // Without a display nobody could close the window.
    const bool quit = flags_.isQuit || Dialogs::unattended();
    flags_ = {};
    questions_->setUnattended(false);
    if (quit) endApplication(failureLines_ > failuresBefore ? 1 : 0);
}

// The answers given before execution belong to the run's failure log: they go back above execution's lines.
void TF::keepUnattendedLines(std::size_t answeredBefore) {
    if (answeredBefore == 0) return;
    const QStringList executed = memoResBAD_->lines();
    memoResBAD_->clear();
    for (std::size_t i = 0; i < answeredBefore; ++i)
        memoResBAD_->appendLine(ui::qs(unattendedLines_[i]));
    for (const QString& line : executed)
        memoResBAD_->appendLine(line);
}

// Loads the profile the command line names, then scans the directories in force: those of the command line,
// which win over the ones the profile saved, else the profile's, else the window's. Scanning only then spares
// the walk (and the messages) of a directory the profile would replace. False when a side cannot be planned
// from.
bool TF::scanBothSides() {
    if (profileNamed_) importProfile();
    for (const fopa::cmdline::Setting& setting : commandLineDirs_)
        applySetting(setting);
    scanR1();
    scanR2();
    return scansUsable();
}

// A side whose root or part of whose tree could not be read would plan copies and removals from a partial
// picture: the run stops with a failure line for each such side.
bool TF::scansUsable() {
    bool usable = true;
    for (const fopa::Side side : {fopa::Side::R1, fopa::Side::R2}) {
        const std::string line = fopa::cmdline::scanFailureLine(side, scans_[sideIndex(side)]);
        if (line.empty()) continue;
        addFailureLine(line);
        usable = false;
    }
    return usable;
}

void TF::addFailureLine(const std::string& line) {
    memoResBAD_->appendLine(ui::qs(line));
    ++failureLines_;
}

// No message on success; a log that cannot be written is told and counts as a failure of the run.
void TF::saveLogs() {
    const std::array<std::tuple<bool, const LineView*, const QLineEdit*>, 2> logs = {{
        {flags_.isLogOk, memoResOK_, edLogOk_},
        {flags_.isLogBad, memoResBAD_, edLogBAD_},
    }};
    for (const auto& [wanted, memo, file] : logs) {
        if (!wanted) continue;
        const fopa::ExportResult result = fopa::exportLog(linesOf(*memo), ui::str(file->text()));
        if (result.ok) continue;
        questions_->message(result.message);
        ++failureLines_;
    }
}

// Each export writes to the path its edit holds now: -bat then -bat1 writes script 1 twice, to the last.
void TF::exportScripts() {
    if (flags_.isBatAll) {
        exportScript1();
        exportScript2();
        exportScript3();
    }
    if (flags_.isBat1) exportScript1();
    if (flags_.isBat2) exportScript2();
    if (flags_.isBat3) exportScript3();
}

void TF::endApplication(int status) {
    requestedExit_ = status;
    emit quitRequested(status);
}

void TF::Button3Click() {
    if (!busy_.mayStart(Work::PowerUp)) return;
    const Busy::Scope busy = busy_.begin(Work::PowerUp);
    scanR1();
    scanR2();
    showToolPage(kComputePage);
    if (!scansUsable() || !targetsAbsolute(fopa::SearchKind::Both)) {
        showToolPage(kResultsPage);
        return;
    }
    btRechRepFicClick();
    showToolPage(kResultsPage);
    btBatchAllClick();
    failureLines_ += memoResBAD_->lineCount();
}
