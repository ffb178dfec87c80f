// The profile box on the real window: save, list, load and delete through the buttons, the interlocks
// and recaps after a load, the questions for target directories, and the messages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

// Each test drives a fresh TF through its named controls and reads the outcome back from them,
// with the store in a temporary tree. Members initialise in declared order, so store_ must stay
// after tree_ and homeEnv_ after home_.
class ProfileWindow : public testing::Test {
protected:
    // Scripting starts before the window exists and TearDown ends it only after the window is
    // gone, so a dialog raised while the window is built or destroyed still falls within the
    // script.
    void SetUp() override {
        Dialogs::beginScript();
        window_ = std::make_unique<TF>();
        window_->setProfileStore(store_);
    }
    void TearDown() override {
        window_.reset();
        Dialogs::endScript();
    }
    // Replaces the store behind the window's back, so the list has to be read again. The tests
    // then call load() without picking a name: the single section written is the one cbProfil
    // shows.
    void write(const std::string& content) {
        tree_.file("fopa.ini", content);
        window_->listProfiles();
    }
    // The name goes in first because an empty edProfil keeps the button disabled, and click() on a
    // disabled button does nothing.
    void save(const QString& name) {
        control<QLineEdit>(*window_, "edProfil")->setText(name);
        control<QPushButton>(*window_, "btExportProfil")->click();
    }
    QStringList listed() {
        auto* profiles = control<QComboBox>(*window_, "cbProfil");
        QStringList names;
        for (int i = 0; i < profiles->count(); ++i)
            names.append(profiles->itemText(i));
        return names;
    }
    bool checked(const char* name) { return control<QCheckBox>(*window_, name)->isChecked(); }
    void load() { control<QPushButton>(*window_, "btImportProfil")->click(); }

    TempTree home_;
    // HOME is redirected before SetUp builds the window, which is why the default targets lie
    // under home_, such as repGC in the directory questions below.
    ScopedEnv homeEnv_{"HOME", home_.root()};
    TempTree tree_;
    // Only a path: no file exists until a test writes one or a save creates it, which the refused
    // name relies on.
    std::string store_ = tree_.path("fopa.ini");
    std::unique_ptr<TF> window_;
};

TEST_F(ProfileWindow, SavesListsSortedAndDeletes) {
    auto* exportButton = control(*window_, "btExportProfil");
    EXPECT_FALSE(exportButton->isEnabled());
    save(QStringLiteral("Zeta"));
    EXPECT_TRUE(exportButton->isEnabled());
    save(QStringLiteral("alpha"));
    save(QStringLiteral("ZETA"));  // the same profile: its first spelling stays
    // Case is ignored in the order: bytewise 'Z' (0x5A) would come before 'a' (0x61).
    EXPECT_EQ(listed(), (QStringList{"alpha", "Zeta"}));
    // The delete button acts on the name shown here, so the first click removes "alpha" although
    // "ZETA" was saved last.
    EXPECT_EQ(textOf(control(*window_, "cbProfil")), QStringLiteral("alpha"));
    control<QPushButton>(*window_, "btDelProfil")->click();
    EXPECT_EQ(listed(), QStringList{"Zeta"});
    // No name is picked in between: after a delete the list has to show the remaining profile by
    // itself.
    control<QPushButton>(*window_, "btDelProfil")->click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(control(*window_, "btImportProfil")->isEnabled());
    EXPECT_FALSE(control(*window_, "btDelProfil")->isEnabled());
    // Deleting leaves the typed name alone, so the field is emptied by hand to see the save button
    // go off again.
    control<QLineEdit>(*window_, "edProfil")->clear();
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// The criteria are set in row order, each box running its interlock: the later row wins.
TEST_F(ProfileWindow, ALoadRunsTheInterlocksInRowOrder) {
    write(
        "[p]\r\ncbDblNom=1\r\ncbDblNomDiff=1\r\ncbDblRep=1\r\ncbDblRepDiff=0\r\ncbDblTaille=0\r\ncbDblMD5="
        "1\r\n");
    load();
    // Stored as 1, but the following cbDblNomDiff=1 unchecks it.
    EXPECT_FALSE(checked("cbDblNom"));
    EXPECT_TRUE(checked("cbDblNomDiff"));
    EXPECT_TRUE(checked("cbDblRep"));
    EXPECT_FALSE(checked("cbDblRepDiff"));
    // Stored as 0, then switched on by the later cbDblMD5=1; applying the rows in another order
    // would leave it unchecked.
    EXPECT_TRUE(checked("cbDblTaille"));
    EXPECT_TRUE(checked("cbDblMD5"));
}

TEST_F(ProfileWindow, ALoadShowsTheRecapOfClampedChoices) {
    // One value for each way of reading a number: 99 is cut to the last choice 13, 0x02 is read as
    // hexadecimal 2, -1 means no choice and an empty recap, and a word falls back to 0.
    write("[p]\r\nisSaveDir=1\r\nGA=99\r\nEA=0x02\r\nFA=-1\r\nAA=word\r\n");
    load();
    EXPECT_EQ(control<RadioGroup>(*window_, "rgGA")->itemIndex(), 13);
    EXPECT_EQ(textOf(control(*window_, "lbRecapGA")),
              QStringLiteral("[GA.13] Déplacer - récent vers + récent"));
    EXPECT_EQ(textOf(control(*window_, "lbRecapEA")), QStringLiteral("[EA.02] Copier F1 vers F2"));
    EXPECT_EQ(control<RadioGroup>(*window_, "rgFA")->itemIndex(), -1);
    EXPECT_EQ(textOf(control(*window_, "lbRecapFA")), QString());
    EXPECT_EQ(control<RadioGroup>(*window_, "rgAA")->itemIndex(), 0);
    // A load also brings up the criteria page, and the tool buttons have to follow although none
    // was clicked.
    EXPECT_EQ(control<QTabWidget>(*window_, "PageControl0")->currentWidget(), control(*window_, "TS4"));
    EXPECT_EQ(control<QTabWidget>(*window_, "PageControl4")->currentWidget(), control(*window_, "TS41"));
    EXPECT_TRUE(control<QToolButton>(*window_, "tb4")->isChecked());
    EXPECT_FALSE(control<QToolButton>(*window_, "tb1")->isChecked());
}

TEST_F(ProfileWindow, WithoutSavedDirectoriesTheTargetsAreAsked) {
    write("[p]\r\nisSaveDir=0\r\nAB=1\r\nGC=2\r\n");
    // Answers are used up in the order they are queued: this one goes to AB, the cancel to GC.
    Dialogs::scriptText(QStringLiteral("/chosen/ab"));
    Dialogs::scriptCancel();
    const QString r1 = textOf(control(*window_, "edDossier1"));
    load();
    const QList<Dialogs::Shown> shown = Dialogs::shown();
    // Fatal on a wrong count, because both entries are indexed below.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, QStringLiteral("inputBox"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Répertoire AB"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Répertoire GC"));
    EXPECT_EQ(textOf(control(*window_, "edDossierAB")), QStringLiteral("/chosen/ab"));
    // Cancelling keeps the text the field already had, the default under HOME.
    EXPECT_EQ(textOf(control(*window_, "edDossierGC")), QString::fromStdString(home_.path("repGC")));
    EXPECT_EQ(textOf(control(*window_, "edDossier1")), r1);
}

TEST_F(ProfileWindow, AMissingProfileIsToldAndChangesNothing) {
    // A section without keys is listed, yet loading it counts as a missing profile.
    write("[empty]\r\n");
    // Serves as a marker: a load that reset the criteria before finding the profile invalid would
    // clear it.
    control<QCheckBox>(*window_, "cbDblDate")->setChecked(true);
    load();
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].text, QStringLiteral("Profil Inexistant ou Invalide !"));
    EXPECT_TRUE(checked("cbDblDate"));
    EXPECT_EQ(control<QTabWidget>(*window_, "PageControl0")->currentWidget(), control(*window_, "TS1"));
}

TEST_F(ProfileWindow, ANameTheStoreCannotHoldIsRefusedWithAMessage) {
    save(QStringLiteral("[evil]"));
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_TRUE(Dialogs::shown()[0].text.startsWith(QStringLiteral("Nom de profil refusé")));
    // The name is refused before anything is written, so not even an empty store appears.
    EXPECT_FALSE(exists(store_));
    EXPECT_TRUE(listed().isEmpty());
}

}  // namespace
}  // namespace fopa::test
