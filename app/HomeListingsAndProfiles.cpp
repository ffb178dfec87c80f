// Page [1] Accueil, beside the scans: a side's listing saved to disk or read back, the profile box, the
// one-click run and the removal of empty sub-directories.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/Busy.h"
#include "app/HomePage.h"
#include "core/Listing.h"
#include "engine/Profiles.h"
#include "engine/Session.h"
#include "widgets/Dialogs.h"
#include "widgets/LineView.h"

using fopa::Side;

namespace {

// The dialogs take a filter written "description|pattern"; Qt writes it "description (pattern)".
QString dialogFilter() {
    const QString filter = ui::qs(fopa::kListingDialogFilter);
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

// A name typed without an extension gets the listing's own, as a save dialog with a default extension does.
QString withDefaultExtension(const QString& name) {
    if (!QFileInfo(name).suffix().isEmpty()) return name;
    return name + QLatin1Char('.') + ui::qs(fopa::kListingDefaultExtension);
}

Work exportWork(Side side) {
    return side == Side::R1 ? Work::ExportListingR1 : Work::ExportListingR2;
}

Work importWork(Side side) {
    return side == Side::R1 ? Work::ImportListingR1 : Work::ImportListingR2;
}

}  // namespace

// ---- listings

void HomePage::wireListings() {
    for (const Side side : {Side::R1, Side::R2}) {
        connect(sideOf(side).exportListing, &QPushButton::clicked, this,
                [this, side] { exportListingOf(side); });
        connect(sideOf(side).importListing, &QPushButton::clicked, this,
                [this, side] { importListingOf(side); });
    }
}

// The file is chosen here; the engine asks about the digests, writes and tells.
void HomePage::exportListingOf(Side side) {
    if (!links_->busy.mayStart(exportWork(side))) return;
    const std::optional<QString> chosen =
        Dialogs::saveFileName(&window_, QStringLiteral("Exporter Listing"), QString(), dialogFilter());
    if (chosen) links_->session.exportListing(side, ui::str(withDefaultExtension(*chosen)));
}

void HomePage::importListingOf(Side side) {
    if (!links_->busy.mayStart(importWork(side))) return;
    const std::optional<QString> chosen =
        Dialogs::openFileName(&window_, QStringLiteral("Importer Listing"), QString(), dialogFilter());
    if (chosen) links_->session.importListing(side, ui::str(*chosen));
}

void HomePage::listingExportStarted() {
    pbExport_->show();
}

void HomePage::listingExportEnded() {
    pbExport_->hide();
}

// The counts, the root and the listing memos of the imported side. The listing page, the export button and
// the same-directory box stay as they are: only a scan changes them.
void HomePage::listingImported(Side side, const fopa::ListingHeader& header,
                               const fopa::Inventory& inventory) {
    WorkingSide& controls = sideOf(side);
    controls.dirCount->setText(ui::qs(fopa::dirCountText(header.repCount)));
    controls.fileCount->setText(ui::qs(fopa::fileCountText(header.ficCount)));
    controls.lastScanned->setText(ui::qs(fopa::lastScannedText(side, header.root)));
    controls.dirListing->clear();
    controls.fileListing->clear();
    appendListing(*controls.dirListing, inventory.dirs);
    appendListing(*controls.fileListing, inventory.files);
}

// ---- profiles: the choices saved, loaded and deleted by name in the store

void HomePage::wireProfiles() {
    connect(edProfil_, &QLineEdit::textChanged, this,
            [this] { btExportProfil_->setEnabled(!edProfil_->text().isEmpty()); });
    connect(btExportProfil_, &QPushButton::clicked, this, &HomePage::exportProfile);
    connect(btDelProfil_, &QPushButton::clicked, this, &HomePage::deleteProfile);
    connect(btImportProfil_, &QPushButton::clicked, this, &HomePage::loadProfile);
    // The one-click run sits beside the profiles on the same page.
    connect(Button3_, &QPushButton::clicked, this, &HomePage::powerUp);
}

void HomePage::listProfiles() {
    // In the engine's order: the first one shown is the one a run without -p loads, in any locale.
    QStringList names;
    for (const std::string& name : fopa::profiles::sortedNames(links_->session.profileStore()))
        names.append(ui::qs(name));
    cbProfil_->clear();
    cbProfil_->addItems(names);
    cbProfil_->setCurrentIndex(names.isEmpty() ? -1 : 0);
    btDelProfil_->setEnabled(!names.isEmpty());
    links_->busy.setEnabled(btImportProfil_, !names.isEmpty());
}

void HomePage::exportProfile() {
    if (links_->session.saveProfile()) listProfiles();
}

void HomePage::deleteProfile() {
    if (links_->session.deleteProfile()) listProfiles();
}

// The automation loads its profile through the engine as well, whether or not the button is enabled.
void HomePage::loadProfile() {
    if (links_->busy.mayStart(Work::LoadProfile)) links_->session.loadProfile();
}

void HomePage::powerUp() {
    if (links_->busy.mayStart(Work::PowerUp)) links_->session.powerUp();
}

// ---- removal of the empty sub-directories below a directory the user types, reported on page [6]

void HomePage::removeEmptyDirectories() {
    if (links_->busy.mayStart(Work::RemoveEmptyDirs)) links_->session.removeEmptyDirectories();
}
