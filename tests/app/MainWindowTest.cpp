// The window after creation: frame, defaults of the shared controls, navigation, help texts, validity
// indicators, default file paths and the profile list without a store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <tuple>

#include "engine/Texts.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

// Every window test starts in an empty home directory, so the default directories do not exist unless the
// test creates them. No store lies beside the test program, so the window keeps its files in the user's XDG
// directories.
class MainWindow : public testing::Test {
protected:
    // Builds the window at the first call and returns that same one afterwards. A test must
    // therefore prepare whatever the constructor reads, such as directories under home_ or the
    // current directory, before its first call.
    TF& window() {
        if (!window_) window_ = std::make_unique<TF>();
        return *window_;
    }
    QString home(const std::string& name) const { return QString::fromStdString(home_.path(name)); }

    // Must stay ahead of the three environment members: members are initialised in declaration
    // order, and their initialisers already ask home_ for its paths.
    TempTree home_;

private:
    ScopedEnv homeEnv_{"HOME", home_.root()};
    // Both XDG variables are set besides HOME, because values inherited from the user's session
    // would otherwise take precedence over the directories derived from HOME.
    ScopedEnv configEnv_{"XDG_CONFIG_HOME", home_.path("config")};
    ScopedEnv dataEnv_{"XDG_DATA_HOME", home_.path("data")};
    // Last member, so destroyed first: the window goes while the environment variables and the
    // home directory it was built with are still in place.
    std::unique_ptr<TF> window_;
};

// Equal minimum and maximum sizes are what keep the window from being resized; the size check
// alone would also pass for a resizable window that merely starts at 800 x 512.
TEST_F(MainWindow, IsAFixedMinimisableWindowWithItsCaption) {
    TF& tf = window();
    EXPECT_EQ(tf.size(), QSize(800, 512));
    EXPECT_EQ(tf.minimumSize(), tf.maximumSize());
    EXPECT_TRUE(tf.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(tf.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(tf.windowTitle(), QStringLiteral("Folderpact v0.9.8 (aKa FoPa - 04 nov 2005)"));
}

// One expected row. A null text or an unset checked leaves that property uncompared, whereas
// enabled is compared for every row, so a row that omits it asserts that the control is enabled.
struct Default {
    const char* name;
    const char* text = nullptr;  // "~/x": x in the home directory; "@x": x in the program's data directory
    std::optional<bool> checked = std::nullopt;
    bool enabled = true;
};

// Resolves the two path prefixes at run time, since the table is static and the home directory
// differs for each test. With home at /h, "~/rep1" becomes /h/rep1 and "@ok.log" becomes
// /h/data/folderpact/ok.log; other text passes through unchanged.
QString expandedText(const char* text, const TempTree& home) {
    QString value = QString::fromUtf8(text);
    if (value.startsWith(QLatin1String("~/")))
        return QString::fromStdString(home.path(value.mid(2).toStdString()));
    // The marker has no slash of its own, unlike "~/", so the separator comes from the trailing
    // slash of "data/folderpact/" and only one character is cut from the value.
    if (value.startsWith(QLatin1Char('@')))
        return QString::fromStdString(home.path("data/folderpact/")) + value.mid(1);
    return value;
}

// Texts are compared exactly, blanks included: the captions of gbDossierGB and gbDossierGC begin
// with one space where the other directory boxes have two. An empty text, as for edProfil, is a
// real expectation that the control shows nothing, unlike a null one.
const Default kDefaults[] = {
    {.name = "edDossier1", .text = "~/rep1"},
    {.name = "edDossier2", .text = "~/rep2"},
    {.name = "edDossierAB", .text = "~/repAB"},
    {.name = "edDossierAC", .text = "~/repAC"},
    {.name = "edDossierBB", .text = "~/repB"},
    {.name = "edDossierCB", .text = "~/repC"},
    {.name = "edDossierDB", .text = "~/repDB"},
    {.name = "edDossierDC", .text = "~/repDC"},
    {.name = "edDossierEB", .text = "~/repE"},
    {.name = "edDossierFB", .text = "~/repF"},
    {.name = "edDossierGB", .text = "~/repGb"},
    {.name = "edDossierGC", .text = "~/repGc"},
    {.name = "EditFiltre1", .text = "*.*"},
    {.name = "EditFiltre2", .text = "*.*"},
    {.name = "CBSousDossier1", .text = "Inclure Sous Dossiers", .checked = true},
    {.name = "CBSousDossier2", .text = "Inclure Sous Dossiers", .checked = true},
    {.name = "cbListingR1", .text = "Afficher Listing", .checked = false},
    {.name = "cbListingR2", .text = "Afficher Listing", .checked = false},
    {.name = "GB1", .text = "  Répertoire de travail [R1]  "},
    {.name = "GB2", .text = "  Répertoire de travail [R2]  "},
    {.name = "GB3", .text = "  Sélectionnez un profil  "},
    {.name = "gbRes1", .text = "  Récapitulatif des actions choisies pour les répertoires  "},
    {.name = "gbRes2", .text = "  Récapitulatif des actions choisies pour les fichiers  "},
    {.name = "gbDossierAB", .text = "  Répertoire RAB - Croix Rouge pour le créer  "},
    {.name = "gbDossierAC", .text = "  Répertoire RAC - Croix Rouge pour le créer  "},
    {.name = "gbDossierBB", .text = "  Répertoire RB - Croix Rouge pour le créer  "},
    {.name = "gbDossierCB", .text = "  Répertoire RC - Croix Rouge pour le créer  "},
    {.name = "gbDossierDB", .text = "  Répertoire RDB - Croix Rouge pour le créer  "},
    {.name = "gbDossierDC", .text = "  Répertoire RDC - Croix Rouge pour le créer  "},
    {.name = "gbDossierEB", .text = "  Répertoire RE - Croix Rouge pour le créer  "},
    {.name = "gbDossierFB", .text = "  Répertoire RF - Croix Rouge pour le créer  "},
    {.name = "gbDossierGB", .text = " Répertoire RGb - Croix Rouge pour le créer  "},
    {.name = "gbDossierGC", .text = " Répertoire RGc - Croix Rouge pour le créer  "},
    {.name = "mmRep1", .text = "Les sous-répertoires de R1 s'afficheront ici !"},
    {.name = "mmFic2", .text = "Les fichiers de R2 s'afficheront ici !"},
    {.name = "lbRep1Find", .text = "Répertoires trouvés : 0"},
    {.name = "lbFic2Find", .text = "Fichiers trouvés : 0"},
    {.name = "btExportR1", .text = "Exporter Listing", .enabled = false},
    {.name = "btExportR2", .text = "Exporter Listing", .enabled = false},
    {.name = "lbRepR1", .text = "Répertoire R1 : Aucun !"},
    {.name = "lbRepR2", .text = "Répertoire R2 : Aucun !"},
    {.name = "cbR1R2id", .text = "Même Répertoire de travail : R1 = R2", .checked = false, .enabled = false},
    {.name = "cbRepScroll", .text = "Répertoires : Défiler Automatiquement", .checked = true},
    {.name = "cbFicScroll", .text = "Fichiers : Défiler Automatiquement", .checked = true},
    {.name = "cbNRFRep", .text = "Répertoires : Filtrer les actions \"Ne rien faire\"", .checked = true},
    {.name = "cbNRFFic", .text = "Fichiers : Filtrer les actions \"Ne rien faire\"", .checked = true},
    {.name = "Memo1", .text = ""},
    {.name = "Memo3", .text = ""},
    {.name = "edBAT1", .text = "@actions1.sh"},
    {.name = "edBAT2", .text = "@actions2.sh"},
    {.name = "edBAT3", .text = "@actions3.sh"},
    {.name = "lbActionEnCours", .text = "Action en cours : aucune !"},
    {.name = "edLogOk", .text = "@ok.log"},
    {.name = "edLogBAD", .text = "@bad.log"},
    {.name = "cbStopRun", .text = "Si une erreur survient, demander confirmation.", .checked = true},
    {.name = "btRechRepFic", .text = "Lancer Recherche"},
    {.name = "btBatchAll", .text = "Tout Executer"},
    {.name = "Button3", .text = "Power Up !"},
    {.name = "Label4", .text = "Petit avertissement :"},
    {.name = "btMainAide", .text = "Aide"},
    {.name = "btDelSubDirEmpty1", .text = "Supprimer les sous-répertoires vides"},
    {.name = "edProfil", .text = ""},
    {.name = "btExportProfil", .text = "Exporter", .enabled = false},
    {.name = "lbDesc11", .text = "[1] Description :"},
    {.name = "lbDesc62",
     .text = "Vous trouverez ici les résultats. Cliquez sur \"Tout Executer\" pour appliquer les actions "
             "concrètement !"},
    {.name = "lbAboutVersion", .text = "Version 0.9.8"},
    {.name = "tb1", .text = " [1] Accueil "},
    {.name = "tb6", .text = " [6] Résultats "},
    {.name = "tb7", .text = " A Propos "},
    {.name = "tb8", .text = " Quitter "},
};

// Walks the table with non-fatal checks, so one run reports every differing control; the trace
// adds the row's name to each failure.
TEST_F(MainWindow, SharedControlsStartWithTheirDefaults) {
    TF& tf = window();
    for (const Default& expected : kDefaults) {
        SCOPED_TRACE(expected.name);
        QWidget* widget = control(tf, QString::fromUtf8(expected.name));
        // Nothing can be compared on a control that was not found, but the remaining rows still
        // are.
        if (!widget) continue;
        if (expected.text) {
            EXPECT_EQ(textOf(widget), expandedText(expected.text, home_));
        }
        if (expected.checked) {
            // Only rows that name a button, here the check boxes, may set checked: the cast yields
            // null for any other kind of widget and the result is dereferenced at once.
            EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->isChecked(), *expected.checked);
        }
        EXPECT_EQ(widget->isEnabled(), expected.enabled);
    }
}

// Pins the number of lines and a few telling ones rather than the whole explanation, so adding or
// removing a line fails here even when the sampled sentences are unchanged.
TEST_F(MainWindow, ViewsAndResultMemosStartWithTheirExplanations) {
    TF& tf = window();
    const QStringList planned = control<LineView>(tf, "reFic")->lines();
    // Fatal, unlike most checks here, because the next one indexes into the list.
    ASSERT_EQ(planned.size(), 8);
    EXPECT_EQ(planned[3],
              QStringLiteral("Aucune suppression ou création de fichiers ne sera effectuée, à ce stade."));
    EXPECT_EQ(control<LineView>(tf, "reRep")->lines()[3],
              QStringLiteral("Aucune suppression ou création de répertoires ne sera effectuée, à ce stade."));
    for (const char* memo : {"memoResOK", "memoResBAD"}) {
        const QStringList lines = control<LineView>(tf, memo)->lines();
        ASSERT_EQ(lines.size(), 7) << memo;
        EXPECT_EQ(lines[3], QStringLiteral("Cet emplacement indique s'il y a eu des erreurs ou non lors du "
                                           "déroulement des opérations"));
        // The seven lines end with a rule of exactly 101 dashes at index 5 and an empty line at
        // index 6.
        EXPECT_EQ(lines[5], QString(101, QLatin1Char('-')));
        EXPECT_EQ(lines[6], QString());
    }
}

// A newly constructed QProgressBar reports -1 until it is given a value, so expecting 0 shows that
// the window has set each bar explicitly.
TEST_F(MainWindow, ProgressBarsStartEmpty) {
    TF& tf = window();
    for (const char* name : {"pbA", "pbB", "pbC", "pbD", "pbE", "pbF", "pbG", "pbRes"}) {
        const auto* bar = control<QProgressBar>(tf, name);
        EXPECT_EQ(bar->value(), 0) << name;
    }
    const auto* result = control<QProgressBar>(tf, "pbRes");
    EXPECT_EQ(result->minimum(), 0);
    EXPECT_EQ(result->maximum(), 100);
    // Asks isHidden() because this window is never shown: isVisible() would be false for every
    // control, while isHidden() is true only for one that is itself hidden.
    EXPECT_TRUE(control(tf, "pbExport")->isHidden());
}

// ---- pages and navigation

QString currentPage(QObject& window, const char* pageControl) {
    // Identifies the page by its object name rather than its index, so the expectations hold
    // whatever the order of the tabs. The page control must have a current page.
    return control<QTabWidget>(window, pageControl)->currentWidget()->objectName();
}

// Returns the checked buttons in the order tb1 to tb8. Comparing the result with a one-element
// list proves two things at once: that button is pressed and no other is.
QStringList pressedTools(QObject& window) {
    QStringList pressed;
    for (int i = 1; i <= 8; ++i) {
        const auto* tool = control<QToolButton>(window, QStringLiteral("tb%1").arg(i));
        if (tool->isChecked()) pressed.append(tool->objectName());
    }
    return pressed;
}

// Covers the outer page control and the five inner ones. PageControl4 is the odd one out, opening
// on TS42 where the other inner ones open on the page ending in 1.
TEST_F(MainWindow, StartsOnTheWorkingDirectoriesWithTheFirstButtonPressed) {
    TF& tf = window();
    EXPECT_EQ(currentPage(tf, "PageControl0"), "TS1");
    EXPECT_EQ(currentPage(tf, "PageControl1"), "TS11");
    EXPECT_EQ(currentPage(tf, "PageControl2"), "TS21");
    EXPECT_EQ(currentPage(tf, "PageControl3"), "TS31");
    EXPECT_EQ(currentPage(tf, "PageControl4"), "TS42");
    EXPECT_EQ(currentPage(tf, "PageControl5"), "TS51");
    EXPECT_EQ(pressedTools(tf), QStringList{"tb1"});
    // isVisibleTo() tells whether the tab bar would appear if the window were shown, so it detects
    // a tab bar hidden on purpose even though the window itself is not on screen.
    EXPECT_FALSE(control<QTabWidget>(tf, "PageControl0")->tabBar()->isVisibleTo(&tf));
}

TEST_F(MainWindow, EachPageButtonShowsItsPageAndAloneStaysPressed) {
    // The order matters. The window starts on tb1, so tb7 comes first to make the later click on
    // tb1 a real change of page, and tb6 comes twice to cover a click on the button already
    // pressed. Note that tb7 leads to TS9, not to a page numbered 7.
    const std::pair<const char*, const char*> kButtons[] = {
        {"tb7", "TS9"}, {"tb1", "TS1"}, {"tb2", "TS2"}, {"tb3", "TS3"},
        {"tb4", "TS4"}, {"tb5", "TS5"}, {"tb6", "TS6"}, {"tb6", "TS6"},
    };
    TF& tf = window();
    for (const auto& [tool, page] : kButtons) {
        control<QToolButton>(tf, tool)->click();
        EXPECT_EQ(currentPage(tf, "PageControl0"), page) << tool;
        EXPECT_EQ(pressedTools(tf), QStringList{tool}) << tool;
    }
}

// A checkable button normally toggles at each click, so without further care the second click on
// tb2 would release it and leave no button pressed for the page on view.
TEST_F(MainWindow, PressingThePressedButtonAgainKeepsItPressed) {
    TF& tf = window();
    control<QToolButton>(tf, "tb7")->click();
    control<QToolButton>(tf, "tb2")->click();
    EXPECT_EQ(pressedTools(tf), QStringList{"tb2"});
    EXPECT_EQ(currentPage(tf, "PageControl0"), "TS2");
    control<QToolButton>(tf, "tb2")->click();
    EXPECT_EQ(pressedTools(tf), QStringList{"tb2"});
}

TEST_F(MainWindow, QuitButtonEndsTheEventLoopWithoutAsking) {
    TF& tf = window();
    Dialogs::beginScript();
    // The click is queued instead of made directly, because ending an event loop has no effect
    // before exec() has started it.
    QTimer::singleShot(0, control<QToolButton>(tf, "tb8"), &QToolButton::click);
    QTimer guard;  // the loop must not hang when the button fails to end it
    guard.setSingleShot(true);
    // Status 1 marks the timeout, so the check for 0 below passes only when the button ended the
    // loop, not when the guard did after five seconds.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    Dialogs::endScript();
}

// ---- help messages

TEST_F(MainWindow, HelpButtonsShowTheirMessageAsWritten) {
    // The expected messages come from the engine's own constants, so this checks that each button
    // shows its text unaltered, not what the text says. Both sides are compared as UTF-8 bytes.
    const std::pair<const char*, std::string_view> kHelps[] = {
        {"btMainAide", texts::kMainHelp},
        {"btFicAide", texts::kFilesHelp},
    };
    TF& tf = window();
    for (const auto& [button, help] : kHelps) {
        Dialogs::beginScript();
        control<QPushButton>(tf, button)->click();
        const QList<Dialogs::Shown> shown = Dialogs::shown();
        // Exactly one dialog per click; the check is fatal because shown[0] is read next.
        ASSERT_EQ(shown.size(), 1) << button;
        EXPECT_EQ(shown[0].kind, "message");
        EXPECT_EQ(shown[0].text.toStdString(), help);
        Dialogs::endScript();
    }
}

// ---- validity indicators and default file paths

TEST_F(MainWindow, ValidityIndicatorsTellWhetherTheDefaultDirectoriesExist) {
    const std::pair<const char*, const char*> kIndicators[] = {
        {"imgR1", "rep1"},  {"imgR2", "rep2"},  {"imgRAB", "repAB"}, {"imgRAC", "repAC"},
        {"imgRBB", "repB"}, {"imgRCB", "repC"}, {"imgRDB", "repDB"}, {"imgRDC", "repDC"},
        {"imgREB", "repE"}, {"imgRFB", "repF"}, {"imgRGB", "repGb"}, {"imgRGC", "repGc"},
    };
    // Made before window() is first called, as the indicators are read without any later refresh.
    // Four of the twelve directories exist, so imgR1, imgRAB, imgRDB and imgRGC must show the tick
    // and the other eight the cross.
    for (const char* existing : {"rep1", "repAB", "repDB", "repGc"})
        home_.dir(existing);
    TF& tf = window();
    // Converted to QImage because its comparison looks at the pixels, whereas QPixmap offers no
    // equality operator.
    const QImage tick = control<QLabel>(tf, "imgOK")->pixmap().toImage();
    const QImage cross = control<QLabel>(tf, "imgBAD")->pixmap().toImage();
    // Were the two reference pictures equal, every comparison in the loop would succeed whatever
    // the indicators showed.
    ASSERT_NE(tick, cross);
    for (const auto& [indicator, directory] : kIndicators) {
        const QImage shown = control<QLabel>(tf, indicator)->pixmap().toImage();
        EXPECT_EQ(shown, exists(home_.path(directory)) ? tick : cross) << indicator;
    }
}

TEST_F(MainWindow, BrowseButtonsAskWithTheirTitleAndFillTheirEdit) {
    // Button, edit it fills, and the name the dialog's title must show. That name cannot be
    // derived from the button's: btParcoursRBB asks for [RB] and btParcoursRDB for [RD], but
    // btParcoursRDC for [RDC].
    const std::tuple<const char*, const char*, const char*> kFields[] = {
        {"btParcoursR1", "edDossier1", "[R1]"},    {"btParcoursR2", "edDossier2", "[R2]"},
        {"btParcoursRAB", "edDossierAB", "[RAB]"}, {"btParcoursRAC", "edDossierAC", "[RAC]"},
        {"btParcoursRBB", "edDossierBB", "[RB]"},  {"btParcoursRCB", "edDossierCB", "[RC]"},
        {"btParcoursRDB", "edDossierDB", "[RD]"},  {"btParcoursRDC", "edDossierDC", "[RDC]"},
        {"btParcoursREB", "edDossierEB", "[RE]"},  {"btParcoursRFB", "edDossierFB", "[RF]"},
        {"btParcoursRGB", "edDossierGB", "[RGb]"}, {"btParcoursRGC", "edDossierGC", "[RGc]"},
    };
    // One directory serves all twelve edits. Each of them starts with a different default path, so
    // finding this one in an edit proves that its own button filled it.
    const QString chosen = QString::fromStdString(home_.dir("chosen"));
    TF& tf = window();
    for (const auto& [browse, edit, name] : kFields) {
        SCOPED_TRACE(browse);
        Dialogs::beginScript();
        // The answer has to be in place before the click, since the dialog is asked for and
        // answered within it.
        Dialogs::scriptText(chosen);
        control<QPushButton>(tf, browse)->click();
        const QList<Dialogs::Shown> shown = Dialogs::shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind, "browseDirectory");
        EXPECT_EQ(shown[0].text, QStringLiteral("Sélectionnez le répertoire %1 :").arg(name));
        // Checks the pairing of button and edit: a button wired to another row's edit would leave
        // this one at its default.
        EXPECT_EQ(textOf(control(tf, edit)), chosen);
        Dialogs::endScript();
    }
}

TEST_F(MainWindow, LogAndScriptPathsLieInTheDataDirectoryWhateverTheCurrentDirectory) {
    // Declared before the guard that enters it, so the change of directory is undone before the
    // tree goes, locals being destroyed in reverse order.
    TempTree elsewhere;
    ScopedCwd cwd(elsewhere.root());
    // Built only after the change of directory; a default path taken from the current directory
    // would then point into the other tree and fail the prefix check.
    TF& tf = window();
    const QString data = home("data/folderpact/");
    for (const char* name : {"edLogOk", "edLogBAD", "edBAT1", "edBAT2", "edBAT3"})
        EXPECT_TRUE(textOf(control(tf, name)).startsWith(data)) << name;
    // The profile store belongs under the configuration directory, not the data directory that
    // holds the logs and scripts, and is compared in full.
    EXPECT_EQ(tf.profileStore(), home_.path("config/folderpact/fopa.ini"));
}

TEST_F(MainWindow, WithoutAStoreTheProfileListIsEmptyAndCannotLoadOrDelete) {
    TF& tf = window();
    const auto* profiles = control<QComboBox>(tf, "cbProfil");
    EXPECT_EQ(profiles->count(), 0);
    // -1 is how QComboBox reports that no entry is selected.
    EXPECT_EQ(profiles->currentIndex(), -1);
    // The list stays editable although it is empty, so a name can still be typed while loading and
    // deleting are disabled.
    EXPECT_TRUE(profiles->isEditable());
    EXPECT_FALSE(control(tf, "btImportProfil")->isEnabled());
    EXPECT_FALSE(control(tf, "btDelProfil")->isEnabled());
}

// Assistive technology reads what a person sees, not the controls' internal names, which stay.
TEST_F(MainWindow, EditsViewsAndIndicatorsAreReadByWhatTheyShowNotByTheirInternalNames) {
    TF& tf = window();
    // A sample across the kinds of control: path, filter and log edits, listing and result views,
    // validity indicators and the profile list.
    for (const char* name : {"edDossier1", "edDossierGC", "EditFiltre2", "edLogBAD", "mmFic1", "reRep",
                             "Memo2", "memoResOK", "imgR1", "imgRAB", "cbProfil"}) {
        const QString read = control(tf, name)->accessibleName();
        // accessibleName() returns only what was set explicitly, so an empty result means the
        // control was given no name for assistive technology.
        EXPECT_FALSE(read.isEmpty()) << name;
        EXPECT_NE(read, name);
        EXPECT_EQ(control(tf, name)->objectName(), name);
    }
}

}  // namespace
}  // namespace fopa::test
