#include "app/Main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <chrono>

#include "app/Controls.h"
#include "app/Pictures.h"
#include "app/QuitQuestion.h"
#include "app/WindowControls.h"
#include "app/WindowExecReport.h"
#include "app/WindowPlanView.h"
#include "app/WindowQuestions.h"
#include "engine/Paths.h"
#include "engine/Profiles.h"
#include "engine/Texts.h"
#include "widgets/Dialogs.h"
#include "widgets/DirField.h"

TF::TF(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TF"));
    // The pages are laid out at fixed positions for a small 8-point font, whatever the desktop's default.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    buildPictures();
    buildToolBar();
    buildPageControl();
    buildEngine();
    wireDirFields();
    wireWorkingSides();
    wireChoiceModel();
    wireListings();
    wireRemoval();
    wireAbout();
    wireProfiles();
    registerTriggers();
    // A close asked while busy is done once the operation has unwound.
    connect(&busy_, &Busy::becameIdle, this, &TF::finishPendingClose, Qt::QueuedConnection);
    FormCreate();
    wireSearches();
    wireExecution();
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

// The buttons that start a long operation; each is held while a conflicting one runs.
void TF::registerTriggers() {
    const std::array<Work, 2> scans = {Work::ScanR1, Work::ScanR2};
    const std::array<Work, 2> imports = {Work::ImportListingR1, Work::ImportListingR2};
    const std::array<Work, 2> exports = {Work::ExportListingR1, Work::ExportListingR2};
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        busy_.registerTrigger(sides_[i].scan, scans[i]);
        busy_.registerTrigger(sides_[i].refresh, scans[i]);
        busy_.registerTrigger(sides_[i].importListing, imports[i]);
        busy_.registerTrigger(sides_[i].exportListing, exports[i]);
    }
    busy_.registerTrigger(Button3_, Work::PowerUp);
    busy_.registerTrigger(btImportProfil_, Work::LoadProfile);
    busy_.registerTrigger(btDelSubDirEmpty1_, Work::RemoveEmptyDirs);
    busy_.registerTrigger(btRechRepFic_, Work::Search);
    busy_.registerTrigger(btBatchAll_, Work::Execute);
    busy_.registerTrigger(btUndo_, Work::Undo);
    for (const ActionPage& action : actionPages_) {
        busy_.registerTrigger(action.execute, Work::Execute);
        busy_.registerTrigger(action.exportScript, Work::ExportScripts);
    }
    busy_.registerTrigger(btExportActOK_, Work::ExportLogs);
    busy_.registerTrigger(btExportActFail_, Work::ExportLogs);
}

void TF::FormCreate() {
    random_.seed(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    // Pages change only through the tool bar and through code.
    PageControl0_->tabBar()->hide();
    showActivePages();
    placeWindow();
    setWindowTitle(ui::qs(fopa::texts::windowCaption()));
    fillAboutPage();
    refreshValidityIndicators();
    setDefaultFilePaths();
    fillBackgrounds();
    pbRes_->setRange(0, 100);
    pbRes_->setValue(0);
    listProfiles();
}

void TF::showActivePages() {
    PageControl0_->setCurrentWidget(pages_[0]);
    PageControl1_->setCurrentWidget(TS11_);
    PageControl2_->setCurrentWidget(TS21_);
    PageControl3_->setCurrentWidget(TS31_);
    PageControl4_->setCurrentWidget(TS42_);
    PageControl5_->setCurrentWidget(actionPages_[0].page);
    syncToolBar();
}

void TF::placeWindow() {
    setFixedSize(QSize(kClientWidth, kClientHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), QSize(kClientWidth, kClientHeight));
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TF::fillAboutPage() {
    lbModeEmploi_->setText(ui::qs(fopa::texts::kIntroduction));
    lbAboutVersion_->setText(QStringLiteral("Version ") + ui::qs(fopa::texts::kVersion));
    lbAboutInfos_->setText(ui::qs(fopa::texts::kAboutInfos));
}

void TF::refreshValidityIndicators() {
    for (WorkingSide& side : sides_)
        side.field->refresh();
    for (TargetDir& dir : targets_)
        dir.field->refresh();
}

void TF::setDefaultFilePaths() {
    edLogOk_->setText(ui::initialText("edLogOk"));
    edLogBAD_->setText(ui::initialText("edLogBAD"));
    // This build writes POSIX shell scripts by default.
    for (std::size_t i = 0; i < actionPages_.size(); ++i)
        actionPages_[i].script->setText(ui::initialText("edBAT" + std::to_string(i + 1)));
}

void TF::fillBackgrounds() {
    const std::array<std::pair<QLabel*, std::uint32_t>, 5> backgrounds = {{
        {sides_[0].background, kR1Colour},
        {sides_[1].background, kR2Colour},
        {imgBack3_, kProfileColour},
        {imgBackRes1_, kR1Colour},
        {imgBackRes2_, kR2Colour},
    }};
    for (const auto& [image, colour] : backgrounds) {
        // The image covers the inside of its group box, below the caption.
        image->setGeometry(image->parentWidget()->contentsRect());
        image->setPixmap(pictures::solid(image->size(), ui::windowsColour(colour)));
        image->lower();
    }
}

void TF::listProfiles() {
    // In the engine's order: the first one shown is the one a run without -p loads, in any locale.
    QStringList names;
    for (const std::string& name : fopa::profiles::sortedNames(session_->profileStore()))
        names.append(ui::qs(name));
    cbProfil_->clear();
    cbProfil_->addItems(names);
    cbProfil_->setCurrentIndex(names.isEmpty() ? -1 : 0);
    btDelProfil_->setEnabled(!names.isEmpty());
    busy_.setEnabled(btImportProfil_, !names.isEmpty());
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

void TF::btMainAideClick() {
    Dialogs::message(this, ui::qs(fopa::texts::kMainHelp));
}

void TF::btFicAideClick() {
    Dialogs::message(this, ui::qs(fopa::texts::kFilesHelp));
}
