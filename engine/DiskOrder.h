// Reading many files beside the disks that hold them. On a rotating disk, readers that take files side by
// side make its head seek from one to the other; there the files whose data is not in memory are read by one
// reader, in the order of their inodes (on ext4 and its kin, near the order of their data on the disk),
// while the pool reads every other file as it would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/Parallel.h"
#include "platform/Devices.h"
#include "platform/FileSystem.h"

namespace fopa {

// A file whose data was found not in memory: its place in the reader's list, and its identity.
struct ColdFile {
    std::uint32_t item = 0;
    platform::FileId id;
};

// Whether devices rotate, each asked once for one search (a search meets few devices).
class DeviceRotations {
public:
    using Ask = std::function<platform::Rotation(std::uint64_t device)>;
    explicit DeviceRotations(Ask ask) : ask_(std::move(ask)) {}
    bool rotates(std::uint64_t device);

private:
    Ask ask_;
    std::vector<std::pair<std::uint64_t, bool>> known_;
};

// Where each cold file is read: on the pool when its device does not rotate, or is not known to, in the
// order the files came; else in its disk's queue, one per rotating device in the order the devices were
// first met, each in inode order.
struct DiskQueues {
    std::vector<std::uint32_t> pool;
    std::vector<std::vector<std::uint32_t>> disks;
};
DiskQueues queuesByDisk(const std::vector<ColdFile>& cold, DeviceRotations& rotations);

// What a disk's reader does for the items of its queue, in the queue's order, and what follows on the pool.
struct DiskWork {
    // Brings the item's data into memory, waiting for the device: the only reading the disk sees.
    std::function<void(std::uint32_t item)> fetch;
    // When given: tells the system of an item kAnnouncedAhead before its turn, for the disk to serve the
    // requests of neighbouring places in one sweep, and a device that serves many at once (a virtual disk,
    // an array) to stay busy.
    std::function<void(std::uint32_t item)> announce;
    // The item's own work, on any worker once fetched: its digest, say, from memory.
    std::function<void(std::uint32_t item)> work;
};
inline constexpr std::size_t kAnnouncedAhead = 32;
// Items a disk's reader fetches before the pool takes them: enough to keep the workers fed, few enough
// for the page cache to still hold them.
inline constexpr std::size_t kFetchedAhead = 64;

// For each queue of `disks`, one worker fetches its items in its order; `workers` others each run
// pooled(handout), which takes the `pooledCount` pooled items from the one handout (several under way on
// one worker, the lanes of a digest say), and then the work of the items fetched. Meanwhile the calling
// thread calls progress(items done: pooled ones ended, and worked of the queues). Once `stop` is raised no
// further item starts; the call returns when those under way have ended. An exception thrown by a function
// is thrown again here, once every worker has stopped.
void readBesideDisks(const std::vector<std::vector<std::uint32_t>>& disks, std::size_t pooledCount,
                     unsigned workers, const DiskWork& disk, const std::function<void(Handout&)>& pooled,
                     const std::function<void(std::size_t done)>& progress, const StopFlag& stop);

}  // namespace fopa
