// The rule of the one busy state, free of any front end: which operations run (nested: the one-click run
// scans, searches and executes inside itself), which of them may start now, and which can be stopped. The
// window holds and gives back its controls by it; the Work table says what conflicts with what.
#pragma once

#include <optional>
#include <vector>

#include "engine/Work.h"

namespace fopa {

// Whether `work`'s loops ask for a stop between their items.
bool canStop(Work work);

class RunningWork {
public:
    // Always succeeds: an operation may run others inside it.
    void begin(Work work);
    // Ends the innermost running `work`; one that is not running is ignored.
    void end(Work work);

    // True when nothing running conflicts with `work`.
    bool mayStart(Work work) const;
    // True while an operation that can be stopped runs, on its own or inside another.
    bool stoppable() const;
    // The outermost operation under way that can be stopped (the one-click run rather than its scan).
    std::optional<Work> stoppableWork() const;
    bool idle() const { return running_.empty(); }
    bool running(Work work) const;

private:
    std::vector<Work> running_;  // one entry per begin, nested operations included
};

}  // namespace fopa
