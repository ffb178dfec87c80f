// The scans of the working directories R1 and R2 and their listing pages.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowQuestions.h"
#include "platform/FileSystem.h"
#include "widgets/Dialogs.h"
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
    scan(Side::R1);
}
void TF::scanR2() {
    scan(Side::R2);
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
    if (busy_.mayStart(scanWork(side))) scan(side);
}

void TF::scan(Side side) {
    WorkingSide& controls = sides_[sideIndex(side)];
    fopa::SideScan& result = scans_[sideIndex(side)];
    // Holds this side's scan button and the other triggers that would rebuild the same inventory.
    const Busy::Scope busy = busy_.begin(scanWork(side));
    clearListing(controls);
    result = fopa::SideScan{};
    fopa::freeSide(state_, side);
    const std::string directory = writeBackDirectory(controls);
    result = fopa::walkSide(state_, side, directory, ui::str(controls.filter->text()),
                            controls.subDirs->isChecked(), pump_, platform::systemFileOps());
    if (result.missing) tellUnlessLeaving(fopa::missingDirectoryMessage(directory));
    controls.lastScanned->setText(ui::qs(fopa::lastScannedText(side, directory)));
    if (controls.showListing->isChecked()) showListing(side);
    busy_.setEnabled(controls.exportListing, true);
    updateSameDirectory();
    const std::string problems = fopa::scanProblemsMessage(side, result);
    if (!problems.empty()) tellUnlessLeaving(problems);
}

bool TF::rescanStaleSides() {
    bool usable = true;
    for (const Side side : {Side::R1, Side::R2}) {
        const std::string text =
            fopa::withoutTrailingSeparator(ui::str(sides_[sideIndex(side)].path->text()));
        // A side whose last scan failed is tried again too: an empty inventory must not stand for its tree.
        if (text == scans_[sideIndex(side)].directory && !scans_[sideIndex(side)].failed()) continue;
        scan(side);
        if (scans_[sideIndex(side)].failed()) usable = false;
    }
    return usable;
}

// Once the user has asked to leave, the inventory is lost anyway: a message would only hold up the close.
void TF::tellUnlessLeaving(const std::string& message) {
    if (!closeWhenIdle_ && !quitWhenIdle_) questions_->message(message);
}

void TF::clearListing(WorkingSide& side) {
    side.dirCount->setText(ui::qs(fopa::dirCountText(0)));
    side.dirListing->clear();
    side.fileCount->setText(ui::qs(fopa::fileCountText(0)));
    side.fileListing->clear();
}

// The user sees the text that is scanned: a trailing separator is dropped from the edit itself.
std::string TF::writeBackDirectory(WorkingSide& side) {
    const std::string typed = ui::str(side.path->text());
    const std::string directory = fopa::withoutTrailingSeparator(typed);
    if (directory != typed) side.path->setText(ui::qs(directory));
    return directory;
}

void TF::showListing(Side side) {
    WorkingSide& controls = sides_[sideIndex(side)];
    const fopa::Inventory& inventory = fopa::inventoryOf(state_, side);
    PageControl1_->setCurrentWidget(controls.listingPage);
    // The lists cannot change meanwhile: everything that would rebuild them is held by the scan.
    if (inventory.dirs) {
        controls.dirCount->setText(ui::qs(fopa::dirCountText(fopa::countOf(inventory.dirs))));
        for (const fopa::rep* entry = inventory.dirs; entry; entry = entry->next) {
            controls.dirListing->appendLine(ui::qs(fopa::listingLine(*entry)));
            pump_.pump();
        }
    }
    if (inventory.files) {
        controls.fileCount->setText(ui::qs(fopa::fileCountText(fopa::countOf(inventory.files))));
        for (const fopa::fic* entry = inventory.files; entry; entry = entry->next) {
            controls.fileListing->appendLine(ui::qs(fopa::listingLine(*entry)));
            pump_.pump();
        }
    }
}

// Only a scan (or a profile load) decides whether R1 and R2 are one directory; later edits do not.
void TF::updateSameDirectory() {
    const bool same =
        fopa::sameWorkingDirectory(ui::str(sides_[0].path->text()), ui::str(sides_[1].path->text()));
    cbR1R2id_->setEnabled(same);
    cbR1R2id_->setChecked(same);
}
