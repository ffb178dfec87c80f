// Page [4] Calculs: the recap of the choices, the planned actions and the searches.
#include "app/ComputePage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <iterator>

#include "app/Busy.h"
#include "app/WindowPlanView.h"
#include "engine/Session.h"
#include "engine/Texts.h"
#include "widgets/LineView.h"
#include "widgets/RadioGroup.h"

// The two tabs exist before their builders run, because buildRecapPage() parents its boxes to
// TS41_ and buildPlannedPage() its views to TS42_. links_ and planView_ are still null afterwards:
// no search may be launched or reported before wire().
ComputePage::ComputePage(QWidget* page, RuleGroups& groups) {
    ui::pageHeader(
        page, 4,
        QStringLiteral("Vous trouverez un récapitulatif des actions. Cliquez sur \"Lancer Recherche\" pour "
                       "effectuer les comparaisons (sans les exécuter, pour le moment )"));
    PageControl4_ = ui::pageControl(page, QStringLiteral("PageControl4"), {4, 50, 683, 386});
    TS41_ = ui::page(PageControl4_, QStringLiteral("TS41"), QStringLiteral("Récapitulatif"));
    TS42_ = ui::page(PageControl4_, QStringLiteral("TS42"), QStringLiteral("Listing"));
    buildRecapPage(groups);
    buildPlannedPage();

    cbRepScroll_ = ui::checkBox(page, QStringLiteral("cbRepScroll"),
                                QStringLiteral("Répertoires : Défiler Automatiquement"),
                                ui::initiallyChecked("cbRepScroll"), {8, 442, 280, 20});
    cbNRFRep_ = ui::checkBox(page, QStringLiteral("cbNRFRep"),
                             QStringLiteral("Répertoires : Filtrer les actions \"Ne rien faire\""),
                             ui::initiallyChecked("cbNRFRep"), {8, 464, 280, 20});
    cbFicScroll_ = ui::checkBox(page, QStringLiteral("cbFicScroll"),
                                QStringLiteral("Fichiers : Défiler Automatiquement"),
                                ui::initiallyChecked("cbFicScroll"), {292, 442, 256, 20});
    cbNRFFic_ = ui::checkBox(page, QStringLiteral("cbNRFFic"),
                             QStringLiteral("Fichiers : Filtrer les actions \"Ne rien faire\""),
                             ui::initiallyChecked("cbNRFFic"), {292, 464, 256, 20});
    btRechRepFic_ = ui::button(page, QStringLiteral("btRechRepFic"), QStringLiteral("Lancer Recherche"),
                               {552, 440, 131, 32});
    // Each search alone, under the combined one.
    btRechDir_ =
        ui::button(page, QStringLiteral("btRechDir"), QStringLiteral("Rech Rep"), {552, 476, 64, 28});
    btRechFic_ =
        ui::button(page, QStringLiteral("btRechFic"), QStringLiteral("Rech Fic"), {619, 476, 64, 28});
    btStopCalc_ =
        ui::button(page, QStringLiteral("btStopCalc"), QStringLiteral("Arrêter"), {454, 486, 94, 24});
}

namespace {

// One situation of the recap: its fixed label and the rule groups (indexes into fopa::rules::kGroups) whose
// recap labels follow it, one under the other.
struct Situation {
    const char* name;
    const char* caption;
    // Groups firstGroup up to, but not including, firstGroup + groupCount: {3, 2} covers groups 3
    // and 4. groupCount divides the box width in buildRecapSituations(), so it must not be zero.
    std::size_t firstGroup;
    std::size_t groupCount;
    bool oneRow = false;  // no caption, the groups side by side across the box: the page is full
};

// The order here is the order on screen, and the position of a row decides its box: rows 0 to 2 go
// to the directory box, rows 3 to 7 to the file box.
constexpr Situation kSituations[] = {
    {"lbRecapE", "Si deux répertoires sont identiques =>", 0, 3},                  // AA, AB, AC
    {"lbRecapG", "Si un répertoire se trouve dans R1 mais pas dans R2 =>", 3, 2},  // BA, BB
    {"lbRecapF", "Si un répertoire se trouve dans R2 mais pas dans R1 =>", 5, 2},  // CA, CB
    {"lbRecapA", "Si deux fichiers sont identiques =>", 7, 3},                     // DA, DB, DC
    {"lbRecapC", "Si un fichier se trouve dans R1 mais pas dans R2 =>", 10, 2},    // EA, EB
    {"lbRecapD", "Si un fichier se trouve dans R2 mais pas dans R1 =>", 12, 2},    // FA, FB
    {"lbRecapB", "Si deux fichiers ont le même nom =>", 14, 3},                    // GA, GB, GC
    {"lbRecapH", "", 17, 3, true},                                                 // HA, HB, HC
};
// Number of leading rows of kSituations that concern directories. It must follow any directory row
// added or removed, or a situation lands in the wrong box.
constexpr std::size_t kDirectorySituations = 3;

// Pixel measures of the recap. The recap column starts at 10 + 320 + 8 = 338, just right of the
// captions.
constexpr int kRecapRow = 15;
constexpr int kSituationGap = 4;
constexpr int kSituationX = 10;
constexpr int kSituationWidth = 320;
constexpr int kRecapX = kSituationX + kSituationWidth + 8;

}  // namespace

// Both boxes are created with height 0 and get their real height from buildRecapSituations(). The
// order matters: the second box is placed from the bottom of the first, and each background takes
// the inside of a box that has already grown.
void ComputePage::buildRecapPage(RuleGroups& groups) {
    gbRes1_ =
        ui::colouredGroupBox(TS41_, QStringLiteral("gbRes1"),
                             QStringLiteral("  Récapitulatif des actions choisies pour les répertoires  "),
                             ui::kR1Colour, {4, 4, 671, 0});
    buildRecapSituations(gbRes1_, groups, 0, kDirectorySituations);
    imgBackRes1_ = ui::picture(gbRes1_, QStringLiteral("imgBackRes1"), gbRes1_->contentsRect());
    // QRect::bottom() is the last row inside the box, so + 5 leaves 4 free rows: a box at y 4 with
    // height 200 ends on row 203 and the next starts at 208.
    gbRes2_ = ui::colouredGroupBox(TS41_, QStringLiteral("gbRes2"),
                                   QStringLiteral("  Récapitulatif des actions choisies pour les fichiers  "),
                                   ui::kR2Colour, {4, gbRes1_->geometry().bottom() + 5, 671, 0});
    buildRecapSituations(gbRes2_, groups, kDirectorySituations, std::size(kSituations));
    imgBackRes2_ = ui::picture(gbRes2_, QStringLiteral("imgBackRes2"), gbRes2_->contentsRect());
}

// Each situation label, then the recap labels of its groups beside it, each starting on the do-nothing
// item; the box grows to hold them.
void ComputePage::buildRecapSituations(QWidget* box, RuleGroups& groups, std::size_t first,
                                       std::size_t last) {
    // With a box 671 wide this gives 671 - 338 - 8 = 325 pixels for each recap label.
    const int recapWidth = box->width() - kRecapX - 8;
    int y = box->contentsRect().top() + 2;
    for (std::size_t s = first; s < last; ++s) {
        const Situation& situation = kSituations[s];
        if (!situation.oneRow)
            ui::label(box, QString::fromLatin1(situation.name), QString::fromUtf8(situation.caption),
                      {kSituationX, y, kSituationWidth, kRecapRow});
        // Used by the one-row layout only. For three groups in a 671 wide box: (671 - 20) / 3 =
        // 217, so the labels start at x 10, 227 and 444 and are 213 wide.
        const int columnWidth = (box->width() - 2 * kSituationX) / int(situation.groupCount);
        for (std::size_t g = situation.firstGroup; g < situation.firstGroup + situation.groupCount; ++g) {
            RuleGroup& group = groups[g];
            const int nth = int(g - situation.firstGroup);
            const QRect place = situation.oneRow
                                    ? QRect(kSituationX + nth * columnWidth, y, columnWidth - 4, kRecapRow)
                                    : QRect(kRecapX, y, recapWidth, kRecapRow);
            // The label belongs to the box; the group only keeps a pointer to it, through which
            // its recap text can be set. The text stays empty here.
            group.recap = ui::label(box, "lbRecap" + ui::qs(group.code), QString(), place);
            // Stacked groups move down one row each, so the caption is level with the first of
            // them and three groups take 3 * 15 + 4 = 49 pixels. Side by side, the row is counted
            // once, after the loop.
            if (!situation.oneRow) y += kRecapRow;
        }
        if (situation.oneRow) y += kRecapRow;
        y += kSituationGap;
    }
    // The width is kept. The gap added after the last situation serves as the bottom margin.
    box->resize(box->width(), y);
}

void ComputePage::buildPlannedPage() {
    reRep_ =
        ui::memo(TS42_, QStringLiteral("reRep"), ui::lines(fopa::texts::kPlannedDirLines), {4, 4, 671, 150});
    reFic_ = ui::memo(TS42_, QStringLiteral("reFic"), ui::lines(fopa::texts::kPlannedFileLines),
                      {4, 180, 671, 150});
    // A search that plans nothing says so instead of leaving a blank view.
    for (LineView* view : {reRep_, reFic_})
        view->setPlaceholderText(QStringLiteral("Aucune action"));
    // The directory passes A to C under the directory view, the file passes D to G under the file view.
    static const std::array<const char*, 7> kBars = {"pbA", "pbB", "pbC", "pbD", "pbE", "pbF", "pbG"};
    // Three bars of 221 with gaps of 4 span the 671 pixels of the view above: the last one ends at
    // 4 + 450 + 221 = 675.
    for (int i = 0; i < 3; ++i)
        comparisonBars_[std::size_t(i)] =
            ui::progressBar(TS42_, QString::fromLatin1(kBars[std::size_t(i)]), {4 + i * 225, 158, 221, 14});
    // The file bars take slots 3 to 6 of comparisonBars_, after the three directory bars, while i
    // still counts columns from the left edge.
    for (int i = 0; i < 4; ++i) {
        const std::size_t bar = 3 + std::size_t(i);
        comparisonBars_[bar] =
            ui::progressBar(TS42_, QString::fromLatin1(kBars[bar]), {4 + i * 169, 334, 165, 14});
    }
}

// To be called once, before any search: a second call would connect the buttons twice and run each
// handler twice per click. Only the addresses are kept, so `links` and `planView` must outlive
// their use by this page.
void ComputePage::wire(const PageLinks& links, WindowPlanView& planView) {
    links_ = &links;
    planView_ = &planView;
    // A search rebuilds the action lists and keeps digests in the inventories: it waits for the end of
    // anything that reads or rebuilds them.
    const std::array<std::pair<QPushButton*, void (ComputePage::*)()>, 3> buttons = {{
        {btRechDir_, &ComputePage::searchDirectories},
        {btRechFic_, &ComputePage::searchFiles},
        {btRechRepFic_, &ComputePage::searchBoth},
    }};
    for (const auto& [button, handler] : buttons) {
        links_->busy.registerTrigger(button, Work::Search);
        // The lambda holds its own copy of the member pointer, since `buttons` is gone when the
        // click comes. The mayStart() check covers clicks only; code that calls a search method
        // directly goes past it.
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            if (links_->busy.mayStart(Work::Search)) (this->*handler)();
        });
    }
}

void ComputePage::searchDirectories() {
    links_->session.searchDirectories();
}

void ComputePage::searchFiles() {
    links_->session.searchFiles();
}

void ComputePage::searchBoth() {
    links_->session.searchBoth();
}

// The combined button is also the fallback after the switch. Without a default case, compilers
// that check enum switches can point out a kind added later.
QPushButton* ComputePage::searchButton(fopa::SearchKind kind) const {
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

// The button is disabled through Busy rather than directly, and searchEnded() must follow with the
// same kind to release it. Only the single kinds clear a view here; the combined kind arranges the
// pages instead.
void ComputePage::searchStarted(fopa::SearchKind kind) {
    links_->busy.setEnabled(searchButton(kind), false);
    switch (kind) {
        case fopa::SearchKind::Directories:
            reRep_->clear();
            break;
        case fopa::SearchKind::Files:
            reFic_->clear();
            break;
        case fopa::SearchKind::Both:
            // The listing comes to the front before the recap tab is disabled; disabling the
            // current tab would leave Qt to choose another one.
            PageControl4_->setCurrentWidget(TS42_);
            links_->showPage(fopa::Page::Compute);
            PageControl4_->setTabEnabled(PageControl4_->indexOf(TS41_), false);
            break;
    }
    // After the page change of "Lancer Recherche": the lines follow the page as it is now.
    planView_->searchStarted();
}

// Undoes searchStarted() in reverse order. The recap tab becomes reachable again but is not
// brought forward, so the listing stays in view.
void ComputePage::searchEnded(fopa::SearchKind kind) {
    planView_->searchEnded();
    if (kind == fopa::SearchKind::Both) PageControl4_->setTabEnabled(PageControl4_->indexOf(TS41_), true);
    links_->busy.setEnabled(searchButton(kind), true);
}

// Needs the boxes at their final size, as fillBackground() measures them. It also sends the
// pictures behind the recap labels, above which they were created.
void ComputePage::start() {
    PageControl4_->setCurrentWidget(TS42_);
    ui::fillBackground(imgBackRes1_, ui::kR1Colour);
    ui::fillBackground(imgBackRes2_, ui::kR2Colour);
}

void ComputePage::showRecap() {
    PageControl4_->setCurrentWidget(TS41_);
}
