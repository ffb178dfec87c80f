// What the tests of execution and undo share: a run made as the window and the command line make it, and
// the tree as undo must give it back.
#pragma once

#include <string>

#include "engine/Journal.h"
#include "engine/TabAction.h"
#include "platform/TrashingFileOps.h"
#include "tests/engine/TabActionSupport.h"

namespace fopa::test {

// The whole tree with the modification time of each directory too: undo gives those back.
inline Tree treeWithTimesOf(const std::string& root) {
    return treeOf(root, {.directoryTimes = true});
}

// A run as the window and the command line make it: the trashing operations, the journal outermost.
struct SafeRun {
    SafeRun(platform::FileOps& inner, bool trash, const std::string& journalDir)
        : ops(inner, trash), journal(journalDir), report(recorded, journal, ops, trash) {}

    bool runAll(const ActionLists& lists, Pump& pump) { return fopa::runAll(lists, ops, report, pump); }
    bool runAll(const ActionLists& lists, Pump& pump, unsigned workers) {
        return fopa::runAll(lists, ops, report, pump, workers);
    }

    platform::TrashingFileOps ops;
    JournalWriter journal;
    RecordingReport recorded;
    JournalingReport report;
};

}  // namespace fopa::test
