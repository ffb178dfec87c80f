// Which reader takes each file whose data is not in memory: the pool, or its rotating disk's one reader in
// inode order; and the loop that runs each disk's queue beside the pool.
#include "engine/DiskOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fopa {
namespace {

using platform::Rotation;

struct Case {
    std::string what;
    std::vector<ColdFile> cold;  // item, {device, inode}
    std::map<std::uint64_t, Rotation> devices;
    std::vector<std::uint32_t> pool;
    std::vector<std::vector<std::uint32_t>> disks;
};

TEST(DiskQueues, PoolForWhatDoesNotRotateAndOneQueueInInodeOrderForEachRotatingDisk) {
    const std::vector<Case> cases = {
        {"nothing cold", {}, {{1, Rotation::Rotating}}, {}, {}},
        {"one rotating disk",
         {{0, {1, 30}}, {1, {1, 10}}, {2, {1, 20}}},
         {{1, Rotation::Rotating}},
         {},
         {{1, 2, 0}}},
        {"solid and not known: the pool, in the order the files came",
         {{0, {2, 30}}, {1, {3, 10}}, {2, {2, 20}}},
         {{2, Rotation::Solid}, {3, Rotation::Unknown}},
         {0, 1, 2},
         {}},
        {"two disks in the order first met, a solid one between",
         {{0, {7, 5}}, {1, {2, 9}}, {2, {4, 3}}, {3, {7, 1}}, {4, {4, 8}}, {5, {2, 1}}},
         {{7, Rotation::Rotating}, {2, Rotation::Solid}, {4, Rotation::Rotating}},
         {1, 5},
         {{3, 0}, {2, 4}}},
        {"two names of one inode keep their order",
         {{4, {1, 6}}, {2, {1, 6}}, {3, {1, 2}}},
         {{1, Rotation::Rotating}},
         {},
         {{3, 4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::uint64_t, int> asked;
        DeviceRotations rotations([&](std::uint64_t device) {
            ++asked[device];
            return c.devices.at(device);
        });
        const DiskQueues queues = queuesByDisk(c.cold, rotations);
        EXPECT_EQ(queues.pool, c.pool);
        EXPECT_EQ(queues.disks, c.disks);
        for (const auto& [device, times] : asked)
            EXPECT_EQ(times, 1) << "device " << device << " asked again";
        // Asked again in the same search: the answers kept.
        queuesByDisk(c.cold, rotations);
        for (const auto& [device, times] : asked)
            EXPECT_EQ(times, 1) << "device " << device << " asked again";
    }
}

TEST(DiskQueues, NoQuestionMeansNoDiskRotates) {
    DeviceRotations rotations(nullptr);
    const DiskQueues queues = queuesByDisk({{0, {1, 2}}, {1, {1, 1}}}, rotations);
    EXPECT_EQ(queues.pool, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(queues.disks.empty());
}

// Three disks (one of them with a queue longer than what is announced ahead) and 40 pooled items on two
// workers: each queue is fetched in its order, never two of its items at once, on one thread; each of its
// items but the first is announced once, before its turn, and no further ahead than kAnnouncedAhead; each
// fetched item is worked once, after its fetch; every pooled item runs once; the last report counts all.
TEST(ReadBesideDisks, EachQueueIsFetchedInItsOrderOnItsOwnAndWorkedByThePool) {
    std::vector<std::vector<std::uint32_t>> disks = {{5, 1, 9}, {2, 8}, {}};
    for (std::uint32_t item = 100; item < 100 + 2 * kAnnouncedAhead; ++item)
        disks[2].push_back(item);
    std::mutex mutex;
    std::map<std::uint32_t, std::thread::id> threadOf;
    std::vector<std::pair<char, std::uint32_t>> events;  // 'a'nnounced, 'f'etched or 'w'orked, in order
    std::multiset<std::size_t> pooled;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::size_t lastReport = 0;
    const auto note = [&](char what, std::uint32_t item) {
        const std::lock_guard lock(mutex);
        events.emplace_back(what, item);
    };
    const DiskWork disk{[&](std::uint32_t item) {
                            mostAtOnce = std::max(mostAtOnce.load(), ++running);
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            {
                                const std::lock_guard lock(mutex);
                                threadOf[item] = std::this_thread::get_id();
                            }
                            note('f', item);
                            --running;
                        },
                        [&](std::uint32_t item) { note('a', item); },
                        [&](std::uint32_t item) { note('w', item); }};
    const StopFlag never;
    readBesideDisks(
        disks, 40, 2, disk,
        [&](Handout& handout) {
            while (const auto i = handout.take()) {
                {
                    const std::lock_guard lock(mutex);
                    pooled.insert(*i);
                }
                handout.ended();
            }
        },
        [&](std::size_t done) { lastReport = done; }, never);
    EXPECT_EQ(lastReport, 3 + 2 + 2 * kAnnouncedAhead + 40);
    EXPECT_EQ(std::set<std::size_t>(pooled.begin(), pooled.end()).size(), 40u);
    EXPECT_EQ(pooled.size(), 40u);
    EXPECT_GT(mostAtOnce, 1) << "the disks were fetched one after the other";
    for (const std::vector<std::uint32_t>& queue : disks) {
        SCOPED_TRACE(queue.front());
        const auto mine = [&](std::uint32_t item) {
            return std::find(queue.begin(), queue.end(), item) != queue.end();
        };
        std::vector<std::uint32_t> fetched, announced, worked;
        for (const auto& [what, item] : events) {
            if (!mine(item)) continue;
            if (what == 'a') {
                EXPECT_EQ(std::count(fetched.begin(), fetched.end(), item), 0)
                    << item << " announced after its turn";
                EXPECT_LE(announced.size(), fetched.size() + kAnnouncedAhead)
                    << item << " announced too early";
                announced.push_back(item);
            } else if (what == 'f') {
                fetched.push_back(item);
            } else {
                EXPECT_EQ(std::count(fetched.begin(), fetched.end(), item), 1)
                    << item << " worked before its fetch";
                worked.push_back(item);
            }
        }
        EXPECT_EQ(fetched, queue);
        EXPECT_EQ(announced, std::vector<std::uint32_t>(queue.begin() + 1, queue.end()));
        std::ranges::sort(worked);
        std::vector<std::uint32_t> sorted = queue;
        std::ranges::sort(sorted);
        EXPECT_EQ(worked, sorted);
        for (const std::uint32_t item : queue)
            EXPECT_EQ(threadOf[item], threadOf[queue.front()]);
    }
}

// A stop raised while a queue is fetched: the fetch under way ends, no other of the queue starts.
TEST(ReadBesideDisks, AStopEndsAQueueBetweenTwoItems) {
    StopFlag stop;
    std::vector<std::uint32_t> fetched;
    const DiskWork disk{[&](std::uint32_t item) {
                            fetched.push_back(item);
                            if (item == 2) stop.raise();
                        },
                        nullptr, [](std::uint32_t) {}};
    readBesideDisks(
        {{1, 2, 3, 4}}, 3, 1, disk, [](Handout&) {}, [](std::size_t) {}, stop);
    EXPECT_EQ(fetched, (std::vector<std::uint32_t>{1, 2}));
}

// A failure of a work ends the loop and reaches the caller, the queue's reader waiting for nobody.
TEST(ReadBesideDisks, AFailureOfAWorkReachesTheCaller) {
    std::vector<std::uint32_t> queue(3 * kFetchedAhead);
    for (std::uint32_t i = 0; i < queue.size(); ++i)
        queue[i] = i;
    const DiskWork disk{[](std::uint32_t) {}, nullptr,
                        [](std::uint32_t) { throw std::runtime_error("worn"); }};
    const StopFlag never;
    EXPECT_THROW(readBesideDisks(
                     {queue}, 0, 2, disk, [](Handout&) {}, [](std::size_t) {}, never),
                 std::runtime_error);
}

}  // namespace
}  // namespace fopa
