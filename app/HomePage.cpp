// Page [1] Accueil: its controls, and the scans of the working directories with their listing pages.
#include "app/HomePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

#include "app/Busy.h"
#include "app/Pictures.h"
#include "app/WindowPump.h"
#include "engine/ListingLines.h"
#include "engine/Session.h"
#include "engine/Texts.h"
#include "widgets/Dialogs.h"
#include "widgets/DirField.h"
#include "widgets/LineView.h"

using fopa::Side;

// Creates the controls only. links_ stays null until wire(), so nothing built here may use the
// session, the pump or Busy. The order to keep is constructor, wire(), then start(), with
// setLastScannedLabels() called before a scan ends or a listing is imported.
HomePage::HomePage(QWidget& window, QWidget* page) : window_(window) {
    ui::pageHeader(
        page, 1,
        QStringLiteral("Vous trouverez ici les paramètres généraux de l'application. Ensuite, suivez pas "
                       "à pas chacun des onglets !"));
    PageControl1_ = ui::pageControl(page, QStringLiteral("PageControl1"), {4, 50, 683, 394});
    TS11_ = ui::page(PageControl1_, QStringLiteral("TS11"), QStringLiteral("Répertoires de travail"));
    // Both listing pages must exist before buildListingPage runs, since it takes its parent widget
    // from side.listingPage.
    sides_[0].listingPage = ui::page(PageControl1_, QStringLiteral("TS12"), QStringLiteral("Listing R1"));
    sides_[1].listingPage = ui::page(PageControl1_, QStringLiteral("TS13"), QStringLiteral("Listing R2"));
    buildWorkingSide(sides_[0], 1, {4, 4, 333, 152});
    buildWorkingSide(sides_[1], 2, {342, 4, 333, 152});
    buildListingPage(sides_[0], 1);
    buildListingPage(sides_[1], 2);
    // Held in an optional because FilterPages needs the page control at construction, and that
    // exists only from this constructor's body on.
    filterPages_.emplace(PageControl1_);
    buildProfileBox();
    buildPowerUp();
    // Empty but while a scan runs.
    lbScanProgress_ = ui::label(TS11_, QStringLiteral("lbScanProgress"), QString(), {4, 310, 671, 16});

    auto* warningIcon = ui::picture(page, QStringLiteral("imgInfos"), {8, 454, 32, 32});
    warningIcon->setPixmap(pictures::warning(*window_.style()));
    ui::boldLabel(page, QStringLiteral("Label4"), QStringLiteral("Petit avertissement :"),
                  {48, 450, 300, 16});
    ui::wrappedLabel(page, QStringLiteral("lbInfos"), ui::qs(fopa::texts::kWarning), {48, 466, 380, 42});
    btMainAide_ = ui::button(page, QStringLiteral("btMainAide"), QStringLiteral("Aide"), {623, 452, 60, 24});
    // Help needs nothing but the window, so it can be connected here, before wire() has supplied
    // the links.
    connect(btMainAide_, &QPushButton::clicked, this,
            [this] { Dialogs::message(&window_, ui::qs(fopa::texts::kMainHelp)); });
    btDelSubDirEmpty1_ =
        ui::button(page, QStringLiteral("btDelSubDirEmpty1"),
                   QStringLiteral("Supprimer les sous-répertoires vides"), {443, 480, 240, 24});
    // Shown only while a listing is exported, beside the button that stops it.
    pbExport_ = ui::progressBar(page, QStringLiteral("pbExport"), {443, 456, 104, 16});
    pbExport_->hide();
    // Not connected here: the button is handed out through stopButton(). It is not among the
    // triggers registered with Busy either, as it has to stay usable while work runs.
    btStopMain_ =
        ui::button(page, QStringLiteral("btStopMain"), QStringLiteral("Arrêter"), {553, 452, 64, 24});
}

// Fills one side's controls. The number ends each object name, and that name is also the key for
// the initial texts and ticks: side 2 reads "edDossier2", "EditFiltre2", "CBSousDossier2" and
// "cbListingR2".
void HomePage::buildWorkingSide(WorkingSide& side, int number, const QRect& geometry) {
    const QString n = QString::number(number);
    side.box = ui::colouredGroupBox(TS11_, "GB" + n, QStringLiteral("  Répertoire de travail [R%1]  ").arg(n),
                                    number == 1 ? ui::kR1Colour : ui::kR2Colour, geometry);
    // Created before the other controls of the box, because Qt stacks later siblings above earlier
    // ones; made last, it would cover them. Its colour comes in start().
    side.background = ui::picture(side.box, "imgBack" + n, side.box->contentsRect());
    ui::label(side.box, "LblRep" + n, QStringLiteral("Dossier - Croix Rouge pour le créer"),
              {10, 20, 300, 16});
    side.path =
        ui::edit(side.box, "edDossier" + n, ui::initialText(ui::str("edDossier" + n)), {10, 38, 284, 22});
    side.indicator = ui::indicator(side.box, "imgR" + n, {300, 38});
    side.scan = ui::button(side.box, "btOKR" + n, QStringLiteral("OK"), {10, 66, 50, 24});
    side.browse = ui::button(side.box, "btParcoursR" + n, QStringLiteral("Parcourir"), {64, 66, 78, 24});
    side.explore = ui::button(side.box, "btExploreR" + n, QStringLiteral("Explorer"), {146, 66, 78, 24});
    side.importListing = ui::button(side.box, "btImportR" + n, QStringLiteral("Importer"), {228, 66, 78, 24});
    ui::label(side.box, "LblFiltre" + n, QStringLiteral("Filtre :"), {10, 100, 40, 16});
    side.filter =
        ui::edit(side.box, "EditFiltre" + n, ui::initialText(ui::str("EditFiltre" + n)), {52, 97, 270, 22});
    side.subDirs = ui::checkBox(side.box, "CBSousDossier" + n, QStringLiteral("Inclure Sous Dossiers"),
                                ui::initiallyChecked(ui::str("CBSousDossier" + n)), {10, 124, 160, 20});
    side.showListing = ui::checkBox(side.box, "cbListingR" + n, QStringLiteral("Afficher Listing"),
                                    ui::initiallyChecked(ui::str("cbListingR" + n)), {176, 124, 140, 20});
}

// Needs side.listingPage to be set already. The memos open with a placeholder line, which goes
// when the side is first scanned or a listing is imported into it.
void HomePage::buildListingPage(WorkingSide& side, int number) {
    const QString n = QString::number(number);
    QWidget* page = side.listingPage;
    side.dirCount =
        ui::label(page, "lbRep" + n + "Find", QStringLiteral("Répertoires trouvés : 0"), {6, 6, 300, 16});
    side.fileCount =
        ui::label(page, "lbFic" + n + "Find", QStringLiteral("Fichiers trouvés : 0"), {342, 6, 300, 16});
    side.dirListing = ui::memo(page, "mmRep" + n,
                               {QStringLiteral("Les sous-répertoires de R%1 s'afficheront ici !").arg(n)},
                               {6, 24, 330, 302});
    side.fileListing =
        ui::memo(page, "mmFic" + n, {QStringLiteral("Les fichiers de R%1 s'afficheront ici !").arg(n)},
                 {342, 24, 330, 302});
    side.refresh = ui::button(page, "btRefreshR" + n, QStringLiteral("Actualiser"), {6, 332, 100, 26});
    // Nothing to export before the first scan.
    side.exportListing =
        ui::button(page, "btExportR" + n, QStringLiteral("Exporter Listing"), {112, 332, 130, 26});
    // scanEnded enables it, through Busy. An imported listing does not.
    side.exportListing->setEnabled(false);
    // A scan run from this page ("Actualiser") shows here what it has found.
    side.scanProgress = ui::label(page, "lbScanProgress" + n, QString(), {248, 337, 424, 16});
}

// The left column (x from 10 to 205) saves a profile and the right one (215 to 410) loads or
// deletes one. The save button follows the typed name, while listProfiles sets the other two
// according to whether any profile is stored.
void HomePage::buildProfileBox() {
    GB3_ = ui::colouredGroupBox(TS11_, QStringLiteral("GB3"), QStringLiteral("  Sélectionnez un profil  "),
                                ui::kProfileColour, {4, 162, 420, 140});
    imgBack3_ = ui::picture(GB3_, QStringLiteral("imgBack3"), GB3_->contentsRect());
    ui::label(GB3_, QStringLiteral("lbProfilSave"), QStringLiteral("Nom du profil à sauvegarder :"),
              {10, 20, 195, 16});
    edProfil_ = ui::edit(GB3_, QStringLiteral("edProfil"), QString(), {10, 38, 195, 22});
    cbExportRep_ = ui::checkBox(GB3_, QStringLiteral("cbExportRep"), QStringLiteral("Exporter Répertoires"),
                                ui::initiallyChecked("cbExportRep"), {10, 64, 195, 20});
    cbExportALL_ = ui::checkBox(GB3_, QStringLiteral("cbExportALL"), QStringLiteral("Exporter Interface"),
                                ui::initiallyChecked("cbExportALL"), {10, 86, 195, 20});
    // Enabled once a name is typed.
    btExportProfil_ =
        ui::button(GB3_, QStringLiteral("btExportProfil"), QStringLiteral("Exporter"), {10, 108, 95, 24});
    btExportProfil_->setEnabled(false);

    ui::label(GB3_, QStringLiteral("lbProfilLoad"), QStringLiteral("Nom du profil à charger :"),
              {215, 20, 195, 16});
    cbProfil_ = new QComboBox(GB3_);
    cbProfil_->setObjectName(QStringLiteral("cbProfil"));
    cbProfil_->setAccessibleName(cbProfil_->objectName());
    cbProfil_->setGeometry(215, 38, 195, 22);
    cbProfil_->setEditable(true);
    // Typing a name selects nothing new: the list holds exactly the stored profiles.
    cbProfil_->setInsertPolicy(QComboBox::NoInsert);
    btImportProfil_ =
        ui::button(GB3_, QStringLiteral("btImportProfil"), QStringLiteral("Importer"), {215, 66, 95, 24});
    btDelProfil_ =
        ui::button(GB3_, QStringLiteral("btDelProfil"), QStringLiteral("Supprimer"), {315, 66, 95, 24});
}

// The button is connected in wireProfiles and registered with Busy in registerTriggers, so a new
// button here needs both steps elsewhere.
void HomePage::buildPowerUp() {
    ui::boldLabel(TS11_, QStringLiteral("Label76"), QStringLiteral("Power Up !"), {436, 166, 235, 16});
    ui::wrappedLabel(TS11_, QStringLiteral("Label77"), ui::qs(fopa::texts::kPowerUpInfo),
                     {436, 184, 235, 84});
    Button3_ =
        ui::button(TS11_, QStringLiteral("Button3"), QStringLiteral("Power Up !"), {436, 272, 120, 28});
}

// Must run before the first scanEnded or listingImported: both write to lastScanned without
// testing it for null. The labels belong to another page; only the pointers are kept.
void HomePage::setLastScannedLabels(QLabel* r1, QLabel* r2) {
    sides_[0].lastScanned = r1;
    sides_[1].lastScanned = r2;
}

// Call once, before start(): a second call would connect each button again and run its handler
// twice per click. Only the address of the links is kept, so they must outlive this page.
void HomePage::wire(const PageLinks& links, const ui::ValidityPictures& pictures) {
    // Set first, because registerTriggers below and the handlers connected here read it.
    links_ = &links;
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        WorkingSide& side = sides_[i];
        // The title shows the 1-based side number: i = 0 gives "[R1]".
        side.field = ui::dirField(&window_, side.path, side.indicator, side.browse, side.explore,
                                  QStringLiteral("Sélectionnez le répertoire [R%1] :").arg(i + 1), pictures);
    }
    wireWorkingSides();
    wireListings();
    connect(btDelSubDirEmpty1_, &QPushButton::clicked, this, &HomePage::removeEmptyDirectories);
    wireProfiles();
    registerTriggers();
}

// The buttons that start a long operation; each is held while a conflicting one runs.
void HomePage::registerTriggers() {
    // These arrays are indexed like sides_, R1 at 0 and R2 at 1, so one index pairs a side's
    // buttons with its work.
    const std::array<Work, 2> scans = {Work::ScanR1, Work::ScanR2};
    const std::array<Work, 2> imports = {Work::ImportListingR1, Work::ImportListingR2};
    const std::array<Work, 2> exports = {Work::ExportListingR1, Work::ExportListingR2};
    Busy& busy = links_->busy;
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        busy.registerTrigger(sides_[i].scan, scans[i]);
        // "Actualiser" starts the same work as "OK", so both are registered under it and are held
        // together.
        busy.registerTrigger(sides_[i].refresh, scans[i]);
        busy.registerTrigger(sides_[i].importListing, imports[i]);
        busy.registerTrigger(sides_[i].exportListing, exports[i]);
    }
    busy.registerTrigger(Button3_, Work::PowerUp);
    busy.registerTrigger(btImportProfil_, Work::LoadProfile);
    busy.registerTrigger(btDelSubDirEmpty1_, Work::RemoveEmptyDirs);
}

// Needs wire() to have run: the directory fields are created there, and listProfiles reads the
// profile store through links_.
void HomePage::start() {
    PageControl1_->setCurrentWidget(TS11_);
    for (WorkingSide& side : sides_)
        side.field->refresh();
    ui::fillBackground(sides_[0].background, ui::kR1Colour);
    ui::fillBackground(sides_[1].background, ui::kR2Colour);
    ui::fillBackground(imgBack3_, ui::kProfileColour);
    listProfiles();
}

// ---- scans

void HomePage::wireWorkingSides() {
    // The handlers capture side by value since the loop variable is gone when a click arrives.
    // They look the controls up again through sideOf when they run.
    for (const Side side : {Side::R1, Side::R2}) {
        WorkingSide& controls = sideOf(side);
        connect(controls.scan, &QPushButton::clicked, this, [this, side] { scanIfFree(side); });
        // Enter in the directory edit scans that side; other keys only edit the text.
        connect(controls.path, &QLineEdit::returnPressed, this, [this, side] { scanIfFree(side); });
        connect(controls.refresh, &QPushButton::clicked, this, [this, side] { refresh(side); });
    }
}

// Makes no check with Busy; user triggers go through scanIfFree or refresh. The results are not
// returned here but arrive through scanStarted, scanProgress and scanEnded.
void HomePage::scan(Side side) {
    links_->session.scan(side);
}

void HomePage::scanIfFree(Side side) {
    // Holding the button is not enough, because Enter in the directory edit also leads here and
    // does not depend on the button's state.
    if (links_->busy.mayStart(side == Side::R1 ? Work::ScanR1 : Work::ScanR2)) scan(side);
}

void HomePage::refresh(Side side) {
    if (!links_->busy.mayStart(side == Side::R1 ? Work::ScanR1 : Work::ScanR2)) return;
    // Ticked only once the scan may start, so a refused refresh leaves the user's choice alone. It
    // has to come before the scan, because scanEnded reads the box to decide whether to fill the
    // listing.
    sideOf(side).showListing->setChecked(true);
    scan(side);
}

// Empties the side's listing and its left-out entries before new ones arrive. The fill methods
// only append, so old lines would otherwise stay above the new ones.
void HomePage::scanStarted(Side side) {
    clearListing(sideOf(side));
    filterPages_->scanStarted(side);
}

namespace {

// The directory gives way in its middle when the line would not fit the label: the count and both ends of
// the path stay readable.
void showElided(QLabel& label, const QString& head, const QString& directory) {
    const QFontMetrics metrics = label.fontMetrics();
    // The head is kept whole and the path gets what is left. In a label 424 wide, a head of 100
    // leaves 324 for the path; a head of 500 would give -76, which is raised to 0.
    const int room = std::max(label.width() - metrics.horizontalAdvance(head), 0);
    label.setText(head + metrics.elidedText(directory, Qt::ElideMiddle, room));
}

}  // namespace

// Below the working directories, and on the side's listing page for a scan run from there.
void HomePage::scanProgress(Side side, std::int64_t entries, const std::string& directory) {
    // The text is made with an empty directory to get the head alone, so that only the path is
    // shortened. The two labels differ in width (671 and 424), hence a separate cut for each.
    const QString head = ui::qs(fopa::scanProgressText(entries, ""));
    const QString path = ui::qs(directory);
    showElided(*lbScanProgress_, head, path);
    showElided(*sideOf(side).scanProgress, head, path);
}

// Closes what scanStarted opened: progress lines cleared, directory named, counts written, then
// the listing if its box is ticked. The left-out entries follow the same box, but their count is
// shown either way.
void HomePage::scanEnded(Side side, const fopa::SideScan& scan, const fopa::Inventory& inventory) {
    WorkingSide& controls = sideOf(side);
    lbScanProgress_->clear();
    controls.scanProgress->clear();
    controls.lastScanned->setText(ui::qs(fopa::lastScannedText(side, scan.directory)));
    showCounts(controls, inventory);
    if (controls.showListing->isChecked()) showListing(controls, inventory);
    filterPages_->scanEnded(side, inventory.leftOut, controls.showListing->isChecked(), links_->pump);
    // Goes through Busy and not straight to the widget, because this button is one of its
    // registered triggers. Nothing on this page disables it again afterwards.
    links_->busy.setEnabled(controls.exportListing, true);
}

void HomePage::clearListing(WorkingSide& side) {
    side.dirCount->setText(ui::qs(fopa::dirCountText(0)));
    side.dirListing->clear();
    side.fileCount->setText(ui::qs(fopa::fileCountText(0)));
    side.fileListing->clear();
}

// The counts are the scan's result, shown whether or not the listing is.
void HomePage::showCounts(WorkingSide& side, const fopa::Inventory& inventory) {
    side.dirCount->setText(ui::qs(fopa::dirCountText(fopa::countOf(inventory.dirs))));
    side.fileCount->setText(ui::qs(fopa::fileCountText(fopa::countOf(inventory.files))));
}

void HomePage::showListing(WorkingSide& side, const fopa::Inventory& inventory) {
    // The tab comes to the front before the lines are added. With both sides' boxes ticked, the
    // page in front is therefore that of the side whose scan ended last.
    PageControl1_->setCurrentWidget(side.listingPage);
    // The lists cannot change meanwhile: everything that would rebuild them is held by the scan.
    if (inventory.dirs) {
        side.dirCount->setText(ui::qs(fopa::dirCountText(fopa::countOf(inventory.dirs))));
        appendListing(*side.dirListing, inventory.dirs);
    }
    if (inventory.files) {
        side.fileCount->setText(ui::qs(fopa::fileCountText(fopa::countOf(inventory.files))));
        appendListing(*side.fileListing, inventory.files);
    }
}

// Adds one line of text at a time after what the view already holds, so callers clear it first. It
// uses the pump from links_ and thus works only after wire(). Imported listings are shown through
// it too.
void HomePage::appendListing(LineView& view, const fopa::rep* first) {
    fopa::eachListingLine(
        first, [&view](const std::string& line) { view.appendLine(ui::qs(line)); }, links_->pump);
}

// The same for files: the type of the list's head picks the overload, so a change to one usually
// belongs in both.
void HomePage::appendListing(LineView& view, const fopa::fic* first) {
    fopa::eachListingLine(
        first, [&view](const std::string& line) { view.appendLine(ui::qs(line)); }, links_->pump);
}
