// A small pool of worker threads for work items that share nothing, while the calling thread keeps the
// window alive: it alone reports progress and pumps events.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace fopa {

// A stop passed to the workers of a parallel loop. Only the thread that drives the loop asks the window (the
// pump is not thread-safe) and raises it; the workers read it between items, and within a long one.
class StopFlag {
public:
    void raise() { raised_.store(true, std::memory_order_relaxed); }
    bool raised() const { return raised_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> raised_{false};
};

// The workers offered for reading and digesting files: one per processor this process may use, at most 16
// (more only queue on the same disks).
unsigned defaultWorkers();

// Runs work(i) for every i in [0, count) on up to `workers` threads (the calling thread does none of it).
// Meanwhile, about every 10 ms and once at the end, the calling thread calls progress(items done). An
// exception thrown by a work item is thrown again here, after every worker has stopped.
void parallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& progress);
// The same, but once `stop` is raised (by `progress`, say) no further item starts: the items under way end
// as they will, and the call returns when they have.
void parallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& progress, const StopFlag& stop);

}  // namespace fopa
