// Page [1] Accueil: the two working directories and their listing pages, the profiles, the one-click run and
// the removal of empty sub-directories. Its handlers forward to the session; what a scan or an import shows
// comes back through the window's screen hooks.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/Controls.h"
#include "app/FilterPages.h"
#include "app/PageLinks.h"
#include "engine/TabMain.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class ClickableImage;
class DirField;
class LineView;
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

class HomePage final : public QObject {
public:
    // Builds the page's controls on `page`; dialogs show over `window`.
    HomePage(QWidget& window, QWidget* page);

    // The labels of page [2] that name the directory each side last scanned.
    void setLastScannedLabels(QLabel* r1, QLabel* r2);
    void wire(const PageLinks& links, const ui::ValidityPictures& pictures);
    // The state at creation: the directories sub-page in front, indicators, backgrounds and the profile list.
    void start();
    QPushButton* stopButton() const { return btStopMain_; }

    // A scan as the engine runs it, whatever holds its buttons (the tests and the automation).
    void scan(fopa::Side side);
    // A user's trigger: refused while something that would free or rebuild this side's inventory runs.
    void scanIfFree(fopa::Side side);
    // "Actualiser" on a listing page: show the listing, then scan again.
    void refresh(fopa::Side side);
    // The stored profiles, in the engine's order; the first is selected.
    void listProfiles();

    // What the engine's sequences show here.
    void scanStarted(fopa::Side side);
    void scanProgress(fopa::Side side, std::int64_t entries, const std::string& directory);
    void scanEnded(fopa::Side side, const fopa::SideScan& scan, const fopa::Inventory& inventory);
    void listingImported(fopa::Side side, const fopa::ListingHeader& header,
                         const fopa::Inventory& inventory);
    void listingExportStarted();
    void listingExportEnded();

private:
    void buildWorkingSide(WorkingSide& side, int number, const QRect& geometry);
    void buildListingPage(WorkingSide& side, int number);
    void buildProfileBox();
    void buildPowerUp();
    void wireWorkingSides();
    void wireListings();
    void wireProfiles();
    void registerTriggers();

    WorkingSide& sideOf(fopa::Side side) { return sides_[side == fopa::Side::R1 ? 0 : 1]; }
    void clearListing(WorkingSide& side);
    void showCounts(WorkingSide& side, const fopa::Inventory& inventory);
    void showListing(WorkingSide& side, const fopa::Inventory& inventory);
    // The engine's listing lines of `first` on, appended to the view.
    void appendListing(LineView& view, const fopa::rep* first);
    void appendListing(LineView& view, const fopa::fic* first);
    void exportListingOf(fopa::Side side);
    void importListingOf(fopa::Side side);
    void exportProfile();
    void deleteProfile();
    void loadProfile();
    void powerUp();
    void removeEmptyDirectories();

    QWidget& window_;
    const PageLinks* links_ = nullptr;

    QTabWidget* PageControl1_ = nullptr;
    QWidget* TS11_ = nullptr;
    std::optional<FilterPages> filterPages_;  // "Exclus" and "Bornes", built after the listing pages
    QLabel* lbScanProgress_ = nullptr;        // what the scan under way has found, below the profiles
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
};
