/*
 * Runs indexed work on temporary threads that claim items from a shared atomic counter, so a slow
 * item holds up only its own thread. The caller alternates between a timed wait and its progress
 * callback until the count of running workers reaches zero, then joins them and rethrows the first
 * failure. The handout variant reuses this loop, with one item per worker call.
 */
#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace fopa {

unsigned defaultWorkers() {
    return std::clamp(platform::usableProcessors(), 1u, 16u);
}

void parallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& progress) {
    const StopFlag never;
    parallelFor(count, workers, work, progress, never);
}

void parallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& progress, const StopFlag& stop) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    // Never more threads than items: 3 items with 8 workers start 3, and 0 items start none,
    // leaving just the final progress call.
    unsigned running = static_cast<unsigned>(std::clamp<std::size_t>(count, 0, std::max(workers, 1u)));

    const auto worker = [&] {
        try {
            // The counter moves only after both checks pass, and an item that throws is not
            // counted as done.
            for (std::size_t i; !failed && !stop.raised() && (i = next++) < count; ++done)
                work(i);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
        const std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_one();
    };
    // Declared after the state the workers reference, so an exception here or in progress joins
    // them before that state is destroyed.
    std::vector<std::jthread> threads;
    threads.reserve(running);
    for (unsigned t = running; t > 0; --t)
        threads.emplace_back(worker);

    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return running == 0; })) {
        // Released during the callback, or finishing workers would block on it.
        lock.unlock();
        progress(done);
        lock.lock();
    }
    lock.unlock();
    threads.clear();
    progress(done);
    if (failure) std::rethrow_exception(failure);
}

void parallelHandout(std::size_t count, unsigned workers, const std::function<void(Handout&)>& work,
                     const std::function<void(std::size_t)>& progress, const StopFlag& stop) {
    Handout handout(count, stop);
    const std::size_t threads = std::min<std::size_t>(count, std::max(workers, 1u));
    const StopFlag never;  // every worker starts: the handout itself answers the stop
    // The inner count is of finished worker calls, so it is ignored in favour of the handout's
    // own.
    parallelFor(
        threads, workers, [&](std::size_t) { work(handout); },
        [&](std::size_t) { progress(handout.endedCount()); }, never);
}

}  // namespace fopa
