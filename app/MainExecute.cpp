// Pages [5] Actions and [6] Résultats: the execution of the action lists, the action pages, the command
// scripts and the result logs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowExecReport.h"
#include "app/WindowPlanView.h"
#include "widgets/LineView.h"

namespace {

constexpr std::size_t kResultsPage = 5;  // TS6
constexpr std::size_t kActionsPage = 4;  // TS5

}  // namespace

void TF::wireExecution() {
    using Handler = void (TF::*)();
    // Execution, exports and the page fill start only when nothing conflicting runs: their buttons are held
    // meanwhile, and these guards catch the clicks that come by code.
    const auto guarded = [this](Work work, Handler handler) {
        return [this, work, handler] {
            if (busy_.mayStart(work)) (this->*handler)();
        };
    };
    const std::array<Handler, 3> execute = {&TF::btBAT1Click, &TF::btBAT2Click, &TF::btBAT3Click};
    const std::array<Handler, 3> exportScript = {&TF::btBATEdit1Click, &TF::btBATEdit2Click,
                                                 &TF::btBATEdit3Click};
    for (std::size_t i = 0; i < actionPages_.size(); ++i) {
        connect(actionPages_[i].execute, &QPushButton::clicked, this, guarded(Work::Execute, execute[i]));
        connect(actionPages_[i].exportScript, &QPushButton::clicked, this,
                guarded(Work::ExportScripts, exportScript[i]));
    }
    connect(btBatchAll_, &QPushButton::clicked, this, guarded(Work::Execute, &TF::btBatchAllClick));
    connect(btUndo_, &QPushButton::clicked, this, guarded(Work::Undo, &TF::btUndoClick));
    for (QPushButton* stop : {btStopMain_, btStopCalc_, btStop_}) {
        busy_.registerStop(stop);
        connect(stop, &QPushButton::clicked, this, &TF::btStopClick);
    }
    // Escape stops whatever long operation runs, from any page (a dialog takes its own Escape first).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TF::btStopClick);
    connect(btExportActOK_, &QPushButton::clicked, this, guarded(Work::ExportLogs, &TF::btExportActOKClick));
    connect(btExportActFail_, &QPushButton::clicked, this,
            guarded(Work::ExportLogs, &TF::btExportActFailClick));
    // Filling the pages reads the lists as an export does.
    busy_.registerTrigger(btBATRefresh_, Work::ExportScripts);
    connect(btBATRefresh_, &QPushButton::clicked, this, guarded(Work::ExportScripts, &TF::btBATRefreshClick));
    connect(PageControl0_, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl0_->widget(index) == pages_[kActionsPage]) TS5Show();
    });
}

// ---- execution

void TF::btBAT1Click() {
    session_->executeList(1);
}
void TF::btBAT2Click() {
    session_->executeList(2);
}
void TF::btBAT3Click() {
    session_->executeList(3);
}
void TF::btBatchAllClick() {
    session_->executeAll();
}
void TF::btUndoClick() {
    session_->undoLastRun();
}
// Every "Arrêter" and Escape come here: one request, which the loop under way sees at its next item.
void TF::btStopClick() {
    if (busy_.stoppable()) pump_.requestStop();
}

// Every execution runs where its results show (the results button pressed with its page); a single list adds
// its lines to those of earlier runs, "Tout Executer" starts from empty memos.
void TF::executionStarted(int list) {
    if (list == 0) busy_.setEnabled(btBatchAll_, false);
    showToolPage(int(kResultsPage));
    pbRes_->setValue(0);
}

void TF::executionEnded(int list) {
    WindowProgress::fill(*pbRes_);
    if (list == 0) busy_.setEnabled(btBatchAll_, true);
}

void TF::resultsCleared(bool successesOnly) {
    memoResOK_->clear();
    if (!successesOnly) memoResBAD_->clear();
}

// ---- action pages

void TF::TS5Show() {
    // A search rebuilding the lists would leave the pages half filled: the flags stay up for the next show.
    if (busy_.mayStart(Work::ExportScripts)) session_->showActionPages();
}

void TF::btBATRefreshClick() {
    session_->refreshActionPages();
}

// ---- command scripts

void TF::btBATEdit1Click() {
    exportScript1();
}
void TF::btBATEdit2Click() {
    exportScript2();
}
void TF::btBATEdit3Click() {
    exportScript3();
}

void TF::exportScript1() {
    session_->exportScript(1);
}
void TF::exportScript2() {
    session_->exportScript(2);
}
void TF::exportScript3() {
    session_->exportScript(3);
}

// ---- result logs: the lines the engine recorded, which the memos show, as the console's logs are written

void TF::btExportActOKClick() {
    session_->exportLog(session_->results().successes, ui::str(edLogOk_->text()));
}

void TF::btExportActFailClick() {
    session_->exportLog(session_->results().failures, ui::str(edLogBAD_->text()));
}
