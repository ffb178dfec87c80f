// The searches of page [4]: "Rech Rep" (directories), "Rech Fic" (files) and "Lancer Recherche" (both),
// around the passes of pages/TabRep and pages/TabFic.
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/Main.h"
#include "app/WindowPlanView.h"
#include "widgets/LineView.h"

void TF::wireSearches() {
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
    session_->searchDirectories();
}

void TF::btRechFicClick() {
    session_->searchFiles();
}

void TF::btRechRepFicClick() {
    session_->searchBoth();
}

QPushButton* TF::searchButton(fopa::SearchKind kind) const {
    switch (kind) {
        case fopa::SearchKind::Directories:
            return btRechDir_;
        case fopa::SearchKind::Files:
            return btRechFic_;
        case fopa::SearchKind::Both:
            break;
    }
    return btRechRepFic_;
}

// A search empties the views and action pages of what it rebuilds; "Lancer Recherche" shows the listing of
// page [4] and keeps its recapitulation out of reach meanwhile.
void TF::searchStarted(fopa::SearchKind kind) {
    busy_.setEnabled(searchButton(kind), false);
    switch (kind) {
        case fopa::SearchKind::Directories:
            actionPages_[0].lines->clear();
            actionPages_[2].lines->clear();
            reRep_->clear();
            break;
        case fopa::SearchKind::Files:
            reFic_->clear();
            actionPages_[1].lines->clear();
            break;
        case fopa::SearchKind::Both:
            PageControl4_->setCurrentWidget(TS42_);
            showToolPage(3);
            PageControl4_->setTabEnabled(PageControl4_->indexOf(TS41_), false);
            break;
    }
    // After the page change of "Lancer Recherche": the lines follow the page as it is now.
    planView_->searchStarted();
}

void TF::searchEnded(fopa::SearchKind kind) {
    planView_->searchEnded();
    if (kind == fopa::SearchKind::Both) PageControl4_->setTabEnabled(PageControl4_->indexOf(TS41_), true);
    busy_.setEnabled(searchButton(kind), true);
}
