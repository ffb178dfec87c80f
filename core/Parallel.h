// A small pool of worker threads for work items that share nothing, while the calling thread keeps the
// window alive: it alone reports progress and pumps events.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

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

// Items handed out one at a time to workers that each keep several under way (the lanes of a digest, say).
class Handout {
public:
    Handout(std::size_t count, const StopFlag& stop) : count_(count), stop_(stop) {}
    // The next item to begin; nullopt once every item is out or the stop is raised.
    std::optional<std::size_t> take() {
        if (stop_.raised()) return std::nullopt;
        const std::size_t i = next_++;
        return i < count_ ? std::optional<std::size_t>(i) : std::nullopt;
    }
    // An item taken earlier has ended.
    void ended() { ++ended_; }
    std::size_t endedCount() const { return ended_; }

private:
    const std::size_t count_;
    const StopFlag& stop_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> ended_{0};
};

// Runs work(handout) once on each of up to `workers` threads, which take the `count` items from the one
// handout; the calling thread reports progress(items ended) as parallelFor does. Once `stop` is raised no
// item is handed out: the workers end what they hold as they will.
void parallelHandout(std::size_t count, unsigned workers, const std::function<void(Handout&)>& work,
                     const std::function<void(std::size_t)>& progress, const StopFlag& stop);

}  // namespace fopa
