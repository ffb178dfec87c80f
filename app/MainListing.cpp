// Listings of the working directories: a side's inventory written to disk, or replaced by one read back.
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/Controls.h"
#include "app/Main.h"
#include "core/Listing.h"
#include "engine/ListingLines.h"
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

void TF::wireListings() {
    connect(sides_[0].exportListing, &QPushButton::clicked, this, &TF::btExportR1Click);
    connect(sides_[1].exportListing, &QPushButton::clicked, this, &TF::btExportR2Click);
    connect(sides_[0].importListing, &QPushButton::clicked, this, &TF::btImportR1Click);
    connect(sides_[1].importListing, &QPushButton::clicked, this, &TF::btImportR2Click);
}

void TF::btExportR1Click() {
    exportListingOf(Side::R1);
}
void TF::btExportR2Click() {
    exportListingOf(Side::R2);
}
void TF::btImportR1Click() {
    importListingOf(Side::R1);
}
void TF::btImportR2Click() {
    importListingOf(Side::R2);
}

// The file is chosen here; the engine asks about the digests, writes and tells.
void TF::exportListingOf(Side side) {
    if (!busy_.mayStart(exportWork(side))) return;
    const std::optional<QString> chosen =
        Dialogs::saveFileName(this, QStringLiteral("Exporter Listing"), QString(), dialogFilter());
    if (chosen) session_->exportListing(side, ui::str(withDefaultExtension(*chosen)));
}

void TF::importListingOf(Side side) {
    if (!busy_.mayStart(importWork(side))) return;
    const std::optional<QString> chosen =
        Dialogs::openFileName(this, QStringLiteral("Importer Listing"), QString(), dialogFilter());
    if (chosen) session_->importListing(side, ui::str(*chosen));
}

void TF::listingExportStarted() {
    pbExport_->show();
}

void TF::listingExportEnded() {
    pbExport_->hide();
}

// The counts, the root and the listing memos of the imported side. The listing page, the export button and
// the same-directory box stay as they are: only a scan changes them.
void TF::listingImported(Side side, const fopa::ListingHeader& header, const fopa::Inventory& inventory) {
    WorkingSide& controls = sides_[sideIndex(side)];
    controls.dirCount->setText(ui::qs(fopa::dirCountText(header.repCount)));
    controls.fileCount->setText(ui::qs(fopa::fileCountText(header.ficCount)));
    controls.lastScanned->setText(ui::qs(fopa::lastScannedText(side, header.root)));
    controls.dirListing->clear();
    controls.fileListing->clear();
    appendListing(*controls.dirListing, inventory.dirs);
    appendListing(*controls.fileListing, inventory.files);
}
