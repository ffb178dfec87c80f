// Work done side by side on a few threads and reported in the order it was handed out, from the thread that
// hands it out: execution and undo run file operations this way. That thread keeps a window of the items
// under way, waits (pumping) while the next one would touch what a running one touches, and writes the
// lines of the finished items at the head of the window. Once an item has failed no new one starts; its
// failure is reported, and its question asked, only when nothing runs any more.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Ports.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fopa {

// A file as the directory entry it is: the identity of its directory and its name, so that two spellings of
// one directory (a link, a doubled separator) give one key.
struct EntryKey {
    platform::FileId dir;
    std::string name;  // the whole path when the directory could not be identified

    bool operator==(const EntryKey&) const = default;
};

struct EntryKeyHash {
    std::size_t operator()(const EntryKey& key) const;
};

// The keys of paths, each directory looked up once: a run touches many files in each.
class EntryKeys {
public:
    EntryKey of(const std::string& path);
    // After a directory was made or removed, what its path names is looked at afresh.
    void forget() { directories_.clear(); }

private:
    std::unordered_map<std::string, std::optional<platform::FileId>> directories_;
};

// The paths an item touches, for telling which may run side by side.
struct Touched {
    std::string src;
    std::string dst;  // "" for none
    std::vector<EntryKey> keys;
    bool alone = false;  // runs with nothing beside it
};

// Whether a path is the other or a directory above it.
bool sameOrAbove(std::string_view a, std::string_view b);

// Two items that touch one file, or a directory and a path below it, keep their order: they never run side by
// side.
bool touchBoth(const Touched& a, const Touched& b);

template <class Item>
class SideBySide {
public:
    struct Hooks {
        std::function<void(Item&)> perform;        // on a worker
        std::function<void(Item&)> finished;       // here, once a worker is done with it
        std::function<bool(const Item&)> failing;  // whether its lines hold a failure
        std::function<bool(const Item&, bool ask)>
            report;  // its lines, in hand-out order; false ends the run
    };

    SideBySide(Pump& pump, unsigned workers, std::size_t window, Hooks hooks)
        : pump_(pump), capacity_(window), hooks_(std::move(hooks)) {
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { work(); });
    }
    // Leaving early (a report that throws) drops what has not started; the running items finish.
    ~SideBySide() { stop(); }
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    // Reports what it can and waits until the window has room and no running item `clashes` with the
    // next one; false when a report ended the run.
    template <class Clashes>
    bool makeRoomFor(Clashes&& clashes) {
        for (;;) {
            collectFinished();
            if (!reportReady()) return false;
            if (!anyFailureFinished() && window_.size() < capacity_ && !clashesWithRunning(clashes))
                return true;
            // A full window waits for half of it: the workers then get a run of items at once rather than
            // waking this thread, and being woken, for every single one.
            waitFor(window_.size() >= capacity_ ? std::max<std::size_t>(capacity_ / 2, 1) : 1);
        }
    }

    void handOut(Item item) {
        window_.push_back(Slot{std::move(item), false});
        Slot* slot = &window_.back();
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(slot);
            ++running_;
        }
        ++inFlight_;
        work_.notify_one();
    }

    // Waits for every item handed out and reports them all; false when a report ended the run (the lines
    // of the items that ran are still written).
    bool drain() {
        while (!window_.empty()) {
            collectFinished();
            if (!reportReady()) return false;
            if (!window_.empty()) waitForOne();
        }
        return true;
    }

    // After a No or a stop: the items still running finish, and each gets its lines without a question.
    void finishWithoutAsking() {
        while (inFlight_ > 0)
            waitForOne();
        collectFinished();
        while (!window_.empty()) {
            hooks_.report(window_.front().item, false);
            window_.pop_front();
        }
    }

    // Starts nothing more and lets the workers go once their item is done.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        work_.notify_all();
        threads_.clear();  // joins
    }

private:
    struct Slot {
        Item item;
        bool finished;
    };

    template <class Clashes>
    bool clashesWithRunning(Clashes& clashes) const {
        for (const Slot& slot : window_)
            if (!slot.finished && clashes(slot.item)) return true;
        return false;
    }

    bool anyFailureFinished() const {
        for (const Slot& slot : window_)
            if (slot.finished && hooks_.failing(slot.item)) return true;
        return false;
    }

    // Writes the lines of the finished items at the head of the window; a failure waits for the items
    // under way. False when a report ended the run: the running ones then finish without a question.
    bool reportReady() {
        while (!window_.empty() && window_.front().finished) {
            if (hooks_.failing(window_.front().item) && inFlight_ > 0) return true;
            const bool goOn = hooks_.report(window_.front().item, true);
            window_.pop_front();
            if (!goOn) {
                finishWithoutAsking();
                return false;
            }
        }
        return true;
    }

    void collectFinished() {
        std::vector<Slot*> finished;
        {
            const std::lock_guard lock(mutex_);
            finished.swap(finished_);
        }
        for (Slot* slot : finished) {
            --inFlight_;
            slot->finished = true;
            if (hooks_.finished) hooks_.finished(slot->item);
        }
    }

    // Waits a little for a worker to finish an item, keeping the window alive meanwhile.
    void waitForOne() { waitFor(1); }

    // The same for `count` items, or for every one under way when fewer run.
    void waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        wanted_ = count;
        if (!enoughFinished())
            done_.wait_for(lock, std::chrono::milliseconds(10), [this] { return enoughFinished(); });
        wanted_ = 1;
        lock.unlock();
        pump_.pump();
        collectFinished();
    }

    // Under mutex_.
    bool enoughFinished() const { return finished_.size() >= wanted_ || running_ == 0; }

    void work() {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                slot = queue_.front();
                queue_.pop_front();
            }
            hooks_.perform(slot->item);
            bool wake = false;
            {
                const std::lock_guard lock(mutex_);
                finished_.push_back(slot);
                --running_;
                wake = enoughFinished();
            }
            if (wake) done_.notify_one();
        }
    }

    Pump& pump_;
    const std::size_t capacity_;
    const Hooks hooks_;
    std::deque<Slot> window_;  // handed out, in order, until reported
    unsigned inFlight_ = 0;    // handed out and not yet collected, as this thread sees it
    std::mutex mutex_;         // guards the five below
    std::deque<Slot*> queue_;
    std::vector<Slot*> finished_;
    unsigned running_ = 0;    // handed out and not finished, as the workers see it
    std::size_t wanted_ = 1;  // the finished items this thread waits for before it is woken
    bool closing_ = false;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<std::jthread> threads_;  // last: joined first, while the rest still stands
};

}  // namespace fopa
