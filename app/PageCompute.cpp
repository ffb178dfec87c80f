// Page [4] Calculs: the recap of the choices, the planned actions and the search button.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/Texts.h"
#include "widgets/LineView.h"

// TS41_ and TS42_ have to be created before buildRecapPage() and buildPlannedPage() run, because
// these take them as parents. The controls added afterwards belong to the page itself and stay
// visible whichever tab is shown.
void TF::buildComputePage() {
    QWidget* page = pages_[3];
    buildPageHeader(
        page, 4,
        QStringLiteral("Vous trouverez un récapitulatif des actions. Cliquez sur \"Lancer Recherche\" pour "
                       "effectuer les comparaisons (sans les exécuter, pour le moment )"));
    PageControl4_ = ui::pageControl(page, QStringLiteral("PageControl4"), {4, 50, 683, 386});
    TS41_ = ui::page(PageControl4_, QStringLiteral("TS41"), QStringLiteral("Récapitulatif"));
    TS42_ = ui::page(PageControl4_, QStringLiteral("TS42"), QStringLiteral("Listing"));
    buildRecapPage();
    buildPlannedPage();

    cbRepScroll_ =
        ui::checkBox(page, QStringLiteral("cbRepScroll"),
                     QStringLiteral("Répertoires : Défiler Automatiquement"), true, {8, 442, 280, 20});
    cbNRFRep_ = ui::checkBox(page, QStringLiteral("cbNRFRep"),
                             QStringLiteral("Répertoires : Filtrer les actions \"Ne rien faire\""), true,
                             {8, 464, 280, 20});
    cbFicScroll_ =
        ui::checkBox(page, QStringLiteral("cbFicScroll"),
                     QStringLiteral("Fichiers : Défiler Automatiquement"), true, {292, 442, 270, 20});
    cbNRFFic_ = ui::checkBox(page, QStringLiteral("cbNRFFic"),
                             QStringLiteral("Fichiers : Filtrer les actions \"Ne rien faire\""), true,
                             {292, 464, 270, 20});
    // Spans both rows of check boxes: it covers 444 to 482, while the rows run from 442 to 462 and
    // from 464 to 484.
    btRechRepFic_ = ui::button(page, QStringLiteral("btRechRepFic"), QStringLiteral("Lancer Recherche"),
                               {566, 444, 117, 38});
}

void TF::buildRecapPage() {
    gbRes1_ =
        ui::colouredGroupBox(TS41_, QStringLiteral("gbRes1"),
                             QStringLiteral("  Récapitulatif des actions choisies pour les répertoires  "),
                             kR1Colour, {4, 4, 671, 168});
    // contentsRect() is read once, after the box has been given its geometry: the picture keeps
    // that size and would not follow a later resize of the box.
    imgBackRes1_ = ui::picture(gbRes1_, QStringLiteral("imgBackRes1"), gbRes1_->contentsRect());
    gbRes2_ = ui::colouredGroupBox(TS41_, QStringLiteral("gbRes2"),
                                   QStringLiteral("  Récapitulatif des actions choisies pour les fichiers  "),
                                   kR2Colour, {4, 176, 671, 176});
    imgBackRes2_ = ui::picture(gbRes2_, QStringLiteral("imgBackRes2"), gbRes2_->contentsRect());
}

// Stacks two views, each with its progress bars beneath. The directory view ends at 154 with bars
// from 158 to 172; the file view covers 180 to 330 with bars from 334 to 348.
void TF::buildPlannedPage() {
    reRep_ =
        ui::memo(TS42_, QStringLiteral("reRep"), ui::lines(fopa::texts::kPlannedDirLines), {4, 4, 671, 150});
    reFic_ = ui::memo(TS42_, QStringLiteral("reFic"), ui::lines(fopa::texts::kPlannedFileLines),
                      {4, 180, 671, 150});
    // The directory passes A to C under the directory view, the file passes D to G under the file view.
    static const std::array<const char*, 7> kBars = {"pbA", "pbB", "pbC", "pbD", "pbE", "pbF", "pbG"};
    // A step of 225 for a width of 221 leaves 4 pixels between bars: they start at 4, 229 and 454,
    // and the last ends at 675 like the view above.
    for (int i = 0; i < 3; ++i)
        comparisonBars_[std::size_t(i)] =
            ui::progressBar(TS42_, QString::fromLatin1(kBars[std::size_t(i)]), {4 + i * 225, 158, 221, 14});
    // The offset 3 skips the directory bars in both arrays: i = 0 is pbD in slot 3 and i = 3 is
    // pbG in slot 6. They start at 4, 173, 342 and 511.
    for (int i = 0; i < 4; ++i)
        comparisonBars_[std::size_t(3 + i)] = ui::progressBar(
            TS42_, QString::fromLatin1(kBars[std::size_t(3 + i)]), {4 + i * 169, 334, 165, 14});
}
