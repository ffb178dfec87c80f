// Pages [5] Actions and [6] Résultats: the three action lists and the results of their execution.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/Controls.h"
#include "app/Main.h"
#include "engine/Texts.h"
#include "widgets/LineView.h"

// Creates the tab control before its three tabs, because buildActionPage() adds each tab to
// PageControl5_. pages_[4] has to exist already; its index is one less than the page number 5
// passed to the header.
void TF::buildActionsPage() {
    QWidget* page = pages_[4];
    buildPageHeader(
        page, 5,
        QStringLiteral("Cette étape est facultative. Vous pouvez exporter vos actions en BAT ou les "
                       "exécuter séparemment !"));
    // Rectangles are x, y, width, height within the parent: this one ends at 50 + 420 = 470, just
    // above the button at 476.
    PageControl5_ = ui::pageControl(page, QStringLiteral("PageControl5"), {4, 50, 683, 420});
    buildActionPage(actionPages_[0], 1,
                    QStringLiteral("Création des Répertoires, dans l'ordre du parcours."));
    buildActionPage(actionPages_[1], 2, QStringLiteral("Création / Suppression / Déplacement de Fichiers."));
    buildActionPage(actionPages_[2], 3,
                    QStringLiteral("Suppression des Répertoires, dans l'ordre inverse du parcours."));
    btBATRefresh_ =
        ui::button(page, QStringLiteral("btBATRefresh"), QStringLiteral("Mettre A Jour"), {8, 476, 120, 28});
}

// Fills `action` with the controls of one tab, each named by a fixed stem plus `number`: 2 gives
// TS52, Memo2, edBAT2, btBAT2 and btBATEdit2. nameUnlabelledControls() finds the last four by
// these exact names, so a stem changed here has to change in its table too.
void TF::buildActionPage(ActionPage& action, int number, const QString& description) {
    const QString n = QString::number(number);
    action.page = ui::page(PageControl5_, "TS5" + n, QStringLiteral("Actions n°%1").arg(n));
    QWidget* page = action.page;
    ui::label(page, "lbActDesc" + n, description, {8, 8, 480, 16});
    ui::label(page, "lbActCount" + n, QStringLiteral("Nombre d'entrées :"), {500, 8, 110, 16});
    action.count = ui::label(page, "lbAct" + n, QStringLiteral("0"), {612, 8, 60, 16});
    action.lines = ui::memo(page, "Memo" + n, {}, {4, 30, 671, 306});
    // Starts empty, and `action` keeps no pointer to it, unlike the count above: its object name
    // is what identifies it later.
    ui::label(page, "lbActSum" + n, QString(), {8, 340, 667, 16});
    action.script = ui::edit(page, "edBAT" + n, QString(), {4, 362, 435, 24});
    // The row ends level with the memo: the field stops at 4 + 435 = 439, the buttons cover 445 to
    // 557 and 563 to 675, and the memo ends at 4 + 671 = 675.
    action.execute = ui::button(page, "btBAT" + n, QStringLiteral("Executer"), {445, 361, 112, 26});
    action.exportScript = ui::button(page, "btBATEdit" + n, QStringLiteral("Exporter"), {563, 361, 112, 26});
}

void TF::buildResultsPage() {
    QWidget* page = pages_[5];
    buildPageHeader(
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
    // The initial state is asked for under the box's own object name, so a rename has to touch
    // both strings. The same holds for cbTrash below.
    cbStopRun_ = ui::checkBox(page, QStringLiteral("cbStopRun"),
                              QStringLiteral("Si une erreur survient, demander confirmation."),
                              ui::initiallyChecked("cbStopRun"), {8, 437, 420, 20});
    cbTrash_ = ui::checkBox(page, QStringLiteral("cbTrash"),
                            QStringLiteral("Envoyer à la corbeille les fichiers supprimés ou remplacés"),
                            ui::initiallyChecked("cbTrash"), {8, 457, 420, 20});
    // Two lines beside the buttons: the figures of a large run do not hold in one (see WindowExecReport).
    lbProgress_ = ui::label(page, QStringLiteral("lbProgress"), QString(), {8, 479, 420, 30});
    // A QLabel centres its text vertically by default; aligned to the top, the first line stays in
    // place whether or not a second one follows.
    lbProgress_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btUndo_ = ui::button(page, QStringLiteral("btUndo"), QStringLiteral("Annuler la dernière exécution"),
                         {437, 438, 246, 28});
    // Stop and run share the width of the undo button above: 437 + 94 = 531, a gap of 6, then 537
    // + 146 = 683, which is also 437 + 246.
    btStop_ = ui::button(page, QStringLiteral("btStop"), QStringLiteral("Arrêter"), {437, 476, 94, 30});
    btBatchAll_ =
        ui::button(page, QStringLiteral("btBatchAll"), QStringLiteral("Tout Executer"), {537, 476, 146, 30});
}
