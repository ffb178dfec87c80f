// The scans of the working directories R1 and R2 and their listing pages.
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/Controls.h"
#include "app/Main.h"
#include "engine/ListingLines.h"
#include "engine/TabMain.h"
#include "widgets/LineView.h"

using fopa::Side;

void TF::wireWorkingSides() {
    struct Handlers {
        void (TF::*scan)();
        void (TF::*enter)();
        void (TF::*refresh)();
    };
    static constexpr std::array<Handlers, 2> kHandlers = {{
        {&TF::btOKR1Click, &TF::edDossier1KeyPress, &TF::btRefreshR1Click},
        {&TF::btOKR2Click, &TF::edDossier2KeyPress, &TF::btRefreshR2Click},
    }};
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        connect(sides_[i].scan, &QPushButton::clicked, this, kHandlers[i].scan);
        // Other keys only edit the text.
        connect(sides_[i].path, &QLineEdit::returnPressed, this, kHandlers[i].enter);
        connect(sides_[i].refresh, &QPushButton::clicked, this, kHandlers[i].refresh);
    }
}

void TF::scanR1() {
    session_->scan(Side::R1);
}
void TF::scanR2() {
    session_->scan(Side::R2);
}
void TF::btOKR1Click() {
    scanIfFree(Side::R1);
}
void TF::btOKR2Click() {
    scanIfFree(Side::R2);
}
void TF::edDossier1KeyPress() {
    scanIfFree(Side::R1);
}
void TF::edDossier2KeyPress() {
    scanIfFree(Side::R2);
}

void TF::btRefreshR1Click() {
    if (!busy_.mayStart(Work::ScanR1)) return;
    sides_[0].showListing->setChecked(true);
    scanR1();
}

void TF::btRefreshR2Click() {
    if (!busy_.mayStart(Work::ScanR2)) return;
    sides_[1].showListing->setChecked(true);
    scanR2();
}

// A user's trigger: refused while something that would free or rebuild this side's inventory runs.
void TF::scanIfFree(Side side) {
    if (busy_.mayStart(scanWork(side))) session_->scan(side);
}

// ---- what a scan shows

void TF::scanStarted(Side side) {
    clearListing(sides_[sideIndex(side)]);
}

namespace {

// The directory gives way in its middle when the line would not fit the label: the count and both ends of
// the path stay readable.
void showElided(QLabel& label, const QString& head, const QString& directory) {
    const QFontMetrics metrics = label.fontMetrics();
    const int room = std::max(label.width() - metrics.horizontalAdvance(head), 0);
    label.setText(head + metrics.elidedText(directory, Qt::ElideMiddle, room));
}

}  // namespace

// Below the working directories, and on the side's listing page for a scan run from there.
void TF::scanProgress(Side side, std::int64_t entries, const std::string& directory) {
    const QString head = ui::qs(fopa::scanProgressText(entries, ""));
    const QString path = ui::qs(directory);
    showElided(*lbScanProgress_, head, path);
    showElided(*sides_[sideIndex(side)].scanProgress, head, path);
}

void TF::scanEnded(Side side, const fopa::SideScan& scan, const fopa::Inventory& inventory) {
    WorkingSide& controls = sides_[sideIndex(side)];
    lbScanProgress_->clear();
    controls.scanProgress->clear();
    controls.lastScanned->setText(ui::qs(fopa::lastScannedText(side, scan.directory)));
    showCounts(side, inventory);
    if (controls.showListing->isChecked()) showListing(side, inventory);
    busy_.setEnabled(controls.exportListing, true);
}

void TF::clearListing(WorkingSide& side) {
    side.dirCount->setText(ui::qs(fopa::dirCountText(0)));
    side.dirListing->clear();
    side.fileCount->setText(ui::qs(fopa::fileCountText(0)));
    side.fileListing->clear();
}

// The counts are the scan's result, shown whether or not the listing is.
void TF::showCounts(Side side, const fopa::Inventory& inventory) {
    WorkingSide& controls = sides_[sideIndex(side)];
    controls.dirCount->setText(ui::qs(fopa::dirCountText(fopa::countOf(inventory.dirs))));
    controls.fileCount->setText(ui::qs(fopa::fileCountText(fopa::countOf(inventory.files))));
}

void TF::showListing(Side side, const fopa::Inventory& inventory) {
    WorkingSide& controls = sides_[sideIndex(side)];
    PageControl1_->setCurrentWidget(controls.listingPage);
    // The lists cannot change meanwhile: everything that would rebuild them is held by the scan.
    if (inventory.dirs) {
        controls.dirCount->setText(ui::qs(fopa::dirCountText(fopa::countOf(inventory.dirs))));
        appendListing(*controls.dirListing, inventory.dirs);
    }
    if (inventory.files) {
        controls.fileCount->setText(ui::qs(fopa::fileCountText(fopa::countOf(inventory.files))));
        appendListing(*controls.fileListing, inventory.files);
    }
}

void TF::appendListing(LineView& view, const fopa::rep* first) {
    fopa::eachListingLine(
        first, [&view](const std::string& line) { view.appendLine(ui::qs(line)); }, pump_);
}

void TF::appendListing(LineView& view, const fopa::fic* first) {
    fopa::eachListingLine(
        first, [&view](const std::string& line) { view.appendLine(ui::qs(line)); }, pump_);
}

// The box is checked by the engine; only a scan enables it.
void TF::sameDirectory(bool same) {
    cbR1R2id_->setEnabled(same);
}
