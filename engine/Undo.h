// Undo of a run: its journal is read back and each action it completed is reversed, newest first. Every
// reversal first checks that what the run left is still there as it left it (same size and modification
// time, the place to go back to still free, the trash entry still present); anything else is refused with a
// failure line that names it, and nothing is ever overwritten. Lines go through ExecReport like an
// execution's; a failure answered No, a stop asked through the pump, or a journal that cannot take the
// undo's marks ends the undo between two reversals, and the next undo takes it up where it ended.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/Ports.h"
#include "engine/Journal.h"
#include "platform/FileSystem.h"

namespace fopa {

// Caption when the journal directory holds no run left to undo.
inline constexpr const char* kNothingToUndoCaption = "Aucune exécution à annuler";

struct UndoResult {
    bool found = false;    // there was a run to undo
    bool stopped = false;  // a failure answered No, a stop, or a mark not written: the run stays to be undone
    int undone = 0;        // actions this undo reversed (not those an earlier one did and could not mark)
    int failures = 0;      // failure lines written, the journal's own aside (it is no reversal's)
    std::string journal;   // the journal undone
};

// Reverses the most recent run of `journalDir` not yet undone. With file operations that may run on several
// threads, reversals that touch different paths run side by side on up to `workers` threads (by default
// those of an execution), their lines written in order as one after the other would write them.
// The run undoLastRun undoes, read once: none, or the journal (or directory) refused and why.
struct RunToUndo {
    std::optional<JournalRun> run;
    std::string refused;
    platform::OsError why = platform::kOk;
    std::vector<RestoredFile> restoredSince;  // what the undos of the newer runs put back
};
RunToUndo findRunToUndo(const std::string& journalDir);
// Undoes what findRunToUndo found, as undoLastRun does.
UndoResult undoFound(RunToUndo found, platform::FileOps& ops, ExecReport& report, Pump& pump,
                     unsigned workers);

UndoResult undoLastRun(const std::string& journalDir, platform::FileOps& ops, ExecReport& report, Pump& pump,
                       unsigned workers);
UndoResult undoLastRun(const std::string& journalDir, platform::FileOps& ops, ExecReport& report, Pump& pump);

// After a failure answered No: the actions of `journal` (by number) that ran ahead of the failed entry are
// taken back, newest first, by the reversals of an undo, each with one line; they are marked undone, and
// the run stays to be undone for the rest. Failures are logged, not asked about: the run is ending.
UndoResult takeBackRanAhead(const std::string& journal, const std::vector<std::size_t>& actions,
                            platform::FileOps& ops, ExecReport& report, Pump& pump);

}  // namespace fopa
