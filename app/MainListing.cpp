// Listings of the working directories: a side's inventory written to disk, or replaced by one read back.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "app/Controls.h"
#include "app/Main.h"
#include "core/Listing.h"
#include "widgets/Dialogs.h"
#include "widgets/LineView.h"

using fopa::Side;

namespace {

// pbExport as the listing writer drives it.
class ExportBar final : public fopa::Progress {
public:
    explicit ExportBar(QProgressBar& bar) : bar_(bar) {}
    void setMaximum(const std::string&, std::int64_t maximum) override { bar_.setMaximum(clamped(maximum)); }
    void setPosition(const std::string&, std::int64_t position) override { bar_.setValue(clamped(position)); }
    void step(const std::string&) override { bar_.setValue(bar_.value() + 1); }
    void fill(const std::string&) override { bar_.setValue(bar_.maximum()); }

private:
    static int clamped(std::int64_t value) {
        return int(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
    }
    QProgressBar& bar_;
};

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

void appendLines(LineView& view, const fopa::rep* entry, fopa::Pump& pump) {
    for (; entry; entry = entry->next) {
        view.appendLine(ui::qs(fopa::listingLine(*entry)));
        pump.pump();
    }
}

void appendLines(LineView& view, const fopa::fic* entry, fopa::Pump& pump) {
    for (; entry; entry = entry->next) {
        view.appendLine(ui::qs(fopa::listingLine(*entry)));
        pump.pump();
    }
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

void TF::exportListingOf(Side side) {
    if (!busy_.mayStart(exportWork(side))) return;
    const std::optional<QString> chosen =
        Dialogs::saveFileName(this, QStringLiteral("Exporter Listing"), QString(), dialogFilter());
    if (!chosen) return;
    const std::string name = ui::str(withDefaultExtension(*chosen));
    // No is not a cancellation: the listing is written without digests. No owner window: a system box.
    const bool withDigests =
        Dialogs::confirm(nullptr, ui::qs(fopa::kDigestQuestion), ui::qs(fopa::kDigestQuestionTitle));
    // Holds whatever would free or rebuild this inventory while the writer walks it.
    const Busy::Scope busy = busy_.begin(exportWork(side));
    const WorkingSide& controls = sides_[sideIndex(side)];
    ExportBar bar(*pbExport_);
    pbExport_->setValue(0);
    pbExport_->show();
    const fopa::ListingExportResult result = fopa::exportListing(
        name, fopa::inventoryOf(state_, side), ui::str(controls.path->text()), withDigests, bar, pump_);
    pbExport_->hide();
    tellUnlessLeaving(result.ok() ? fopa::exportOkMessage(name) : result.error);
}

void TF::importListingOf(Side side) {
    if (!busy_.mayStart(importWork(side))) return;
    const std::optional<QString> chosen =
        Dialogs::openFileName(this, QStringLiteral("Importer Listing"), QString(), dialogFilter());
    if (!chosen) return;
    const std::string name = ui::str(*chosen);
    const Busy::Scope busy = busy_.begin(importWork(side));
    // Read whole before anything changes: a refused listing leaves the inventory, the edit and the labels
    // of the side as they were.
    fopa::ListingImport imported = fopa::importListing(name, pump_);
    const fopa::ListingHeader header = imported.header();
    if (!fopa::replaceInventory(fopa::inventoryOf(state_, side), imported)) {
        tellUnlessLeaving(imported.error());
        return;
    }
    showImported(side, header);
    tellUnlessLeaving(fopa::importOkMessage(name));
}

// The counts, the root and the listing memos of the imported side. The listing page, the export button and
// the same-directory box stay as they are: only a scan changes them.
void TF::showImported(Side side, const fopa::ListingHeader& header) {
    WorkingSide& controls = sides_[sideIndex(side)];
    // The inventory is complete as read: a failure of an earlier scan no longer holds back a search.
    fopa::SideScan& scanned = scans_[sideIndex(side)];
    scanned = fopa::SideScan{};
    scanned.done = true;
    scanned.directory = header.root;
    controls.dirCount->setText(ui::qs(fopa::dirCountText(header.repCount)));
    controls.fileCount->setText(ui::qs(fopa::fileCountText(header.ficCount)));
    controls.path->setText(ui::qs(header.root));
    controls.lastScanned->setText(ui::qs(fopa::lastScannedText(side, header.root)));
    controls.dirListing->clear();
    controls.fileListing->clear();
    const fopa::Inventory& inventory = fopa::inventoryOf(state_, side);
    appendLines(*controls.dirListing, inventory.dirs, pump_);
    appendLines(*controls.fileListing, inventory.files, pump_);
}
