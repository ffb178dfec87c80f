// The profile box of page [1]: save, list, load and delete the user's choices in the store.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/Main.h"

void TF::wireProfiles() {
    connect(edProfil_, &QLineEdit::textChanged, this, &TF::edProfilChange);
    connect(btExportProfil_, &QPushButton::clicked, this, &TF::btExportProfilClick);
    connect(btDelProfil_, &QPushButton::clicked, this, &TF::btDelProfilClick);
    connect(btImportProfil_, &QPushButton::clicked, this, &TF::btImportProfilClick);
    // The one-click run sits beside the profiles on the same page.
    connect(Button3_, &QPushButton::clicked, this, &TF::Button3Click);
}

void TF::setProfileStore(std::string path) {
    session_->setProfileStore(std::move(path));
    listProfiles();
}

void TF::edProfilChange() {
    btExportProfil_->setEnabled(!edProfil_->text().isEmpty());
}

void TF::btExportProfilClick() {
    if (session_->saveProfile()) listProfiles();
}

void TF::btDelProfilClick() {
    if (session_->deleteProfile()) listProfiles();
}

// The automation loads its profile through the engine as well, whether or not the button is enabled.
void TF::btImportProfilClick() {
    if (busy_.mayStart(Work::LoadProfile)) session_->loadProfile();
}

// The recapitulation of the loaded choices in view.
void TF::profileLoaded() {
    refreshRecaps();
    showToolPage(3);
    PageControl4_->setCurrentWidget(TS41_);
}
