// The profile box of page [1]: save, list, load and delete the user's choices in the store.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/Paths.h"
#include "app/WindowQuestions.h"
#include "pages/Profiles.h"
#include "widgets/RadioGroup.h"

namespace {

// The window's controls found by their documented names at every call; setting one emits its change
// signal, so validity indicators, recaps and interlocks follow as after a user's change.
class WindowProfileControls final : public fopa::profiles::ProfileControls {
public:
    WindowProfileControls(QWidget& window, fopa::Questions& questions)
        : window_(window), questions_(questions) {}

    bool checked(std::string_view box) const override {
        const QCheckBox* found = find<QCheckBox>(box);
        return found && found->isChecked();
    }
    std::string text(std::string_view edit) const override {
        const QLineEdit* found = find<QLineEdit>(edit);
        return found ? ui::str(found->text()) : std::string();
    }
    int itemIndex(std::string_view group) const override {
        const RadioGroup* found = find<RadioGroup>(group);
        return found ? found->itemIndex() : -1;
    }
    int itemCount(std::string_view group) const override {
        const RadioGroup* found = find<RadioGroup>(group);
        return found ? found->count() : 0;
    }
    void setChecked(std::string_view box, bool checked) override {
        if (QCheckBox* found = find<QCheckBox>(box)) found->setChecked(checked);
    }
    void setText(std::string_view edit, const std::string& text) override {
        if (QLineEdit* found = find<QLineEdit>(edit)) found->setText(ui::qs(text));
    }
    void setItemIndex(std::string_view group, int index) override {
        if (RadioGroup* found = find<RadioGroup>(group)) found->setItemIndex(index);
    }
    std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                        std::string_view defaultText) override {
        return questions_.inputBox(std::string(caption), std::string(prompt), std::string(defaultText));
    }

private:
    template <typename Widget>
    Widget* find(std::string_view name) const {
        return window_.findChild<Widget*>(ui::qs(name));
    }
    QWidget& window_;
    fopa::Questions& questions_;
};

}  // namespace

void TF::wireProfiles() {
    profileStore_ = inStoreDir("fopa.ini");
    connect(edProfil_, &QLineEdit::textChanged, this, &TF::edProfilChange);
    connect(btExportProfil_, &QPushButton::clicked, this, &TF::btExportProfilClick);
    connect(btDelProfil_, &QPushButton::clicked, this, &TF::btDelProfilClick);
    connect(btImportProfil_, &QPushButton::clicked, this, &TF::btImportProfilClick);
    // The one-click run sits beside the profiles on the same page.
    connect(Button3_, &QPushButton::clicked, this, &TF::Button3Click);
}

void TF::setProfileStore(std::string path) {
    profileStore_ = std::move(path);
    listProfiles();
}

void TF::edProfilChange() {
    btExportProfil_->setEnabled(!edProfil_->text().isEmpty());
}

// The item the list shows as selected; a typed text that matches no item selects nothing.
QString TF::selectedProfile() const {
    const int index =
        cbProfil_->findText(cbProfil_->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return index >= 0 ? cbProfil_->itemText(index) : QString();
}

void TF::btExportProfilClick() {
    const WindowProfileControls controls(*this, *questions_);
    const std::string failure =
        fopa::profiles::saveProfile(profileStore_, ui::str(edProfil_->text()), controls);
    if (!failure.empty()) {
        questions_->message(failure);
        return;
    }
    listProfiles();
}

void TF::btDelProfilClick() {
    const std::string failure = fopa::profiles::deleteProfile(profileStore_, ui::str(selectedProfile()));
    if (!failure.empty()) {
        questions_->message(failure);
        return;
    }
    listProfiles();
}

void TF::btImportProfilClick() {
    if (busy_.mayStart(Work::LoadProfile)) importProfile();
}

// Runs whether or not the button is enabled: the automation loads its profile this way too.
bool TF::importProfile() {
    // The input boxes run an event loop; nothing may rebuild what the load sets meanwhile.
    const Busy::Scope busy = busy_.begin(Work::LoadProfile);
    WindowProfileControls controls(*this, *questions_);
    const std::string failure =
        fopa::profiles::loadProfile(profileStore_, ui::str(selectedProfile()), controls);
    if (!failure.empty()) {
        questions_->message(failure);
        return false;
    }
    refreshRecaps();
    // The recapitulation of the loaded choices in view.
    showToolPage(3);
    PageControl4_->setCurrentWidget(TS41_);
    return true;
}
