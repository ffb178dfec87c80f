// Undo of a run: its journal is read back and each action it completed is reversed, newest first. Every
// reversal first checks that what the run left is still there as it left it (same size and modification
// time, the place to go back to still free, the trash entry still present); anything else is refused with a
// failure line that names it, and nothing is ever overwritten. Lines go through ExecReport like an
// execution's; a failure answered No, or a stop asked through the pump, ends the undo between two reversals,
// and the next undo takes it up where it ended.
#pragma once

#include <string>

#include "core/Ports.h"
#include "platform/FileSystem.h"

namespace fopa {

// Caption when the journal directory holds no run left to undo.
inline constexpr const char* kNothingToUndoCaption = "Aucune exécution à annuler";

struct UndoResult {
    bool found = false;    // there was a run to undo
    bool stopped = false;  // a failure answered No, or a stop: the run stays to be undone
    int undone = 0;        // actions reversed
    int failures = 0;      // failure lines written
    std::string journal;   // the journal undone
};

// Reverses the most recent run of `journalDir` not yet undone.
UndoResult undoLastRun(const std::string& journalDir, platform::FileOps& ops, ExecReport& report, Pump& pump);

}  // namespace fopa
