// Renames in place of copies: a finished plan that copies a file to a new path and deletes the very same
// file (same content, same metadata) at an old path on the same side and volume renames it instead. The
// result is the one the copy and the deletion would have left, and no byte is copied. A new directory whose
// every file is such a rename out of one old directory, with nothing else in either, is one rename of the
// directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"

namespace fopa {

// The code and verb of a rename's line in the file view.
inline constexpr const char* kRenameFileCode = "[RN.01]";
inline constexpr const char* kRenameDirCode = "[RN.02]";
inline constexpr const char* kRenameVerb = "Renommer  ";  // padded to the width of "Supprimer "

struct RenameCount {
    std::int64_t files = 0;              // file renames left in list 2
    std::int64_t directories = 0;        // directory renames, each in place of a whole subtree
    bool directoryListsChanged = false;  // lists 1 or 3 differ from what they held before
    bool fileListChanged = false;        // rewriteAgain: list 2 differs from what it held before
};

// A step of the plan as its lists hold it.
struct PlannedStep {
    std::int32_t kind = ACT_MKDIR;
    std::string src;
    std::string dst;
    std::int64_t size = 0;
    std::uint32_t srcRoot = kNoRoot;
    std::uint32_t dstRoot = kNoRoot;
    std::optional<act::Twin> twin;  // a deletion's file as the search read it
};

// Rewrites plans after the searches. Lists 1 and 3 come from the directory search and lose the creations and
// removals a directory rename stands for; a later file search must start again from them as that search
// left them, so the planner keeps them.
class RenamePlanner {
public:
    // The directory search has just rebuilt lists 1 and 3: they are the plan later rewrites start from.
    void directoriesPlanned(const ActionLists& lists);

    // Turns the copy-and-delete pairs of list 2 into renames (lists 1 and 3 as the directory search left
    // them), writes one line per rename into the file view and recounts copyTotalKB. Stopped (the pump),
    // it leaves the plan as the searches made it.
    RenameCount rewrite(ActionLists& lists, PlanView& view, Pump& pump);

    // After a directory search alone: when list 2 holds the renames of the last rewrite, it goes back to what
    // the file search had planned and is rewritten against the new lists 1 and 3 (a directory rename may no
    // longer hold, or hold now). Lines are written only when list 2 comes out otherwise than it was.
    RenameCount rewriteAgain(ActionLists& lists, PlanView& view, Pump& pump);

private:
    std::vector<PlannedStep> made_;       // list 1 from its head
    std::vector<PlannedStep> removed_;    // list 3 from its head
    std::vector<std::string> left_;       // lists 1 and 3 as the last rewrite left them
    std::vector<PlannedStep> files_;      // list 2 as the file search planned it, before the last rewrite
    std::vector<std::string> filesLeft_;  // list 2 as the last rewrite left it
    bool renamed_ = false;                // the last rewrite turned pairs into renames
};

}  // namespace fopa
