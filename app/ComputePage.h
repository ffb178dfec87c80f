// Page [4] Calculs: the recap of the choices, the planned-action views with the bars of the passes, and the
// searches ("Rech Rep", "Rech Fic", "Lancer Recherche") that fill them.
#pragma once

#include <QObject>
#include <array>

#include "app/ChoicePages.h"
#include "app/PageLinks.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class LineView;
class WindowPlanView;
namespace fopa {
enum class SearchKind;
}

class ComputePage final : public QObject {
public:
    // Builds the page's controls; each rule group of `groups` gets its recap label here.
    ComputePage(QWidget* page, RuleGroups& groups);

    void wire(const PageLinks& links, WindowPlanView& planView);
    // The state at creation: the listing sub-page in front, the recap backgrounds.
    void start();
    QPushButton* stopButton() const { return btStopCalc_; }
    // The recapitulation sub-page in front, as after a profile load.
    void showRecap();

    // The handlers run whatever the state of their buttons: "Lancer Recherche" and the automation call them.
    void searchDirectories();
    void searchFiles();
    void searchBoth();
    // A search empties the views of what it rebuilds; "Lancer Recherche" shows the listing of this page and
    // keeps its recapitulation out of reach meanwhile.
    void searchStarted(fopa::SearchKind kind);
    void searchEnded(fopa::SearchKind kind);

private:
    void buildRecapPage(RuleGroups& groups);
    void buildRecapSituations(QWidget* box, RuleGroups& groups, std::size_t first, std::size_t last);
    void buildPlannedPage();
    QPushButton* searchButton(fopa::SearchKind kind) const;

    const PageLinks* links_ = nullptr;
    WindowPlanView* planView_ = nullptr;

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
    QPushButton* btRechDir_ = nullptr;
    QPushButton* btRechFic_ = nullptr;
    QPushButton* btStopCalc_ = nullptr;  // "Arrêter" for the searches and their digests
};
