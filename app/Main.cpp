#include "app/Main.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "app/AboutPage.h"
#include "app/ChoicePages.h"
#include "app/ComputePage.h"
#include "app/Controls.h"
#include "app/ExecutionPages.h"
#include "app/HomePage.h"
#include "app/QuitQuestion.h"
#include "app/WindowControls.h"
#include "app/WindowExecReport.h"
#include "app/WindowPlanView.h"
#include "app/WindowQuestions.h"
#include "engine/Paths.h"
#include "engine/Texts.h"
#include "widgets/AccessibleNames.h"

TF::TF(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TF"));
    // The pages are laid out at fixed positions for a small 8-point font, whatever the desktop's default.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // Before any control is made, so that no other reading of the tool bar is kept.
    registerAccessibleToolButtons();
    buildPictures();
    buildToolBar();
    buildPages();
    buildEngine();
    wirePages();
    // A close asked while busy is done once the operation has unwound.
    connect(&busy_, &Busy::becameIdle, this, &TF::finishPendingClose, Qt::QueuedConnection);
    FormCreate();
    wireStops();
    wireKeyboard();
}

TF::~TF() = default;

// The ports read and show the controls just built; the engine owns the program's state.
void TF::buildEngine() {
    controls_ = std::make_unique<WindowControls>(*this);
    questions_ = std::make_unique<WindowQuestions>(*this);
    planView_ = std::make_unique<WindowPlanView>(*this, pump_);
    progress_ = std::make_unique<WindowProgress>(*this);
    execReport_ = std::make_unique<WindowExecReport>(*this);
    actionPagesView_ = std::make_unique<WindowActionPages>(*this);
    session_ =
        std::make_unique<fopa::Session>(fopa::Session::Ports{*controls_, *questions_, *planView_, *progress_,
                                                             *execReport_, *actionPagesView_, *this, pump_},
                                        inStoreDir("fopa.ini"));
}

namespace {

// A running work, marked in the busy state until the engine lets it go.
class BusyHold final : public fopa::Hold {
public:
    explicit BusyHold(Busy::Scope scope) : scope_(std::move(scope)) {}

private:
    Busy::Scope scope_;
};

}  // namespace

std::unique_ptr<fopa::Hold> TF::hold(Work work) {
    // Only the outermost operation starts afresh: a stop during the one-click run's scan stops the run.
    if (busy_.idle()) pump_.clearStop();
    return std::make_unique<BusyHold>(busy_.begin(work));
}

// Each page's controls to the session, once the engine exists. The pages of the tool bar that fill or start
// something when they come up.
void TF::wirePages() {
    links_ = std::make_unique<PageLinks>(
        PageLinks{*session_, busy_, pump_, [this](fopa::Page page) { showToolPage(int(page)); }});
    const ui::ValidityPictures pictures{imgOK_->pixmap(), imgBAD_->pixmap()};
    home_->wire(*links_, pictures);
    choices_->wire(*controls_, pictures);
    compute_->wire(*links_, *planView_);
    execution_->wire(*links_);
    connect(PageControl0_, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = PageControl0_->widget(index);
        if (page == pages_[std::size_t(fopa::Page::Actions)]) execution_->actionsPageShown();
        if (page == pages_[std::size_t(fopa::Page::About)]) about_->shown();
    });
}

void TF::wireStops() {
    for (QPushButton* stop : {home_->stopButton(), compute_->stopButton(), execution_->stopButton()}) {
        busy_.registerStop(stop);
        connect(stop, &QPushButton::clicked, this, &TF::btStopClick);
    }
    // Escape stops whatever long operation runs, from any page (a dialog takes its own Escape first).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TF::btStopClick);
}

// Every "Arrêter" and Escape come here: one request, which the loop under way sees at its next item.
void TF::btStopClick() {
    if (busy_.stoppable()) pump_.requestStop();
}

void TF::FormCreate() {
    // Pages change only through the tool bar and through code.
    PageControl0_->tabBar()->hide();
    PageControl0_->setCurrentWidget(pages_[0]);
    home_->start();
    choices_->start();
    compute_->start();
    execution_->start();
    about_->start();
    syncToolBar();
    placeWindow();
    setWindowTitle(ui::qs(fopa::texts::windowCaption()));
}

void TF::placeWindow() {
    setFixedSize(QSize(kClientWidth, kClientHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), QSize(kClientWidth, kClientHeight));
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TF::listProfiles() {
    home_->listProfiles();
}

void TF::setProfileStore(std::string path) {
    session_->setProfileStore(std::move(path));
    listProfiles();
}

const fopa::Choices& TF::choices() const {
    return *controls_;
}

const fopa::AboutAnimation& TF::aboutAnimation() const {
    return about_->animation();
}

void TF::scanR1() {
    home_->scan(fopa::Side::R1);
}
void TF::scanR2() {
    home_->scan(fopa::Side::R2);
}
void TF::btRefreshR1Click() {
    home_->refresh(fopa::Side::R1);
}
void TF::btRechRepFicClick() {
    compute_->searchBoth();
}
void TF::Timer3DTimer() {
    about_->tick();
}

// ---- navigation

void TF::PageControlUP() {
    for (std::size_t i = 0; i < kPageCount; ++i) {
        const QSignalBlocker quiet(tools_[i]);
        tools_[i]->setChecked(false);
    }
}

void TF::showToolPage(int index) {
    PageControl0_->setCurrentWidget(pages_[std::size_t(index)]);
    // Also when the page was already current: the buttons may have been released meanwhile.
    syncToolBar();
}

// The pressed button is the page on screen, and only that one.
void TF::syncToolBar() {
    const int current = PageControl0_->currentIndex();
    for (int i = 0; i < kPageCount; ++i) {
        const QSignalBlocker quiet(tools_[std::size_t(i)]);
        tools_[std::size_t(i)]->setChecked(i == current);
    }
}

// Pressing a released button shows its page; releasing the pressed one keeps it pressed.
void TF::toolToggled(int index, bool pressed) {
    if (pressed)
        showToolPage(index);
    else
        syncToolBar();
}

void TF::tb1Click() {
    showToolPage(0);
}
void TF::tb2Click() {
    showToolPage(1);
}
void TF::tb3Click() {
    showToolPage(2);
}
void TF::tb4Click() {
    showToolPage(3);
}
void TF::tb5Click() {
    showToolPage(4);
}
void TF::tb6Click() {
    showToolPage(5);
}
void TF::tb7Click() {
    showToolPage(6);
}

void TF::tb8Click() {
    if (!busy_.idle()) {
        leaveWhenIdle(quitWhenIdle_);
        return;
    }
    QCoreApplication::quit();
}

void TF::closeEvent(QCloseEvent* event) {
    // The running loop still walks the lists and pumps events: it ends first, then the window closes.
    if (!busy_.idle()) {
        event->ignore();
        leaveWhenIdle(closeWhenIdle_);
        return;
    }
    QWidget::closeEvent(event);
}

void TF::leaveWhenIdle(bool& pending) {
    // Asked once: a second request only adds itself to the first.
    if (leaving()) {
        pending = true;
        return;
    }
    // A profile load or an export ends by itself soon, and cannot be stopped: nothing to ask.
    if (const std::optional<Work> work = busy_.stoppableWork()) {
        // A run nobody watches (-q) is not held up by a question: it ends, then the program.
        const QuitQuestion::Answer answer = session_->unattended()
                                                ? QuitQuestion::kUnattended
                                                : QuitQuestion::ask(this, ui::qs(fopa::quitQuestion(*work)));
        if (answer == QuitQuestion::Answer::Stay) return;
        if (answer == QuitQuestion::Answer::StopAndQuit) btStopClick();
        leftDuring_ = *work;
    }
    pending = true;
}

void TF::finishPendingClose() {
    if (!busy_.idle() || automationRunning_) return;
    const bool quit = std::exchange(quitWhenIdle_, false);
    const bool closing = std::exchange(closeWhenIdle_, false);
    if (const std::optional<Work> work = std::exchange(leftDuring_, std::nullopt))
        session_->saveLogsOnLeaving(*work);
    if (quit) QCoreApplication::quit();
    if (closing) close();
}

// ---- what the engine's sequences show, each on its page

void TF::scanStarted(fopa::Side side) {
    home_->scanStarted(side);
}

void TF::scanProgress(fopa::Side side, std::int64_t entries, const std::string& directory) {
    home_->scanProgress(side, entries, directory);
}

void TF::scanEnded(fopa::Side side, const fopa::SideScan& scan, const fopa::Inventory& inventory) {
    home_->scanEnded(side, scan, inventory);
}

void TF::sameDirectory(bool same) {
    choices_->sameDirectory(same);
}

void TF::listingImported(fopa::Side side, const fopa::ListingHeader& header,
                         const fopa::Inventory& inventory) {
    home_->listingImported(side, header, inventory);
}

void TF::listingExportStarted() {
    home_->listingExportStarted();
}

void TF::listingExportEnded() {
    home_->listingExportEnded();
}

// A search empties the views and action pages of what it rebuilds.
void TF::searchStarted(fopa::SearchKind kind) {
    execution_->searchStarted(kind);
    compute_->searchStarted(kind);
}

void TF::searchEnded(fopa::SearchKind kind) {
    compute_->searchEnded(kind);
}

void TF::executionStarted(int list) {
    execution_->executionStarted(list);
}

void TF::executionEnded(int list) {
    execution_->executionEnded(list);
}

void TF::resultsCleared(bool successesOnly) {
    execution_->resultsCleared(successesOnly);
}

// The removals are listed on the results page, shown with its button.
void TF::removalStarted() {
    showToolPage(int(fopa::Page::Results));
}

// The recapitulation of the loaded choices in view.
void TF::profileLoaded() {
    choices_->refreshRecaps();
    showToolPage(int(fopa::Page::Compute));
    compute_->showRecap();
}
