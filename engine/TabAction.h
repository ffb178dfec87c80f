// Execution of the three action lists against the file system, and the lines of the action pages. Every
// operation is reported through ExecReport: its caption, then one success line or one failure line that
// carries the system's reason; the answer to a failure decides whether the run goes on. Execution only
// reads the lists, so a plan can be carried out again until the next search rebuilds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Func.h"
#include "core/Ports.h"
#include "platform/FileSystem.h"

namespace fopa {

// The caption of lbActionEnCours once an execution has ended.
inline constexpr std::string_view kFinishedCaption = "Fini :o)";

// The failure prompt's message around a failure line: "Une erreur est survenue :", the line, an empty line
// and the question with its three answers, each opened by a tab; CR LF line ends as the prompt's text has
// always had them (the window may turn them into its own).
std::string askContinueMessage(const std::string& line);

// The threads an execution of list 2 uses by default: a few, since the disks, not the cores, bound it.
unsigned defaultExecutionWorkers();

// List 1 holds ACT_MKDIR, list 2 ACT_COPY, ACT_DEL, ACT_MOVE and ACT_MOVE2, list 3 ACT_RMDIR. Entries of
// another kind are passed over by the executors, the action pages and the scripts alike.
bool belongsToList(int list, std::int32_t kind);

// Each executor asks the pump before each operation whether the user asked to stop: it then writes the stop
// line (ExecReport::addStopLine) and returns false, leaving the entries after it unattempted. Each entry is
// announced by ExecReport::starting just before it is attempted (the run's journal writes its intent), and
// each one carried out is reported by its success line, then ExecReport::completed (its record).

// While it lives, each root of an execution is opened once and kept: a root renamed or swapped for a link
// during the run is not followed. An execution of several lists keeps one for all of them.
class RunScope {
public:
    explicit RunScope(platform::FileOps& ops) : ops_(ops) { ops_.BeginRun(); }
    ~RunScope() { ops_.EndRun(); }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    platform::FileOps& ops_;
};

// Creates the directories of actList1 in list order. Returns go on: false once a failure was answered No.
bool runActList1(const ActionLists& lists, platform::FileOps& ops, ExecReport& report, Pump& pump);

// Copies, deletes and moves the files of actList2. The result bar gets the maximum copyTotalKB + 1 and
// follows the copies in kilobytes from the copy base, which each ACT_COPY (done or failed) moves up to
// where the bar stopped. Copies never cut a target: they are written beside it and then take its name. A
// move by copying (ACT_MOVE2, or an ACT_MOVE that meets another device) first checks that its source can
// be deleted, and deletes it only once the copy is on the disk under the target's name, so that a failure
// or a crash at any step leaves the file whole under a real name. Each path is acted on beneath the root it
// was planned under: a symbolic link met below it fails the entry with a line that names it. An entry
// whose target was written earlier in this run from another source fails (kErrTargetWritten).
//
// With file operations that may run on several threads, independent entries run side by side on up to
// `workers` threads: an entry waits for the running ones that touch its paths (or a directory above or
// below them), and bigger copies run alone. Lines, captions and the bar are written from the calling thread
// in list order, exactly as one after the other; after a failure no new entry starts, the running ones
// finish, and only then is the failure reported and its prompt asked. After a No or a stop nothing more is
// asked: the failures of the entries then under way are only logged. 1 runs every entry in turn.
bool runActList2(const ActionLists& lists, platform::FileOps& ops, ExecReport& report, Pump& pump,
                 unsigned workers);
bool runActList2(const ActionLists& lists, platform::FileOps& ops, ExecReport& report, Pump& pump);

// Removes the directories of actList3 in list order (deepest first).
bool runActList3(const ActionLists& lists, platform::FileOps& ops, ExecReport& report, Pump& pump);

// "Tout Executer": list 1, then list 2 unless list 1 was stopped, then list 3 unless list 2 was stopped.
// Returns false when a list was stopped. The window resets and fills the bar and clears the memos around it.
bool runAll(const ActionLists& lists, platform::FileOps& ops, ExecReport& report, Pump& pump,
            unsigned workers);
bool runAll(const ActionLists& lists, platform::FileOps& ops, ExecReport& report, Pump& pump);

// ---- The action pages ----

// The command line that stands for an entry on the page of its list ("MKDIR ", "COPY  ", "DEL   ",
// "MOVE  ", "RMDIR " and the paths); empty for an entry the page does not show.
std::string pageLine(int list, const act& entry);

// The count label of a list: the count its head carries, entries of other kinds included.
std::string countCaption(const act* list);

// The three action pages, numbered 1 to 3: count labels lbAct1..lbAct3 and memos Memo1..Memo3.
class ActionPages {
public:
    virtual ~ActionPages() = default;
    virtual void setCount(int page, const std::string& caption) = 0;
    virtual void addLine(int page, const std::string& line) = 0;
    virtual void clearLines(int page) = 0;
    // How many actions of each kind the page holds and the bytes its copies write (kindSummary).
    virtual void setSummary(int /*page*/, const std::string& /*text*/) {}
};

// "Copies : 2 (1,5 Ko) - Suppressions : 1 - Déplacements : 0" for list 2, "Créations : 3" for list 1,
// "Suppressions : 2" for list 3: the entries of the list's own kinds.
std::string kindSummary(int list, const act* head);

// The refresh flags of the pages: raised by a search that rebuilt the lists (which empties the memos
// concerned), lowered when the pages are filled.
struct RefreshFlags {
    bool dirActions = false;   // pages 1 and 3
    bool fileActions = false;  // page 2
};

// Showing the action page: fills the pages whose flag is raised (1, then 2, then 3), pumping after each
// entry, then lowers both flags. The pages are filled only here, so switching pages costs nothing.
void showActionPages(RefreshFlags& flags, const ActionLists& lists, ActionPages& pages, Pump& pump);

// "Mettre A Jour": empties the three memos and fills them again.
void refreshActionPages(RefreshFlags& flags, const ActionLists& lists, ActionPages& pages, Pump& pump);

}  // namespace fopa
