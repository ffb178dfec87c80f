// The command line on the real window: options set controls at the first show, the run happens once per
// start however often the window is activated, and a failed scan stops both runs before searching.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

class CommandLineWindow : public testing::Test {
protected:
    void SetUp() override {
        Dialogs::beginScript();
        window_ = std::make_unique<TF>();
        window_->setProfileStore(tree_.path("fopa.ini"));
    }
    void TearDown() override {
        window_.reset();
        Dialogs::endScript();
    }
    void start(std::vector<std::string> arguments) {
        window_->setArguments(std::move(arguments));
        window_->show();
    }
    int failureLines() { return window_->failureLines(); }
    QString memo(const char* name) { return textOf(control(*window_, name)); }

    TempTree home_;
    ScopedEnv homeEnv_{"HOME", home_.root()};
    TempTree tree_;
    std::unique_ptr<TF> window_;
};

TEST_F(CommandLineWindow, OptionsSetTheirControlsAtTheFirstShow) {
    tree_.file("fopa.ini", "[Alpha]\r\nAA=1\r\n[Nightly]\r\nAA=1\r\n");
    window_->listProfiles();
    start({"-R1", "/src", "-r2", "/Bak", "-p", "NIGHTLY", "-logbad", "/bad.txt", "-bat", "/out", "-bat2",
           "/two.sh", "-f"});
    EXPECT_EQ(textOf(control(*window_, "edDossier1")), QStringLiteral("/src"));
    EXPECT_EQ(textOf(control(*window_, "edDossier2")), QStringLiteral("/Bak"));
    EXPECT_EQ(textOf(control(*window_, "cbProfil")), QStringLiteral("Nightly"));
    EXPECT_EQ(textOf(control(*window_, "edLogBAD")), QStringLiteral("/bad.txt"));
    EXPECT_EQ(textOf(control(*window_, "edBAT1")), QStringLiteral("/out/actions1.sh"));
    EXPECT_EQ(textOf(control(*window_, "edBAT2")), QStringLiteral("/two.sh"));
    EXPECT_FALSE(control<QCheckBox>(*window_, "cbStopRun")->isChecked());
}

TEST_F(CommandLineWindow, AProfileNamedByNoneSelectsNothing) {
    tree_.file("fopa.ini", "[Alpha]\r\nAA=1\r\n");
    window_->listProfiles();
    start({"-p", "beta"});
    EXPECT_EQ(control<QComboBox>(*window_, "cbProfil")->currentIndex(), -1);
}

// Both sides are missing: two failure lines, once, however often the window is activated afterwards.
TEST_F(CommandLineWindow, TheRunHappensOnceWithTheEventLoop) {
    start({"-r1", tree_.path("absent1"), "-r2", tree_.path("absent2"), "-c"});
    EXPECT_EQ(failureLines(), 0);  // not before the event loop turns
    QCoreApplication::processEvents();
    EXPECT_EQ(failureLines(), 2);
    for (int i = 0; i < 3; ++i) {
        window_->FormActivate();
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(window_.get(), &activation);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(failureLines(), 2);
    EXPECT_TRUE(memo("memoResBAD").contains(QStringLiteral("Répertoire R2 introuvable")));
    EXPECT_EQ(control<QTabWidget>(*window_, "PageControl0")->currentWidget(), control(*window_, "TS6"));
    // Without a display the program ends after the run, with the failure in its status.
    EXPECT_EQ(window_->requestedExit(), 1);
}

TEST_F(CommandLineWindow, WithShowRunTheRunHappensDuringTheShow) {
    start({"-s", "-c", "-r1", tree_.path("absent")});
    EXPECT_GE(failureLines(), 1);
}

TEST_F(CommandLineWindow, WithoutArgumentsNothingRuns) {
    start({});
    QCoreApplication::processEvents();
    EXPECT_EQ(failureLines(), 0);
    EXPECT_FALSE(window_->requestedExit());
}

// Refused as the console refuses it: nothing set, nothing run, no window shown, and the status of a command
// line that cannot be used.
TEST_F(CommandLineWindow, AnUnknownArgumentRunsNothingAndEnds) {
    const QString r1 = textOf(control(*window_, "edDossier1"));
    start({"-r1", "/src", "-c", "-nothing"});
    QCoreApplication::processEvents();
    EXPECT_EQ(failureLines(), 0);
    EXPECT_EQ(window_->requestedExit(), 2);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(textOf(control(*window_, "edDossier1")), r1);
}

TEST_F(CommandLineWindow, PowerUpStopsAfterAFailedScan) {
    tree_.file("r1/a.txt", "a");
    control<QLineEdit>(*window_, "edDossier1")->setText(QString::fromStdString(tree_.path("r1")));
    control<QLineEdit>(*window_, "edDossier2")->setText(QString::fromStdString(tree_.path("absent")));
    const QString before = memo("memoResBAD");
    control<QPushButton>(*window_, "Button3")->click();
    EXPECT_EQ(failureLines(), 1);
    // No execution: it would have emptied the memo first.
    EXPECT_TRUE(memo("memoResBAD").startsWith(before));
    EXPECT_TRUE(memo("memoResBAD")
                    .endsWith(QStringLiteral("Recherche annulée \"") +
                              QString::fromStdString(tree_.path("absent")) + "\""));
    EXPECT_EQ(control<QTabWidget>(*window_, "PageControl0")->currentWidget(), control(*window_, "TS6"));
    EXPECT_FALSE(window_->requestedExit());
}

TEST_F(CommandLineWindow, PowerUpScansSearchesAndExecutes) {
    tree_.file("r1/a.txt", "a");
    tree_.dir("r2");
    control<QLineEdit>(*window_, "edDossier1")->setText(QString::fromStdString(tree_.path("r1")));
    control<QLineEdit>(*window_, "edDossier2")->setText(QString::fromStdString(tree_.path("r2")));
    tree_.file("fopa.ini", "[copy]\r\nEA=2\r\n");
    window_->listProfiles();
    control<QPushButton>(*window_, "btImportProfil")->click();
    control<QPushButton>(*window_, "Button3")->click();
    EXPECT_EQ(readFile(tree_.path("r2/a.txt")), "a");
    EXPECT_EQ(failureLines(), 0);
    EXPECT_EQ(memo("memoResBAD"), QString());
}

// With -q no question reaches a dialog, even where one could be shown (the script stands for a display and
// would record any): the input box of a profile saved without directories, the failure prompt of
// execution and a script that cannot be written are answered by the unattended rules, and each answer is a
// line of the failure log.
TEST_F(CommandLineWindow, WithQuietNoQuestionReachesADialog) {
    tree_.file("r1/a.txt", "a");
    tree_.file("r2/locked.txt", "x");
    ASSERT_EQ(chmod(tree_.path("r2/locked.txt").c_str(), 0444), 0);
    tree_.file("fopa.ini", "[P]\r\nisSaveDir=0\r\nisSaveALL=0\r\nAB=1\r\nFA=1\r\n");
    window_->listProfiles();
    start({"-p", "P", "-r1", tree_.path("r1"), "-r2", tree_.path("r2"), "-x", "-logbad",
           tree_.path("bad.log"), "-bat", tree_.path("no/such/dir"), "-q"});
    QCoreApplication::processEvents();
    EXPECT_EQ(Dialogs::shown().size(), 0);
    EXPECT_EQ(window_->requestedExit(), 1);
    const std::string log = readFile(tree_.path("bad.log"));
    const std::string unwritable = "Exportation impossible dans " + tree_.path("no/such/dir/actions1.sh");
    for (const std::string& expected : {std::string("DossierAB : Répertoire AB => Annuler"),
                                        std::string("Arrêt après l'erreur : "), unwritable})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    EXPECT_TRUE(exists(tree_.path("r2/locked.txt")));
}

// The same run without -q asks through the dialogs, as a user at the window expects.
TEST_F(CommandLineWindow, WithoutQuietTheQuestionsAreDialogs) {
    tree_.file("fopa.ini", "[P]\r\nisSaveDir=0\r\nisSaveALL=0\r\nAB=1\r\n");
    window_->listProfiles();
    tree_.dir("r1");
    start({"-p", "P", "-r1", tree_.path("r1"), "-r2", tree_.path("r1"), "-c"});
    QCoreApplication::processEvents();
    ASSERT_GE(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, QStringLiteral("inputBox"));
}

TEST_F(CommandLineWindow, PowerUpIsExplainedBesideItsButton) {
    EXPECT_EQ(textOf(control(*window_, "Label76")), QStringLiteral("Power Up !"));
    EXPECT_EQ(textOf(control(*window_, "Label77")),
              QStringLiteral(
                  "Cliquez sur le bouton \"Power Up !\" pour effectuer toutes les tâches d'un coup. Il va "
                  "scanner R1, scanner R2, et exécuter directement vos choix (que vous aurez déjà défini, "
                  "sur les répertoires et les fichiers)."));
    EXPECT_EQ(textOf(control(*window_, "Button3")), QStringLiteral("Power Up !"));
}

}  // namespace
}  // namespace fopa::test
