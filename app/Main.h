// The one window of the program: a vertical tool bar that switches seven pages, and the controls that the
// logic reads and writes by their documented names.
#pragma once

#include <QWidget>
#include <array>
#include <random>
#include <string_view>

#include "app/WindowPump.h"
#include "core/Func.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class ClickableImage;
class DirField;
class LineView;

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

// One page of the action lists ([5]), n = 1, 2, 3.
struct ActionPage {
    QWidget* page = nullptr;              // TS5n
    QLabel* count = nullptr;              // lbActn
    LineView* lines = nullptr;            // Memon
    QLineEdit* script = nullptr;          // edBATn
    QPushButton* execute = nullptr;       // btBATn
    QPushButton* exportScript = nullptr;  // btBATEditn
};

class TF : public QWidget {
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
    void buildComputePage();
    void buildRecapPage();
    void buildPlannedPage();
    void buildActionsPage();
    void buildActionPage(ActionPage& action, int number, const QString& description);
    void buildResultsPage();
    void buildAboutPage();
    void wireDirFields();

    // The creation handler: every default, in a fixed order (the indicators need their edits' texts).
    void FormCreate();
    void showActivePages();
    void placeWindow();
    void fillAboutPage();
    void refreshValidityIndicators();
    void setDefaultFilePaths();
    void fillBackgrounds();
    void showToolPage(int index);

    // Program-wide lists and helpers of the logic.
    fopa::ProgramState state_;
    WindowPump pump_;
    std::mt19937 random_;  // the about animation draws from it

    // Automation flags, all false until the command line sets them.
    bool isArgs = false;
    bool isExecute = false;
    bool isLogOk = false;
    bool isLogBad = false;
    bool isQuit = false;
    bool isShowRun = false;
    bool isBat1 = false;
    bool isBat2 = false;
    bool isBat3 = false;
    bool isBatAll = false;
    bool isCompute = false;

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

    // [2] Dossiers and [3] Fichiers.
    QTabWidget* PageControl2_ = nullptr;
    QWidget* TS21_ = nullptr;
    QWidget* TS22_ = nullptr;
    QTabWidget* PageControl3_ = nullptr;
    QWidget* TS31_ = nullptr;
    QWidget* TS32_ = nullptr;
    QWidget* TS34_ = nullptr;
    QGroupBox* gbDoublons_ = nullptr;
    QCheckBox* cbR1R2id_ = nullptr;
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
    QPushButton* btBatchAll_ = nullptr;

    // About page.
    QLabel* lbModeEmploi_ = nullptr;
    QLabel* lbAboutVersion_ = nullptr;
    QLabel* lbAboutInfos_ = nullptr;
    std::array<QLabel*, 3> cubes_{};  // img3D1, img3D2, img3D3
};
