// The duplicate search on rotating disks: files said not to be in memory are read by their disk's one
// reader in inode order, and the plan is the one the walk alone makes, line for line and entry for entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/TabMain.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/Pumps.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

using platform::Rotation;
using platform::Wait;

// R1 and R2 of 300 files, sizes around the opening block so that first blocks and digests both decide,
// contents equal, equal but for their end, or different from their start; a few R1 files vanish after
// each scan (unreadable).
struct Trees {
    TempTree tree;
    std::vector<std::pair<std::string, std::string>> vanishing;  // relative path, content

    Trees() {
        std::mt19937 random(20261231);
        const std::size_t sizes[] = {0, 100, 16384, 16385, 50000, 50000};
        for (int i = 0; i < 300; ++i) {
            const std::size_t size = sizes[random() % std::size(sizes)];
            std::string text(size, static_cast<char>('a' + random() % 2));
            if (size > 20000 && random() % 3 == 0) text.back() = 'z';
            // Names shared across directories, each path and name once.
            const std::string rel =
                "d" + std::to_string(i % 5) + "/s" + std::to_string(i / 35) + "/f" + std::to_string(i % 7);
            tree.file("r1/" + rel, text, 1'600'000'000);
            if (random() % 3 != 0) tree.file("r2/" + rel, text, 1'600'000'000);
            if (random() % 4 == 0) {
                if (size > 0 && random() % 2) text.front() = 'Z';
                tree.file("r2/x/" + rel, text, 1'600'000'000);
            }
            if (random() % 30 == 0) vanishing.emplace_back("r1/" + rel, text);
        }
    }

    // Fresh inventories (no digest kept from another search), the vanishing files gone from the disk.
    void scan(ProgramState& state) {
        for (const auto& [rel, content] : vanishing)
            tree.file(rel, content, 1'600'000'000);
        NoPump pump;
        walkSide(state, Side::R1, tree.path("r1"), "*.*", true, pump, platform::systemFileOps());
        walkSide(state, Side::R2, tree.path("r2"), "*.*", true, pump, platform::systemFileOps());
        for (const auto& [rel, content] : vanishing)
            std::filesystem::remove(tree.path(rel));
    }
};

struct Planned {
    std::vector<PlannedLine> lines;
    std::vector<Entry> entries;
};

// The ports of a search over the trees under the criteria `boxes`, R1 against itself when `oneTree`.
void prepare(Search& ports, Trees& trees, const std::vector<std::string>& boxes, bool oneTree) {
    ports.choices.texts["edDossier1"] = trees.tree.path("r1");
    ports.choices.texts["edDossier2"] = trees.tree.path(oneTree ? "r1" : "r2");
    ports.choices.boxes["cbR1R2id"] = oneTree;
    ports.criteria(boxes);
    ports.choices.items["rgDA"] = 1;
    ports.choices.items["rgDC"] = 1;
}

Planned search(Trees& trees, const std::vector<std::string>& boxes, bool oneTree,
               const std::function<void(FileSearchOptions&)>& set) {
    ProgramState state;
    trees.scan(state);
    Search ports;
    prepare(ports, trees, boxes, oneTree);
    set(ports.options);
    findDuplicates(state.r1, state.r2, ports.choices, ports.view, ports.progress, ports.pump, ports.lists,
                   ports.options);
    return {ports.view.lines, ports.entries()};
}

// Reads as the platform does, but says "not in memory" of the files `cold` picks until a disk's reader has
// fetched them; records the fetches with their inodes and how many ran at once, and the reads that waited.
struct ColdReads {
    std::function<bool(const std::string& path)> cold;
    std::mutex mutex;
    std::set<std::string> fetched;
    std::vector<std::uint64_t> inodes;  // of the fetches, in their order
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> hints{0};
    std::atomic<int> waited{0};
    std::atomic<int> askedMemory{0};  // reads that took only what memory holds

    bool inMemory(const std::string& path) {
        const std::lock_guard lock(mutex);
        return !cold(path) || fetched.contains(path);
    }

    void into(FileSearchOptions& options) {
        options.firstBytes = [this](const std::string& path, std::size_t limit, std::string& bytes,
                                    platform::FileVersion& opened, platform::FileVersion& ended, Wait wait) {
            ++(wait == Wait::ForDevice ? waited : askedMemory);
            if (wait == Wait::MemoryOnly && !inMemory(path)) {
                bytes.clear();
                const auto known = platform::fileVersion(path);
                if (!known) return platform::readFirstBytes(path, limit, bytes, opened, ended, wait);
                opened = *known;
                return platform::kErrNotInMemory;
            }
            return platform::readFirstBytes(path, limit, bytes, opened, ended, wait);
        };
        options.fetch = [this](const std::string& path, std::uint64_t length) {
            mostAtOnce = std::max(mostAtOnce.load(), ++running);
            platform::readIntoMemory(path, length);
            --running;
            const std::lock_guard lock(mutex);
            fetched.insert(path);
            inodes.push_back(platform::fileId(path) ? platform::fileId(path)->inode : 0);
        };
        options.willRead = [this](const std::string&, std::uint64_t) { ++hints; };
    }
};

const std::vector<std::vector<std::string>> kCriteria = {
    {"cbDblTaille", "cbDblMD5"},
    {"cbDblNom", "cbDblTaille", "cbDblMD5"},
    {"cbDblMD5"},
};

// Every file, half of them or none said not in memory, on a disk that rotates, is solid or not known: the
// plan of the walk alone, each time.
TEST(DiskOrder, PlansWhatTheWalkAlonePlansWhateverTheDisksAndTheMemory) {
    Trees trees;
    const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> colds = {
        {"all cold", [](const std::string&) { return true; }},
        {"half cold", [](const std::string& path) { return std::hash<std::string>{}(path) % 2 == 0; }},
        {"all in memory", [](const std::string&) { return false; }},
    };
    const std::vector<std::pair<std::string, std::function<Rotation(std::uint64_t)>>> disks = {
        {"rotating", [](std::uint64_t) { return Rotation::Rotating; }},
        {"solid", [](std::uint64_t) { return Rotation::Solid; }},
        {"not asked", nullptr},
    };
    for (const bool oneTree : {false, true}) {
        for (const auto& boxes : kCriteria) {
            const Planned expected =
                search(trees, boxes, oneTree, [](FileSearchOptions& options) { options.workers = 0; });
            EXPECT_FALSE(expected.entries.empty()) << ::testing::PrintToString(boxes) << oneTree;
            for (const auto& [coldName, cold] : colds) {
                for (const auto& [diskName, asked] : disks) {
                    const std::function<Rotation(std::uint64_t)>& rotation =
                        asked;  // a lambda takes no binding
                    SCOPED_TRACE(::testing::PrintToString(boxes) + (oneTree ? " within R1, " : ", ") +
                                 coldName + ", " + diskName);
                    ColdReads reads;
                    reads.cold = cold;
                    const Planned got = search(trees, boxes, oneTree, [&](FileSearchOptions& options) {
                        options.workers = 4;
                        options.rotation = rotation;
                        reads.into(options);
                    });
                    EXPECT_EQ(got.lines, expected.lines);
                    EXPECT_EQ(got.entries, expected.entries);
                }
            }
        }
    }
}

// On a rotating disk the files said not in memory are fetched one at a time, in inode order (their
// opening blocks, then the digests of those that need one), each announced before; nothing else waits.
TEST(DiskOrder, ColdFilesOfARotatingDiskAreFetchedOneAtATimeInInodeOrder) {
    Trees trees;
    ColdReads reads;
    reads.cold = [](const std::string&) { return true; };
    search(trees, kCriteria[0], false, [&](FileSearchOptions& options) {
        options.workers = 4;
        options.rotation = [](std::uint64_t) { return Rotation::Rotating; };
        reads.into(options);
    });
    ASSERT_GT(reads.inodes.size(), 300u);
    const auto firstBlocks = std::ranges::is_sorted_until(reads.inodes);
    EXPECT_GT(firstBlocks - reads.inodes.begin(), 300);
    EXPECT_TRUE(std::ranges::is_sorted(firstBlocks, reads.inodes.end())) << "digests out of inode order";
    EXPECT_LT(firstBlocks, reads.inodes.end()) << "no digest fetched";
    EXPECT_EQ(reads.mostAtOnce, 1);
    EXPECT_GT(reads.hints, 300);
    EXPECT_EQ(reads.waited, 0);
}

// Roots on a disk that is not known to rotate (this machine's virtio disk, say): every file read by the
// pool as it comes, the memory never asked first, even of files that are not in memory.
TEST(DiskOrder, RootsOnADiskNotKnownToRotateAreReadAsTheyCome) {
    Trees trees;
    const Planned expected =
        search(trees, kCriteria[0], false, [](FileSearchOptions& options) { options.workers = 0; });
    for (const Rotation said : {Rotation::Unknown, Rotation::Solid}) {
        SCOPED_TRACE(static_cast<int>(said));
        ColdReads reads;
        reads.cold = [](const std::string&) { return true; };
        const Planned got = search(trees, kCriteria[0], false, [&](FileSearchOptions& options) {
            options.workers = 4;
            options.rotation = [said](std::uint64_t) { return said; };
            reads.into(options);
        });
        EXPECT_EQ(got.lines, expected.lines);
        EXPECT_EQ(got.entries, expected.entries);
        EXPECT_EQ(reads.askedMemory, 0);
        EXPECT_TRUE(reads.inodes.empty()) << "a disk's reader fetched";
        EXPECT_GT(reads.waited, 300);
    }
}

// A stop asked while the disk's reader works ends the search with nothing planned, no file read after it
// but the one under way.
TEST(DiskOrder, AStopWhileADiskIsReadEndsTheSearch) {
    Trees trees;
    ProgramState state;
    trees.scan(state);
    Search ports;
    prepare(ports, trees, kCriteria[0], false);
    ports.options.workers = 2;
    ports.options.rotation = [](std::uint64_t) { return Rotation::Rotating; };
    ColdReads reads;
    reads.cold = [](const std::string&) { return true; };
    reads.into(ports.options);
    StoppingPump pump;
    std::atomic<bool> stopNow{false};
    std::atomic<bool> passedOn{false};
    pump.when = [&] { return stopNow.load(); };
    // The stop has reached the workers once the loop pumps again after asking for it.
    pump.onPump = [&](int) {
        if (pump.given) passedOn = true;
    };
    const auto fetching = ports.options.fetch;
    std::atomic<int> fetches{0};
    ports.options.fetch = [&](const std::string& path, std::uint64_t length) {
        if (++fetches == 3) {
            stopNow = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!passedOn && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        fetching(path, length);
    };
    findDuplicates(state.r1, state.r2, ports.choices, ports.view, ports.progress, pump, ports.lists,
                   ports.options);
    EXPECT_TRUE(pump.given);
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(ports.entries(), std::vector<Entry>{});
    EXPECT_EQ(ports.view.lines, std::vector<PlannedLine>{});
}

}  // namespace
}  // namespace fopa::test
