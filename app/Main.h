// The one window of the program: a vertical tool bar that switches seven pages, and the controls that the
// logic reads and writes by their documented names.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "app/Busy.h"
#include "app/WindowPump.h"
#include "core/Func.h"
#include "engine/CommandLine.h"
#include "engine/RuleGroups.h"
#include "engine/Session.h"
#include "engine/TabAbout.h"
#include "engine/TabAction.h"
#include "engine/TabMain.h"
#include "engine/TargetDirs.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QTabWidget;
class QTimer;
class QToolButton;
class ClickableImage;
class DirField;
class LineView;
class RadioGroup;
class WindowControls;
class WindowActionPages;
class WindowExecReport;
class WindowPlanView;
class WindowProgress;
class WindowQuestions;
struct OneSidedHalf;
namespace fopa {
struct ListingHeader;
}

// The controls of one working directory; the names are those of R1 (R2: the same with 2).
struct WorkingSide {
    QGroupBox* box = nullptr;              // GB1
    QLabel* background = nullptr;          // imgBack1
    QLineEdit* path = nullptr;             // edDossier1
    ClickableImage* indicator = nullptr;   // imgR1
    QPushButton* scan = nullptr;           // btOKR1
    QPushButton* browse = nullptr;         // btParcoursR1
    QPushButton* explore = nullptr;        // btExploreR1
    QPushButton* importListing = nullptr;  // btImportR1
    QLineEdit* filter = nullptr;           // EditFiltre1
    QCheckBox* subDirs = nullptr;          // CBSousDossier1
    QCheckBox* showListing = nullptr;      // cbListingR1
    QWidget* listingPage = nullptr;        // TS12
    QLabel* dirCount = nullptr;            // lbRep1Find
    LineView* dirListing = nullptr;        // mmRep1
    QLabel* fileCount = nullptr;           // lbFic1Find
    LineView* fileListing = nullptr;       // mmFic1
    QPushButton* refresh = nullptr;        // btRefreshR1
    QPushButton* exportListing = nullptr;  // btExportR1
    QLabel* scanProgress = nullptr;        // lbScanProgress1: what the scan under way has found
    QLabel* lastScanned = nullptr;         // lbRepR1, on page [2]
    DirField* field = nullptr;
};

// A target directory of a rule group: RAB for AB, RAC for AC, RB for BB, ...
struct TargetDir {
    std::string_view group;       // "AB"
    std::string_view promptName;  // name in the browse prompt: "RAB"; "RD" for DB
    QGroupBox* box = nullptr;
    QLineEdit* path = nullptr;            // edDossierAB
    ClickableImage* indicator = nullptr;  // imgRAB
    QPushButton* browse = nullptr;        // btParcoursRAB
    QPushButton* explore = nullptr;       // btExploreRAB
    DirField* field = nullptr;
};

// A rule group of the choice model: its radio group rgXY and the recap label lbRecapXY on page [4].
struct RuleGroup {
    std::string_view code;  // "AA"
    RadioGroup* radio = nullptr;
    QLabel* letters = nullptr;  // the large "AA" beside the radio group
    QLabel* recap = nullptr;
};

// One page of the action lists ([5]), n = 1, 2, 3.
struct ActionPage {
    QWidget* page = nullptr;              // TS5n
    QLabel* count = nullptr;              // lbActn
    LineView* lines = nullptr;            // Memon
    QLineEdit* script = nullptr;          // edBATn
    QPushButton* execute = nullptr;       // btBATn
    QPushButton* exportScript = nullptr;  // btBATEditn
};

// The window is the engine's screen: the hooks of fopa::Screen show what a sequence of work does.
class TF : public QWidget, public fopa::Screen {
    Q_OBJECT
public:
    explicit TF(QWidget* parent = nullptr);
    ~TF() override;

public slots:
    // Releases the seven page buttons; tb8 is not touched.
    void PageControlUP();
    void tb1Click();
    void tb2Click();
    void tb3Click();
    void tb4Click();
    void tb5Click();
    void tb6Click();
    void tb7Click();
    void tb8Click();
    void btMainAideClick();
    void btFicAideClick();
    void listProfiles();

    // Profiles (MainProfiles.cpp): the choices saved, loaded and deleted by name in the store.
    void edProfilChange();
    void btExportProfilClick();
    void btDelProfilClick();
    void btImportProfilClick();

    // The command line and the one-click run (MainCommandLine.cpp). The automation runs at most once.
    void FormShow();
    void FormActivate();
    void LOAD_FOPA_WITH_ARGUMENTS();
    void Button3Click();

    // The scans of the working directories: the side's inventory is replaced by a walk of its directory.
    void scanR1();
    void scanR2();
    void btOKR1Click();
    void btOKR2Click();
    // Enter in the directory edit scans that side.
    void edDossier1KeyPress();
    void edDossier2KeyPress();
    // "Actualiser" on a listing page: show the listing, then scan again.
    void btRefreshR1Click();
    void btRefreshR2Click();

    // rgAAClick ... rgGCClick: the recap label of the group takes the text of its selected item.
    void rgClick(std::size_t group);
    // Every recap label from its group, as after a profile load.
    void refreshRecaps();

    // The duplicate criteria interlocks: same and different name (or path) are never both checked, the
    // digest is never checked without the size. They run on every change of the box, by click or by code.
    void cbDblNomClick();
    void cbDblNomDiffClick();
    void cbDblRepClick();
    void cbDblRepDiffClick();
    void cbDblTailleClick();
    void cbDblMD5Click();

    // Listings: a side's inventory saved to disk, or replaced by one read back.
    void btExportR1Click();
    void btExportR2Click();
    void btImportR1Click();
    void btImportR2Click();
    // Removes every empty sub-directory below a directory the user types.
    void btDelSubDirEmpty1Click();
    // The about page: each showing restarts the cubes; each tick draws them.
    void TS9Show();
    void Timer3DTimer();

public:
    // The engine's state as the tests read it; the sequences of work are the Session's.
    const fopa::Choices& choices() const;
    const fopa::ProgramState& programState() const { return session_->state(); }
    const fopa::SideScan& sideScan(fopa::Side side) const { return session_->sideScan(side); }
    fopa::Session& session() { return *session_; }
    Busy& busy() { return busy_; }

    // The profile store in the program's file home; tests point the window at one of their own (the list
    // follows).
    const std::string& profileStore() const { return session_->profileStore(); }
    void setProfileStore(std::string path);
    // The command-line arguments without the program's path, parsed at the first show. One the engine
    // refuses (cmdline::refusal) is told on standard error and ends the program before the window shows.
    // Stop signals are caught from here on (see stopSignalCaught).
    void setArguments(std::vector<std::string> arguments);
    void setVisible(bool visible) override;
    // Failure lines the runs wrote; an unattended run exits 1 when its own wrote any.
    int failureLines() const { return session_->failureLines(); }
    // The exit status the last run asked for, when it asked the application to end.
    std::optional<int> requestedExit() const { return requestedExit_; }
    const fopa::AboutAnimation& aboutAnimation() const { return about_; }

    // ---- Searches, execution, action pages, scripts and logs (MainSearch.cpp, MainExecute.cpp) ----
public slots:
    // "Rech Rep", "Rech Fic" and "Lancer Recherche". They run whatever the state of their buttons.
    void btRechDirClick();
    void btRechFicClick();
    void btRechRepFicClick();
    // The "Executer" buttons of the action pages (one list each) and "Tout Executer" (the three in order).
    void btBAT1Click();
    void btBAT2Click();
    void btBAT3Click();
    void btBatchAllClick();
    void btUndoClick();
    // "Arrêter" (on pages [1], [4] and [6]) and Escape: the long operation under way ends after the file
    // operation it is doing.
    void btStopClick();
    // Page [5]: fills the pages whose list a search rebuilt; "Mettre A Jour" fills all three again.
    void TS5Show();
    void btBATRefreshClick();
    void btBATEdit1Click();
    void btBATEdit2Click();
    void btBATEdit3Click();
    void btExportActOKClick();
    void btExportActFailClick();

public:
    // Each list's script into the file its edit names; confirmed unless the command line asked for it.
    void exportScript1();
    void exportScript2();
    void exportScript3();
    // refreshDirActions and refreshFileActions.
    const fopa::RefreshFlags& refreshFlags() const { return session_->refreshFlags(); }
    // The file operations of scans, execution and removal; tests put a fault seam here.
    void setFileOps(platform::FileOps& ops) { session_->setFileOps(ops); }

    // ---- fopa::Screen: what the window shows of the engine's sequences
    std::unique_ptr<fopa::Hold> hold(Work work) override;
    bool leaving() const override { return closeWhenIdle_ || quitWhenIdle_; }
    void showPage(fopa::Page page) override { showToolPage(int(page)); }
    void scanStarted(fopa::Side side) override;
    void scanProgress(fopa::Side side, std::int64_t entries, const std::string& directory) override;
    void scanEnded(fopa::Side side, const fopa::SideScan& scan, const fopa::Inventory& inventory) override;
    void sameDirectory(bool same) override;
    void listingImported(fopa::Side side, const fopa::ListingHeader& header,
                         const fopa::Inventory& inventory) override;
    void listingExportStarted() override;
    void listingExportEnded() override;
    void searchStarted(fopa::SearchKind kind) override;
    void searchEnded(fopa::SearchKind kind) override;
    void executionStarted(int list) override;
    void executionEnded(int list) override;
    void resultsCleared(bool successesOnly) override;
    void removalStarted() override;
    void profileLoaded() override;

private:
    void wireSearches();
    void wireExecution();
    QPushButton* searchButton(fopa::SearchKind kind) const;

    QPushButton* btRechDir_ = nullptr;
    QPushButton* btRechFic_ = nullptr;
    std::unique_ptr<WindowPlanView> planView_;
    std::unique_ptr<WindowProgress> progress_;
    std::unique_ptr<WindowExecReport> execReport_;
    std::unique_ptr<WindowActionPages> actionPagesView_;
    // ---- end of searches and execution ----

signals:
    // A run asked the application to end with this status (main ends the event loop with it).
    void quitRequested(int status);

protected:
    // Closing while a long operation runs ends the program once it has ended (see leaveWhenIdle).
    void closeEvent(QCloseEvent* event) override;
    // The first show parses the command line; activation (or the event loop's first turn) runs it.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr int kClientWidth = 800;
    static constexpr int kClientHeight = 512;
    static constexpr int kPageCount = 7;
    static constexpr int kToolCount = 8;
    // Windows colour values (red in the low byte): pale red for R1, pale blue for R2, pale yellow for
    // profiles.
    static constexpr std::uint32_t kR1Colour = 14474480;
    static constexpr std::uint32_t kR2Colour = 15785180;
    static constexpr std::uint32_t kProfileColour = 12316912;

    // Construction of the controls, page by page (Page*.cpp).
    void buildPictures();
    void buildEngine();
    void applyInterlocks(const char* box);
    void buildToolBar();
    void buildPageControl();
    void buildPageHeader(QWidget* page, int number, const QString& description);
    void buildMainPage();
    void buildWorkingSide(WorkingSide& side, int number, const QRect& geometry);
    void buildListingPage(WorkingSide& side, int number);
    void buildProfileBox(QWidget* page);
    void buildPowerUp(QWidget* page);
    void buildDirectoriesPage();
    void buildFilesPage();
    void buildTargetDir(QWidget* page, std::size_t index, const QRect& geometry);
    void buildRuleGroupsTS21();
    void buildRuleGroupsTS22();
    void buildOneSidedHalf(QWidget* page, const OneSidedHalf& half);
    void buildRuleGroupsTS31();
    void buildRuleGroupsTS32();
    void buildRuleGroupsTS34();
    // The radio group of rule group `index`, as high as its items need, with its large two-letter label to
    // its left: placed with its top at `top`, or with its bottom just above a target box.
    void buildRuleGroup(QWidget* page, std::size_t index, int x, int top, int columns = 1);
    void buildRuleGroupAboveTarget(QWidget* page, std::size_t index, int x);
    RadioGroup* makeRuleGroup(QWidget* page, std::size_t index, int x, int columns);
    void placeRuleGroup(std::size_t index, int top);
    void buildCriteria();
    void buildRecapSituations(QWidget* box, std::size_t first, std::size_t last);
    void buildComputePage();
    void buildRecapPage();
    void buildPlannedPage();
    void buildActionsPage();
    void buildActionPage(ActionPage& action, int number, const QString& description);
    void buildResultsPage();
    void buildAboutPage();
    void wireDirFields();
    void wireWorkingSides();
    void wireChoiceModel();
    void registerTriggers();
    void wireListings();
    void wireRemoval();
    void wireAbout();

    // The creation handler: every default, in a fixed order (the indicators need their edits' texts).
    void FormCreate();
    void showActivePages();
    void placeWindow();
    void fillAboutPage();
    void refreshValidityIndicators();
    void setDefaultFilePaths();
    void fillBackgrounds();
    void showToolPage(int index);
    void syncToolBar();
    void toolToggled(int index, bool pressed);
    // Shortcuts, and the Tab order of every page (MainKeyboard.cpp).
    void wireKeyboard();

    // One scan, in a fixed order (the steps are those of pages/TabMain).
    static std::size_t sideIndex(fopa::Side side) { return side == fopa::Side::R1 ? 0 : 1; }
    static Work scanWork(fopa::Side side) { return side == fopa::Side::R1 ? Work::ScanR1 : Work::ScanR2; }
    void scanIfFree(fopa::Side side);
    void clearListing(WorkingSide& side);
    void showCounts(fopa::Side side, const fopa::Inventory& inventory);
    void showListing(fopa::Side side, const fopa::Inventory& inventory);
    // The engine's listing lines of `first` on, appended to the view.
    void appendListing(LineView& view, const fopa::rep* first);
    void appendListing(LineView& view, const fopa::fic* first);
    // Quitter, Ctrl+Q or the close box while busy: `pending` (a quit or a close) is done once idle. While an
    // operation that can be stopped runs, the user is asked once whether to stop it or let it end, or to
    // stay.
    void leaveWhenIdle(bool& pending);
    void finishPendingClose();

    // Profiles and the automation (MainProfiles.cpp, MainCommandLine.cpp).
    void wireProfiles();
    void runAutomationOnce();
    void endApplication(int status);
    // SIGINT and SIGTERM: one that comes while nothing runs ends the program with the status of a stop by
    // signal, as the console ends; one that comes during a work stops it (the pump), and goes with it.
    void watchStopSignals();
    void stopSignalCaught();
    void stopSignalAfterWork();
    void endBySignal();
    // False, with a message (or a failure line for an automated run), when the search would write into a
    // target directory that holds no absolute path.

    // Listings (MainListing.cpp).
    void exportListingOf(fopa::Side side);
    void importListingOf(fopa::Side side);

    // The engine and the ports through which it reads and shows the window.
    WindowPump pump_;
    Busy busy_;
    std::unique_ptr<WindowControls> controls_;
    std::unique_ptr<WindowQuestions> questions_;
    std::unique_ptr<fopa::Session> session_;
    // A close or quit asked while busy, done once the operation ends.
    bool closeWhenIdle_ = false;
    bool quitWhenIdle_ = false;
    // What ran when the user chose to quit: its logs are saved before the end.
    std::optional<Work> leftDuring_;
    // The command line's run goes on from step to step: the program ends after its last one.
    bool automationRunning_ = false;
    std::mt19937 random_;  // the about animation draws from it

    std::vector<std::string> arguments_;
    bool shown_ = false;
    bool automationStarted_ = false;
    std::optional<int> requestedExit_;
    bool refused_ = false;  // the command line is refused: the window never shows
    QSocketNotifier* stopSignals_ = nullptr;
    bool endingBySignal_ = false;

    // Frame.
    QWidget* ToolBar1_ = nullptr;
    std::array<QToolButton*, kToolCount> tools_{};  // tb1 ... tb8
    QTabWidget* PageControl0_ = nullptr;
    std::array<QWidget*, kPageCount> pages_{};  // TS1, TS2, TS3, TS4, TS5, TS6, TS9
    QLabel* imgOK_ = nullptr;
    QLabel* imgBAD_ = nullptr;

    // [1] Accueil.
    QTabWidget* PageControl1_ = nullptr;
    QWidget* TS11_ = nullptr;
    QLabel* lbScanProgress_ = nullptr;  // what the scan under way has found, below the profiles
    std::array<WorkingSide, 2> sides_;
    QGroupBox* GB3_ = nullptr;
    QLabel* imgBack3_ = nullptr;
    QLineEdit* edProfil_ = nullptr;
    QCheckBox* cbExportRep_ = nullptr;
    QCheckBox* cbExportALL_ = nullptr;
    QPushButton* btExportProfil_ = nullptr;
    QComboBox* cbProfil_ = nullptr;
    QPushButton* btImportProfil_ = nullptr;
    QPushButton* btDelProfil_ = nullptr;
    QPushButton* Button3_ = nullptr;
    QPushButton* btMainAide_ = nullptr;
    QPushButton* btDelSubDirEmpty1_ = nullptr;
    QProgressBar* pbExport_ = nullptr;
    QPushButton* btStopMain_ = nullptr;  // "Arrêter" for the scans, listings and removal started here

    // [2] Dossiers and [3] Fichiers.
    QTabWidget* PageControl2_ = nullptr;
    QWidget* TS21_ = nullptr;
    QWidget* TS22_ = nullptr;
    QTabWidget* PageControl3_ = nullptr;
    QWidget* TS31_ = nullptr;
    QWidget* TS32_ = nullptr;
    QWidget* TS34_ = nullptr;
    std::array<RuleGroup, fopa::rules::kGroupCount> groups_;
    QGroupBox* gbDoublons_ = nullptr;
    QCheckBox* cbDblNom_ = nullptr;
    QCheckBox* cbDblNomDiff_ = nullptr;
    QCheckBox* cbDblRep_ = nullptr;
    QCheckBox* cbDblRepDiff_ = nullptr;
    QCheckBox* cbDblTaille_ = nullptr;
    QCheckBox* cbDblDate_ = nullptr;
    QCheckBox* cbR1R2id_ = nullptr;
    QCheckBox* cbDblMD5_ = nullptr;
    QLabel* lbDescMD5_ = nullptr;
    QPushButton* btFicAide_ = nullptr;
    QPushButton* btFicSuiv_ = nullptr;
    std::array<TargetDir, 10> targets_;

    // [4] Calculs.
    QTabWidget* PageControl4_ = nullptr;
    QWidget* TS41_ = nullptr;
    QWidget* TS42_ = nullptr;
    QGroupBox* gbRes1_ = nullptr;
    QGroupBox* gbRes2_ = nullptr;
    QLabel* imgBackRes1_ = nullptr;
    QLabel* imgBackRes2_ = nullptr;
    LineView* reRep_ = nullptr;
    LineView* reFic_ = nullptr;
    std::array<QProgressBar*, 7> comparisonBars_{};  // pbA ... pbG
    QCheckBox* cbRepScroll_ = nullptr;
    QCheckBox* cbFicScroll_ = nullptr;
    QCheckBox* cbNRFRep_ = nullptr;
    QCheckBox* cbNRFFic_ = nullptr;
    QPushButton* btRechRepFic_ = nullptr;
    QPushButton* btStopCalc_ = nullptr;  // "Arrêter" for the searches and their digests

    // [5] Actions and [6] Résultats.
    QTabWidget* PageControl5_ = nullptr;
    std::array<ActionPage, 3> actionPages_;
    QPushButton* btBATRefresh_ = nullptr;
    QLabel* lbActionEnCours_ = nullptr;
    QProgressBar* pbRes_ = nullptr;
    LineView* memoResOK_ = nullptr;
    LineView* memoResBAD_ = nullptr;
    QLineEdit* edLogOk_ = nullptr;
    QLineEdit* edLogBAD_ = nullptr;
    QPushButton* btExportActOK_ = nullptr;
    QPushButton* btExportActFail_ = nullptr;
    QCheckBox* cbStopRun_ = nullptr;
    QCheckBox* cbTrash_ = nullptr;
    QLabel* lbProgress_ = nullptr;
    QPushButton* btUndo_ = nullptr;
    QPushButton* btStop_ = nullptr;
    QPushButton* btBatchAll_ = nullptr;

    // About page.
    QLabel* lbModeEmploi_ = nullptr;
    QLabel* lbAboutVersion_ = nullptr;
    QLabel* lbAboutInfos_ = nullptr;
    std::array<QLabel*, 3> cubes_{};  // img3D1, img3D2, img3D3
    QTimer* Timer3D_ = nullptr;
    fopa::AboutAnimation about_;
};
