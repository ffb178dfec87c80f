// The one window of the program: a vertical tool bar that switches seven pages. The window keeps the frame
// (the tool bar, the page stack, leaving, the keyboard and the command line) and the engine's ports; each
// page is a class of its own that builds its controls, by their documented names, and forwards its handlers
// to the session.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Busy.h"
#include "app/PageLinks.h"
#include "app/WindowPump.h"
#include "engine/Session.h"

class QLabel;
class QSocketNotifier;
class QTabWidget;
class QToolButton;
class AboutPage;
class ChoicePages;
class ComputePage;
class ExecutionPages;
class HomePage;
class WindowControls;
class WindowActionPages;
class WindowExecReport;
class WindowPlanView;
class WindowProgress;
class WindowQuestions;
namespace fopa {
struct AboutAnimation;
}

// The window is the engine's screen: the hooks of fopa::Screen show what a sequence of work does, each on
// the page it belongs to.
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
    void listProfiles();

    // The command line and the one-click run (MainCommandLine.cpp). The automation runs at most once.
    void FormShow();
    void FormActivate();
    void LOAD_FOPA_WITH_ARGUMENTS();

    // The scans of the working directories, whatever holds their buttons; "Actualiser" of R1's listing.
    void scanR1();
    void scanR2();
    void btRefreshR1Click();
    // "Lancer Recherche", whatever the state of its button.
    void btRechRepFicClick();
    // "Arrêter" (on pages [1], [4] and [6]) and Escape: the long operation under way ends after the file
    // operation it is doing.
    void btStopClick();
    // A tick of the about page's timer: the cubes are drawn.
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
    const fopa::AboutAnimation& aboutAnimation() const;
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

signals:
    // A run asked the application to end with this status (main ends the event loop with it).
    void quitRequested(int status);

protected:
    // Closing while a long operation runs ends the program once it has ended (see leaveWhenIdle).
    void closeEvent(QCloseEvent* event) override;
    // The first show parses the command line; activation (or the event loop's first turn) runs it.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab and Shift+Tab go round the tool bar and the page on screen (MainKeyboard.cpp).
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr int kClientWidth = 800;
    static constexpr int kClientHeight = 512;
    static constexpr int kPageCount = 7;
    static constexpr int kToolCount = 8;

    // The frame and the pages (PageFrame.cpp), then the engine over them.
    void buildPictures();
    void buildToolBar();
    void buildPages();
    void buildEngine();
    void wirePages();
    // "Arrêter" on three pages and Escape stop the same operation.
    void wireStops();

    // The creation handler: every default, in a fixed order (the indicators need their edits' texts).
    void FormCreate();
    void placeWindow();
    void showToolPage(int index);
    void syncToolBar();
    void toolToggled(int index, bool pressed);
    // Shortcuts, mnemonics, the Tab order of every page and the names assistive technology reads
    // (MainKeyboard.cpp).
    void wireKeyboard();

    // Quitter, Ctrl+Q or the close box while busy: `pending` (a quit or a close) is done once idle. While an
    // operation that can be stopped runs, the user is asked once whether to stop it or let it end, or to
    // stay.
    void leaveWhenIdle(bool& pending);
    void finishPendingClose();

    // The automation (MainCommandLine.cpp).
    void runAutomationOnce();
    void endApplication(int status);
    // SIGINT and SIGTERM: one that comes while nothing runs ends the program with the status of a stop by
    // signal, as the console ends; one that comes during a work stops it (the pump), and goes with it.
    void watchStopSignals();
    void stopSignalCaught();
    void stopSignalAfterWork();
    void endBySignal();

    // The engine and the ports through which it reads and shows the window.
    WindowPump pump_;
    Busy busy_;
    std::unique_ptr<WindowControls> controls_;
    std::unique_ptr<WindowQuestions> questions_;
    std::unique_ptr<WindowPlanView> planView_;
    std::unique_ptr<WindowProgress> progress_;
    std::unique_ptr<WindowExecReport> execReport_;
    std::unique_ptr<WindowActionPages> actionPagesView_;
    std::unique_ptr<fopa::Session> session_;
    std::unique_ptr<PageLinks> links_;
    // A close or quit asked while busy, done once the operation ends.
    bool closeWhenIdle_ = false;
    bool quitWhenIdle_ = false;
    // What ran when the user chose to quit: its logs are saved before the end.
    std::optional<Work> leftDuring_;
    // The command line's run goes on from step to step: the program ends after its last one.
    bool automationRunning_ = false;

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

    // The pages, in tool-bar order.
    std::unique_ptr<HomePage> home_;             // [1]
    std::unique_ptr<ChoicePages> choices_;       // [2] and [3]
    std::unique_ptr<ComputePage> compute_;       // [4]
    std::unique_ptr<ExecutionPages> execution_;  // [5] and [6]
    std::unique_ptr<AboutPage> about_;
};
