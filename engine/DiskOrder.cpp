#include "engine/DiskOrder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace fopa {

bool DeviceRotations::rotates(std::uint64_t device) {
    for (const auto& [known, rotating] : known_)
        if (known == device) return rotating;
    const bool rotating = ask_ && ask_(device) == platform::Rotation::Rotating;
    known_.emplace_back(device, rotating);
    return rotating;
}

DiskQueues queuesByDisk(const std::vector<ColdFile>& cold, DeviceRotations& rotations) {
    DiskQueues queues;
    std::vector<std::uint64_t> devices;  // of the queues, in their order
    std::vector<std::vector<ColdFile>> byDisk;
    for (const ColdFile& file : cold) {
        if (!rotations.rotates(file.id.device)) {
            queues.pool.push_back(file.item);
            continue;
        }
        const auto disk =
            static_cast<std::size_t>(std::ranges::find(devices, file.id.device) - devices.begin());
        if (disk == devices.size()) {
            devices.push_back(file.id.device);
            byDisk.emplace_back();
        }
        byDisk[disk].push_back(file);
    }
    for (std::vector<ColdFile>& disk : byDisk) {
        // Two names of one inode stay in the order they came.
        std::ranges::stable_sort(disk, {}, [](const ColdFile& file) { return file.id.inode; });
        std::vector<std::uint32_t>& queue = queues.disks.emplace_back();
        queue.reserve(disk.size());
        for (const ColdFile& file : disk)
            queue.push_back(file.item);
    }
    return queues;
}

namespace {

// The items the disks' readers have fetched, handed to the workers; it holds the readers back when the
// workers fall behind, and wakes everybody at the end (a stop, a failure, the readers done).
class Fetched {
public:
    Fetched(std::size_t readers, const StopFlag& stop) : readers_(readers), stop_(stop) {}

    // On a reader: false when it must stop.
    bool roomForOne() {
        std::unique_lock lock(mutex_);
        while (items_.size() >= kFetchedAhead && !over())
            room_.wait_for(lock, kPatience);
        return !over();
    }
    void add(std::uint32_t item) {
        {
            const std::lock_guard lock(mutex_);
            items_.push_back(item);
        }
        fetched_.notify_one();
    }
    void readerDone() {
        {
            const std::lock_guard lock(mutex_);
            --readers_;
        }
        fetched_.notify_all();
    }
    // On a worker: the next item fetched; nothing when every reader is done and none is left, or on a stop.
    std::optional<std::uint32_t> take() {
        std::unique_lock lock(mutex_);
        while (items_.empty() && readers_ > 0 && !over())
            fetched_.wait_for(lock, kPatience);
        if (items_.empty() || over()) return std::nullopt;
        const std::uint32_t item = items_.front();
        items_.pop_front();
        const bool wasFull = items_.size() + 1 >= kFetchedAhead;
        lock.unlock();
        if (wasFull) room_.notify_all();
        return item;
    }
    void abandon() {
        {
            const std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        fetched_.notify_all();
        room_.notify_all();
    }

private:
    // A stop is raised without a word to this queue: waits look again now and then.
    static constexpr std::chrono::milliseconds kPatience{10};
    bool over() const { return abandoned_ || stop_.raised(); }

    std::mutex mutex_;
    std::condition_variable fetched_;  // an item to take, or no reader left
    std::condition_variable room_;     // room for a reader's next item
    std::deque<std::uint32_t> items_;
    std::size_t readers_;
    bool abandoned_ = false;
    const StopFlag& stop_;
};

void fetchQueue(const std::vector<std::uint32_t>& queue, const DiskWork& disk, Fetched& fetched) {
    for (std::size_t k = 0; k < queue.size() && fetched.roomForOne(); ++k) {
        if (disk.announce) {
            // The first ones at the start, then one more for each fetched.
            for (std::size_t a = k ? k + kAnnouncedAhead : 1; a <= k + kAnnouncedAhead && a < queue.size();
                 ++a)
                disk.announce(queue[a]);
        }
        disk.fetch(queue[k]);
        fetched.add(queue[k]);
    }
}

}  // namespace

void readBesideDisks(const std::vector<std::vector<std::uint32_t>>& disks, std::size_t pooledCount,
                     unsigned workers, const DiskWork& disk, const std::function<void(Handout&)>& pooled,
                     const std::function<void(std::size_t done)>& progress, const StopFlag& stop) {
    Fetched fetched(disks.size(), stop);
    Handout handout(pooledCount, stop);
    std::atomic<std::size_t> worked{0};
    // One thread for each reader, the first ones, and each of the others serving the pool until its items
    // are out, then the items fetched. Every thread starts: the handout and the queue answer the stop.
    const std::size_t threads = disks.size() + std::max(workers, 1u);
    const StopFlag never;
    parallelFor(
        threads, static_cast<unsigned>(threads),
        [&](std::size_t i) {
            try {
                if (i < disks.size()) {
                    fetchQueue(disks[i], disk, fetched);
                    fetched.readerDone();
                    return;
                }
                pooled(handout);
                while (const auto item = fetched.take()) {
                    disk.work(*item);
                    ++worked;
                }
            } catch (...) {
                fetched.abandon();  // no worker waits for a reader that is gone, nor a reader for workers
                throw;
            }
        },
        [&](std::size_t) { progress(handout.endedCount() + worked); }, never);
}

}  // namespace fopa
