// Pages [5] Actions and [6] Résultats: the three action lists and the results of their execution, the
// command scripts and the result logs.
#include "app/ExecutionPages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "app/Busy.h"
#include "app/Controls.h"
#include "app/WindowPlanView.h"
#include "engine/Session.h"
#include "engine/Texts.h"
#include "widgets/LineView.h"

ExecutionPages::ExecutionPages(QWidget* actionsPage, QWidget* resultsPage) {
    QWidget* page = actionsPage;
    ui::pageHeader(
        page, 5,
        QStringLiteral("Cette étape est facultative. Vous pouvez exporter vos actions en BAT ou les "
                       "exécuter séparemment !"));
    PageControl5_ = ui::pageControl(page, QStringLiteral("PageControl5"), {4, 50, 683, 420});
    buildActionPage(actionPages_[0], 1,
                    QStringLiteral("Création des Répertoires, dans l'ordre du parcours."));
    buildActionPage(actionPages_[1], 2, QStringLiteral("Création / Suppression / Déplacement de Fichiers."));
    buildActionPage(actionPages_[2], 3,
                    QStringLiteral("Suppression des Répertoires, dans l'ordre inverse du parcours."));
    btBATRefresh_ =
        ui::button(page, QStringLiteral("btBATRefresh"), QStringLiteral("Mettre A Jour"), {8, 476, 120, 28});
    buildResultsPage(resultsPage);
}

void ExecutionPages::buildActionPage(ActionPage& action, int number, const QString& description) {
    const QString n = QString::number(number);
    action.page = ui::page(PageControl5_, "TS5" + n, QStringLiteral("Actions n°%1").arg(n));
    QWidget* page = action.page;
    ui::label(page, "lbActDesc" + n, description, {8, 8, 480, 16});
    ui::label(page, "lbActCount" + n, QStringLiteral("Nombre d'entrées :"), {500, 8, 110, 16});
    action.count = ui::label(page, "lbAct" + n, QStringLiteral("0"), {612, 8, 60, 16});
    action.lines = ui::memo(page, "Memo" + n, {}, {4, 30, 671, 306});
    ui::label(page, "lbActSum" + n, QString(), {8, 340, 667, 16});
    action.script = ui::edit(page, "edBAT" + n, QString(), {4, 362, 435, 24});
    action.execute = ui::button(page, "btBAT" + n, QStringLiteral("Executer"), {445, 361, 112, 26});
    action.exportScript = ui::button(page, "btBATEdit" + n, QStringLiteral("Exporter"), {563, 361, 112, 26});
}

void ExecutionPages::buildResultsPage(QWidget* page) {
    ui::pageHeader(
        page, 6,
        QStringLiteral("Vous trouverez ici les résultats. Cliquez sur \"Tout Executer\" pour appliquer les "
                       "actions concrètement !"));
    lbActionEnCours_ = ui::label(page, QStringLiteral("lbActionEnCours"),
                                 QStringLiteral("Action en cours : aucune !"), {8, 52, 675, 16});
    pbRes_ = ui::progressBar(page, QStringLiteral("pbRes"), {8, 70, 675, 16});
    const QStringList resultLines = ui::lines(fopa::texts::kResultLines);
    memoResOK_ = ui::memo(page, QStringLiteral("memoResOK"), resultLines, {8, 92, 675, 140});
    edLogOk_ = ui::edit(page, QStringLiteral("edLogOk"), QString(), {8, 236, 523, 24});
    btExportActOK_ =
        ui::button(page, QStringLiteral("btExportActOK"), QStringLiteral("Exporter"), {537, 235, 146, 26});
    memoResBAD_ = ui::memo(page, QStringLiteral("memoResBAD"), resultLines, {8, 266, 675, 140});
    // The newest line stays in view while a run writes.
    memoResOK_->setFollowLast(true);
    memoResBAD_->setFollowLast(true);
    edLogBAD_ = ui::edit(page, QStringLiteral("edLogBAD"), QString(), {8, 410, 523, 24});
    btExportActFail_ =
        ui::button(page, QStringLiteral("btExportActFail"), QStringLiteral("Exporter"), {537, 409, 146, 26});
    cbStopRun_ = ui::checkBox(page, QStringLiteral("cbStopRun"),
                              QStringLiteral("Si une erreur survient, demander confirmation."),
                              ui::initiallyChecked("cbStopRun"), {8, 437, 420, 20});
    cbTrash_ = ui::checkBox(page, QStringLiteral("cbTrash"),
                            QStringLiteral("Envoyer à la corbeille les fichiers supprimés ou remplacés"),
                            ui::initiallyChecked("cbTrash"), {8, 457, 420, 20});
    // Two lines beside the buttons: the figures of a large run do not hold in one (see WindowExecReport).
    lbProgress_ = ui::label(page, QStringLiteral("lbProgress"), QString(), {8, 479, 420, 30});
    lbProgress_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btUndo_ = ui::button(page, QStringLiteral("btUndo"), QStringLiteral("Annuler la dernière exécution"),
                         {437, 438, 246, 28});
    btStop_ = ui::button(page, QStringLiteral("btStop"), QStringLiteral("Arrêter"), {437, 476, 94, 30});
    btBatchAll_ =
        ui::button(page, QStringLiteral("btBatchAll"), QStringLiteral("Tout Executer"), {537, 476, 146, 30});
}

namespace {

// The pages whose lists a search of this kind rebuilds.
std::vector<std::size_t> rebuiltPages(fopa::SearchKind kind) {
    switch (kind) {
        case fopa::SearchKind::Directories:
            return {0, 2};
        case fopa::SearchKind::Files:
            return {1};
        case fopa::SearchKind::Both:
            break;
    }
    return {};
}

}  // namespace

void ExecutionPages::wire(const PageLinks& links) {
    links_ = &links;
    fopa::Session& session = links.session;
    Busy& busy = links.busy;
    for (const ActionPage& action : actionPages_) {
        busy.registerTrigger(action.execute, Work::Execute);
        busy.registerTrigger(action.exportScript, Work::ExportScripts);
    }
    busy.registerTrigger(btBatchAll_, Work::Execute);
    busy.registerTrigger(btUndo_, Work::Undo);
    busy.registerTrigger(btExportActOK_, Work::ExportLogs);
    busy.registerTrigger(btExportActFail_, Work::ExportLogs);
    using Handler = std::function<void()>;
    // Execution, exports and the page fill start only when nothing conflicting runs: their buttons are held
    // meanwhile, and these guards catch the clicks that come by code.
    const auto guarded = [&busy](Work work, Handler handler) {
        return [&busy, work, handler = std::move(handler)] {
            if (busy.mayStart(work)) handler();
        };
    };
    for (int list = 1; list <= 3; ++list) {
        const ActionPage& action = actionPages_[std::size_t(list - 1)];
        connect(action.execute, &QPushButton::clicked, this,
                guarded(Work::Execute, [&session, list] { session.executeList(list); }));
        connect(action.exportScript, &QPushButton::clicked, this,
                guarded(Work::ExportScripts, [&session, list] { session.exportScript(list); }));
    }
    connect(btBatchAll_, &QPushButton::clicked, this,
            guarded(Work::Execute, [&session] { session.executeAll(); }));
    connect(btUndo_, &QPushButton::clicked, this, guarded(Work::Undo, [&session] { session.undoLastRun(); }));
    connect(btExportActOK_, &QPushButton::clicked, this,
            guarded(Work::ExportLogs, [this] { exportLog(true); }));
    connect(btExportActFail_, &QPushButton::clicked, this,
            guarded(Work::ExportLogs, [this] { exportLog(false); }));
    // Filling the pages reads the lists as an export does.
    busy.registerTrigger(btBATRefresh_, Work::ExportScripts);
    connect(btBATRefresh_, &QPushButton::clicked, this,
            guarded(Work::ExportScripts, [&session] { session.refreshActionPages(); }));
}

// Every execution runs where its results show (the results button pressed with its page); a single list adds
// its lines to those of earlier runs, "Tout Executer" starts from empty memos.
void ExecutionPages::executionStarted(int list) {
    if (list == 0) links_->busy.setEnabled(btBatchAll_, false);
    links_->showPage(fopa::Page::Results);
    pbRes_->setValue(0);
}

void ExecutionPages::executionEnded(int list) {
    WindowProgress::fill(*pbRes_);
    if (list == 0) links_->busy.setEnabled(btBatchAll_, true);
}

void ExecutionPages::resultsCleared(bool successesOnly) {
    memoResOK_->clear();
    if (!successesOnly) memoResBAD_->clear();
}

// ---- action pages

void ExecutionPages::actionsPageShown() {
    // A search rebuilding the lists would leave the pages half filled: the flags stay up for the next show.
    if (links_->busy.mayStart(Work::ExportScripts)) links_->session.showActionPages();
}

void ExecutionPages::searchStarted(fopa::SearchKind kind) {
    for (const std::size_t page : rebuiltPages(kind))
        actionPages_[page].lines->clear();
}

// ---- result logs: the lines the engine recorded, which the memos show, as the console's logs are written

void ExecutionPages::exportLog(bool successes) {
    const fopa::ResultLines& results = links_->session.results();
    links_->session.exportLog(successes ? results.successes : results.failures,
                              ui::str((successes ? edLogOk_ : edLogBAD_)->text()));
}

void ExecutionPages::start() {
    PageControl5_->setCurrentWidget(actionPages_[0].page);
    edLogOk_->setText(ui::initialText("edLogOk"));
    edLogBAD_->setText(ui::initialText("edLogBAD"));
    // This build writes POSIX shell scripts by default.
    for (std::size_t i = 0; i < actionPages_.size(); ++i)
        actionPages_[i].script->setText(ui::initialText("edBAT" + std::to_string(i + 1)));
    pbRes_->setRange(0, 100);
    pbRes_->setValue(0);
}
