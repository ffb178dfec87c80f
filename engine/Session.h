// The program's state and every sequence of work: scans, listing import and export, searches, execution,
// scripts and logs, profiles, the one-click run, the command-line run and the removal of empty directories.
// A front end (the window, the console) gives the ports through which a sequence reads the controls, asks
// its questions and shows its progress; it keeps only its widgets, or its terminal, and forwards to here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/CommandLine.h"
#include "engine/Journal.h"
#include "engine/Renames.h"
#include "engine/TabAction.h"
#include "engine/TabMain.h"
#include "engine/TargetDirs.h"
#include "engine/TwoWay.h"
#include "engine/Unattended.h"
#include "engine/Undo.h"
#include "engine/Work.h"
#include "platform/FileSystem.h"

namespace fopa {

struct ListingHeader;

// The tool pages of the window, in tool-bar order.
enum class Page { Main = 0, Directories, Files, Compute, Actions, Results, About };

// Keeps a work marked as running until it goes (the window holds the controls that would conflict).
class Hold {
public:
    virtual ~Hold() = default;
};

// What a front end shows around the sequences. Every hook does nothing unless the front end shows it.
class Screen {
public:
    virtual ~Screen() = default;
    virtual std::unique_ptr<Hold> hold(Work) { return nullptr; }
    // The user asked to leave while something ran: a message would only hold up the end.
    virtual bool leaving() const { return false; }
    virtual void showPage(Page) {}

    virtual void scanStarted(Side) {}
    // During the scan: the entries found so far and the directory being read, at a rate a person can read
    // (see ScanProgress).
    virtual void scanProgress(Side, std::int64_t /*entries*/, const std::string& /*directory*/) {}
    virtual void scanEnded(Side, const SideScan&, const Inventory&) {}
    // Only a scan decides whether R1 and R2 are one directory; the box is checked through the controls.
    virtual void sameDirectory(bool) {}
    virtual void listingImported(Side, const ListingHeader&, const Inventory&) {}
    virtual void listingExportStarted() {}
    virtual void listingExportEnded() {}

    virtual void searchStarted(SearchKind) {}
    virtual void searchEnded(SearchKind) {}

    // list: 1 to 3, or 0 for "Tout Executer".
    virtual void executionStarted(int) {}
    virtual void executionEnded(int) {}
    // The success and failure lines are emptied (all) or only the success lines (the removal).
    virtual void resultsCleared(bool /*successesOnly*/) {}
    virtual void removalStarted() {}
    virtual void profileLoaded() {}
};

// The lines of the current results: what the logs are written from.
struct ResultLines {
    std::vector<std::string> successes;
    std::vector<std::string> failures;
};

// What execution did, list by list, for a summary.
struct ExecutionCounts {
    std::array<int, 3> done{};
    std::array<int, 3> failed{};
    std::int64_t copiedBytes = 0;  // the planned sizes of the copies that succeeded
};

// The question asked when the user quits while `running` runs (the outermost work that can be stopped): stop
// it and quit, let it end and quit, or stay; the front end gives the answers.
std::string quitQuestion(Work running);

class Session {
public:
    struct Ports {
        Controls& controls;
        Questions& questions;
        PlanView& plan;
        Progress& progress;
        ExecReport& report;
        ActionPages& actionPages;
        Screen& screen;
        Pump& pump;
    };

    Session(Ports ports, std::string profileStore);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- state
    const ProgramState& state() const { return state_; }
    const SideScan& sideScan(Side side) const { return scans_[index(side)]; }
    const RefreshFlags& refreshFlags() const { return refresh_; }
    const cmdline::Flags& flags() const { return flags_; }
    const ResultLines& results() const { return results_; }
    const ExecutionCounts& executionCounts() const { return counts_; }
    // Failure lines written, scripts and logs that could not be written: a run exits 1 when its own added
    // any.
    int failureLines() const { return failureLines_; }
    const std::string& profileStore() const { return profileStore_; }
    void setProfileStore(std::string store) { profileStore_ = std::move(store); }
    // The file operations of scans, execution and removal; tests put a fault seam here.
    void setFileOps(platform::FileOps& ops) { ops_ = &ops; }
    // Every question is answered by the unattended rules and written to the failure log (the console, -q).
    void setUnattended(bool unattended) { unattended_ = unattended; }
    bool unattended() const { return unattended_; }

    // ---- scans and listings
    void scan(Side side);
    // Scans again, as its OK button would, each side whose directory text is not the root its inventory came
    // from (or whose last scan failed); false when such a scan failed, and no search may plan from it.
    bool rescanStaleSides();
    void exportListing(Side side, const std::string& file);
    void importListing(Side side, const std::string& file);

    // ---- searches; false when a stale side could not be scanned again and nothing was planned
    bool searchDirectories();
    bool searchFiles();
    bool searchBoth();

    // ---- execution, action pages, scripts and logs
    void executeList(int list);
    void executeAll();
    void showActionPages();
    void refreshActionPages();
    // Each list's script into the file its edit names; the success is told unless the command line asked.
    void exportScript(int list);
    void exportLog(const std::vector<std::string>& lines, const std::string& file);

    // ---- profiles; false (after telling why) when the store refused
    bool saveProfile();
    bool deleteProfile();
    bool loadProfile();

    // ---- runs
    void powerUp();
    // Parses the arguments as written and sets the controls they name, in order.
    void readCommandLine(const std::vector<std::string>& arguments);
    // The profile -p named when the store holds none of that name (the run could not do what was asked).
    std::optional<std::string> unknownProfile() const;
    // Selects the first stored profile in the order profiles are listed (profiles::listedBefore), as the
    // window's list just filled does.
    void selectFirstProfile();
    // The profile the last command-line run loaded, if it loaded one; and whether it was the first stored
    // one, loaded because no -p named another.
    const std::optional<std::string>& loadedProfile() const { return loadedProfile_; }
    bool loadedFirstStored() const { return loadedFirstStored_; }
    // The run the command line asked for; the exit status when the program must end afterwards (-q, or
    // `noDisplay`). An unknown profile runs nothing: it is told, and the status is then
    // cmdline::kUnusableStatus.
    std::optional<int> runCommandLine(bool noDisplay);

    // ---- the removal of the empty sub-directories below a directory the user types
    void removeEmptyDirectories();

    // ---- undo: the most recent run not yet undone is reversed from its journal, with lines like an
    // execution's. Every execution (a list, all three, the one-click and the command-line runs) keeps one.
    void undoLastRun();
    // What the last undo did, until the next command-line run: nothing when none was asked.
    const std::optional<UndoResult>& lastUndo() const { return lastUndo_; }
    const std::string& journalDirectory() const { return journalDir_; }
    void setJournalDirectory(std::string directory) { journalDir_ = std::move(directory); }
    // What the two-way comparison asks of the file system; tests stand in for a volume of two-second times.
    twoway::Options& twoWayOptions() { return twoWayOptions_; }

    // ---- leaving: the user quit while `interrupted` ran (the front end stopped it or let it end); once it
    // has ended and before the program does, the logs of an execution or undo the user asked for are saved:
    // a command-line run saves its own (-logok, -logbad), any other writes the result lines into the files
    // page [6] names, where its edits name one.
    void saveLogsOnLeaving(Work interrupted);

private:
    class Report;
    static std::size_t index(Side side) { return side == Side::R1 ? 0 : 1; }
    Questions& questions();
    void tell(const std::string& message);
    void logFailure(const std::string& line);
    void clearResults();
    bool scansUsable();
    bool scanBothSides();
    void saveLogs();
    void exportScripts();
    void search(SearchKind kind);
    void renameInsteadOfCopying();
    void runFileSearchWithCache();
    // False, after telling (or logging) the field, when a decision would write into a target directory whose
    // text is not an absolute path.
    bool targetsAbsolute(SearchKind kind, bool asFailureLine);
    bool rootsApart();
    void updateSameDirectory();
    // Runs the executors `run` calls with the run's journal; the caption then says how the run ended.
    void executeJournaled(int list, const std::function<void(platform::FileOps&, ExecReport&)>& run);
    bool heldJournals(platform::FileLock& lock);
    void showEnd(int failuresBefore);
    // The undo; true when it found a run to undo (the results were cleared for it).
    bool undoRun();
    bool stoppedBetweenSteps();
    bool planRunnable();
    // With the last synchronisation remembered: compares with it before the searches of `kind`; false, after
    // telling why, when the search must not run.
    bool prepareTwoWay(SearchKind kind);
    void refuseTwoWayPlan(const std::string& why);
    void checkTwoWayDeletions();
    // The searches' inventories: what the usual groups still decide on once the state refined the rest.
    Inventory& searched(Side side);
    const std::unordered_map<std::string, std::string>* joinedNames() const;
    // After a run that completed: what is the same on both sides now is remembered.
    void rememberTwoWay(const std::string& run);

    Ports ports_;
    std::string profileStore_;
    platform::FileOps* ops_;
    std::unique_ptr<Report> report_;
    UnattendedQuestions unattendedAnswers_;
    bool unattended_ = false;

    // What a side's last walk read, when it read its root: the other side scanned right after it with the
    // very same settings shares its entries instead of walking the same tree again.
    struct WalkedWith {
        std::string directory;
        std::string filter;
        Bounds bounds;
        bool subDirectories = true;
        bool operator==(const WalkedWith&) const = default;
    };
    // `mayShare`: the other side was scanned just before, in the same step.
    void scanSide(Side side, bool mayShare);
    bool shareOtherWalk(Side side, const WalkedWith& with);

    ProgramState state_;
    std::array<SideScan, 2> scans_;
    std::array<std::optional<WalkedWith>, 2> walked_;
    RefreshFlags refresh_;
    RenamePlanner renames_;      // turns the copy-and-delete pairs of each file search into renames
    bool planningBoth_ = false;  // "Lancer Recherche": the file search follows the directory search
    cmdline::Flags flags_;
    std::vector<cmdline::Setting> commandLineDirs_;
    std::optional<std::string> profileNamed_;  // what -p gave
    std::optional<std::string> loadedProfile_;
    bool loadedFirstStored_ = false;
    ResultLines results_;
    ExecutionCounts counts_;
    int failureLines_ = 0;
    bool stopped_ = false;      // the work under way was stopped by the user
    bool planStopped_ = false;  // the last search was stopped: its partial plan must not run
    std::string journalDir_ = fopa::journalDirectory();
    std::optional<UndoResult> lastUndo_;
    std::optional<twoway::Prepared> twoWay_;  // the comparison with the state of the last two-way search
    std::array<int, 2> twoWayDeletions_{};    // carried over by its directory and its file search
    std::string twoWayRefusal_;               // why its plan must not run
    twoway::Options twoWayOptions_ = twoway::defaultOptions();
    bool commandLineRunning_ = false;
    bool lastRunByCommandLine_ = false;  // the last execution or undo was a command-line run's
    // The lines the unattended answers wrote during the current run: execution's clearing keeps them.
    std::vector<std::string> answeredLines_;
    // The lines of a command-line undo, kept in the logs of the execution that follows it ("-undo -x"),
    // and how many answered lines they already hold.
    ResultLines undoLines_;
    std::size_t answeredInUndo_ = 0;
};

}  // namespace fopa
