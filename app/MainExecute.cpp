// Pages [5] Actions and [6] Résultats: the execution of the action lists, the action pages, the command
// scripts and the result logs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowExecReport.h"
#include "app/WindowPlanView.h"
#include "app/WindowQuestions.h"
#include "pages/Scripts.h"
#include "pages/TabAction.h"
#include "widgets/Dialogs.h"
#include "widgets/LineView.h"

namespace {

constexpr std::size_t kResultsPage = 5;  // TS6
constexpr std::size_t kActionsPage = 4;  // TS5

// A script named *.bat or *.cmd is for the Windows interpreter; any other is this platform's own.
fopa::ScriptFormat formatOf(const QString& file) {
    const bool batch = file.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive) ||
                       file.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive);
    return batch ? fopa::ScriptFormat::Batch : fopa::kNativeScriptFormat;
}

std::vector<std::string> linesOf(const LineView& memo) {
    std::vector<std::string> lines;
    const QStringList shown = memo.lines();
    lines.reserve(std::size_t(shown.size()));
    for (const QString& line : shown)
        lines.push_back(ui::str(line));
    return lines;
}

}  // namespace

void TF::wireExecution() {
    execReport_ = std::make_unique<WindowExecReport>(*this, *questions_);
    actionPagesView_ = std::make_unique<WindowActionPages>(*this);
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
    executeOneList(1);
}
void TF::btBAT2Click() {
    executeOneList(2);
}
void TF::btBAT3Click() {
    executeOneList(3);
}

// A single list runs where its results show; its lines add to those of earlier runs.
void TF::executeOneList(int list) {
    const Busy::Scope busy = busy_.begin(Work::Execute);
    showToolPage(int(kResultsPage));
    pbRes_->setValue(0);
    static constexpr std::array<
        bool (*)(const fopa::ActionLists&, platform::FileOps&, fopa::ExecReport&, fopa::Pump&), 3>
        kRuns = {&fopa::runActList1, &fopa::runActList2, &fopa::runActList3};
    kRuns[std::size_t(list - 1)](state_.actions, *fileOps_, *execReport_, pump_);
    finishExecution();
}

void TF::btBatchAllClick() {
    const Busy::Scope busy = busy_.begin(Work::Execute);
    busy_.setEnabled(btBatchAll_, false);
    PageControlUP();
    tools_[kResultsPage]->setChecked(true);
    pbRes_->setValue(0);
    memoResOK_->clear();
    memoResBAD_->clear();
    fopa::runAll(state_.actions, *fileOps_, *execReport_, pump_);
    finishExecution();
    busy_.setEnabled(btBatchAll_, true);
}

void TF::finishExecution() {
    WindowProgress::fill(*pbRes_);
    lbActionEnCours_->setText(ui::qs(fopa::kFinishedCaption));
}

// ---- action pages

void TF::TS5Show() {
    // A search rebuilding the lists would leave the pages half filled: the flags stay up for the next show.
    if (!busy_.mayStart(Work::ExportScripts)) return;
    const Busy::Scope busy = busy_.begin(Work::ExportScripts);
    fopa::showActionPages(refreshActions_, state_.actions, *actionPagesView_, pump_);
}

void TF::btBATRefreshClick() {
    const Busy::Scope busy = busy_.begin(Work::ExportScripts);
    fopa::refreshActionPages(refreshActions_, state_.actions, *actionPagesView_, pump_);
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
    exportScriptOf(1, flags_.isBatAll || flags_.isBat1);
}
void TF::exportScript2() {
    exportScriptOf(2, flags_.isBatAll || flags_.isBat2);
}
void TF::exportScript3() {
    exportScriptOf(3, flags_.isBatAll || flags_.isBat3);
}

// A failure is always told, naming the file and the reason; the confirmation only to a user who clicked.
void TF::exportScriptOf(int list, bool askedByCommandLine) {
    const Busy::Scope busy = busy_.begin(Work::ExportScripts);
    const QString file = actionPages_[std::size_t(list - 1)].script->text();
    using List = fopa::act* fopa::ActionLists::*;
    static constexpr std::array<List, 3> kLists = {&fopa::ActionLists::actList1, &fopa::ActionLists::actList2,
                                                   &fopa::ActionLists::actList3};
    const fopa::ExportResult result = fopa::exportScript(list, state_.actions.*kLists[std::size_t(list - 1)],
                                                         ui::str(file), formatOf(file));
    if (!result.ok) ++failureLines_;  // an unattended run then ends with a failure status
    if (!result.ok || !askedByCommandLine) questions_->message(result.message);
}

// ---- result logs

void TF::btExportActOKClick() {
    exportLogOf(*memoResOK_, *edLogOk_);
}

void TF::btExportActFailClick() {
    exportLogOf(*memoResBAD_, *edLogBAD_);
}

void TF::exportLogOf(const LineView& memo, const QLineEdit& file) {
    const Busy::Scope busy = busy_.begin(Work::ExportLogs);
    const fopa::ExportResult result = fopa::exportLog(linesOf(memo), ui::str(file.text()));
    Dialogs::message(this, ui::qs(result.message));
}
