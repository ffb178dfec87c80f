// The searches of page [4]: "Rech Rep" (directories), "Rech Fic" (files) and "Lancer Recherche" (both),
// around the passes of pages/TabRep and pages/TabFic.
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/WindowChoices.h"
#include "app/WindowPlanView.h"
#include "pages/TabFic.h"
#include "pages/TabRep.h"
#include "widgets/Dialogs.h"
#include "widgets/LineView.h"

void TF::wireSearches() {
    planView_ = std::make_unique<WindowPlanView>(*this, pump_);
    progress_ = std::make_unique<WindowProgress>(*this);
    // A search rebuilds the action lists and keeps digests in the inventories: it waits for the end of
    // anything that reads or rebuilds them.
    const std::array<std::pair<QPushButton*, void (TF::*)()>, 3> buttons = {{
        {btRechDir_, &TF::btRechDirClick},
        {btRechFic_, &TF::btRechFicClick},
        {btRechRepFic_, &TF::btRechRepFicClick},
    }};
    for (const auto& [button, handler] : buttons) {
        busy_.registerTrigger(button, Work::Search);
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            if (busy_.mayStart(Work::Search)) (this->*handler)();
        });
    }
}

// The handlers run whatever the state of their buttons: "Lancer Recherche" and the automation call them.
void TF::btRechDirClick() {
    if (!targetsAbsolute(fopa::SearchKind::Directories)) return;
    if (!rescanStaleSides()) return;
    const Busy::Scope busy = busy_.begin(Work::Search);
    busy_.setEnabled(btRechDir_, false);
    refreshActions_.dirActions = true;
    actionPages_[0].lines->clear();
    actionPages_[2].lines->clear();
    reRep_->clear();
    fopa::runDirectorySearch(state_.r1, state_.r2, *choices_, *planView_, *progress_, pump_, state_.actions);
    busy_.setEnabled(btRechDir_, true);
}

void TF::btRechFicClick() {
    if (!targetsAbsolute(fopa::SearchKind::Files)) return;
    if (!rescanStaleSides()) return;
    const Busy::Scope busy = busy_.begin(Work::Search);
    busy_.setEnabled(btRechFic_, false);
    reFic_->clear();
    refreshActions_.fileActions = true;
    actionPages_[1].lines->clear();
    fopa::runFileSearch(state_.r1, state_.r2, *choices_, *planView_, *progress_, pump_, state_.actions);
    busy_.setEnabled(btRechFic_, true);
}

void TF::btRechRepFicClick() {
    if (!targetsAbsolute(fopa::SearchKind::Both)) return;
    if (!rescanStaleSides()) return;
    const Busy::Scope busy = busy_.begin(Work::Search);
    busy_.setEnabled(btRechRepFic_, false);
    PageControl4_->setCurrentWidget(TS42_);
    PageControlUP();
    tools_[3]->setChecked(true);
    const int recap = PageControl4_->indexOf(TS41_);
    PageControl4_->setTabEnabled(recap, false);
    btRechDirClick();
    btRechFicClick();
    PageControl4_->setTabEnabled(recap, true);
    busy_.setEnabled(btRechRepFic_, true);
}

// Paths of a decision are its target directory's text with the relative path appended: from an empty or
// relative text they would land under the file-system root or the current directory. Nothing is planned.
bool TF::targetsAbsolute(fopa::SearchKind kind, bool asFailureLine) {
    const std::optional<fopa::RelativeTarget> target = fopa::firstRelativeTarget(*choices_, kind);
    if (!target) return true;
    const std::string text = fopa::relativeTargetMessage(*target);
    if (asFailureLine) {
        addFailureLine(text);
    } else {
        Dialogs::message(this, ui::qs(text));
    }
    return false;
}
