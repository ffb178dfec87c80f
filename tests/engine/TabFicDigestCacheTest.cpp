// Duplicate searches through the digest cache: a search of unchanged trees reads no content, a file that may
// have changed is read again whatever kept the same, and the plan is always the one of a search without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/DigestCache.h"
#include "core/md5.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/Scoped.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using namespace fopa::test;

namespace {

constexpr std::chrono::nanoseconds kNoWait{0};
constexpr std::time_t kStamp = 1'600'000'000;

// R1 holds a, b, big and wide; R2 copies of the first three, c, as long as a but of other bytes, and wide2,
// as long as wide but with another opening block. Files above the opening block that is compared before
// digests (big, and the two wide ones, told apart by their blocks alone) and below it (the others).
void makeTrees(TempTree& tree) {
    const std::string big(100000, 'b');
    tree.file("r1/wide", std::string(120000, 'w'), kStamp);
    tree.file("r2/y/wide2", std::string(120000, 'v'), kStamp);
    tree.file("r1/a", "alpha", kStamp);
    tree.file("r1/b", "bravo", kStamp);
    tree.file("r1/big", big, kStamp);
    tree.file("r2/x/a", "alpha", kStamp);
    tree.file("r2/x/b", "bravo", kStamp);
    tree.file("r2/x/big", big, kStamp);
    tree.file("r2/y/c", "gamma", kStamp);
}

struct Result {
    std::vector<PlannedLine> lines;
    std::vector<Entry> entries;
    std::set<std::string> read;  // the files whose content the search read
};

// A duplicate search by size and digest, R1 against R2 (rescanned, as a new session would), counting the
// reads of content.
Result searchOnce(const TempTree& tree, DigestCache* cache, unsigned workers) {
    Search search;
    search.scan(tree.path("r1"), tree.path("r2"));
    search.criteria({"cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 1;
    search.options.workers = workers;
    search.options.cache = cache;
    std::mutex mutex;
    Result result;
    const auto note = [&](const std::string& path) {
        const std::lock_guard lock(mutex);
        result.read.insert(path.substr(tree.root().size()));
    };
    search.options.digest = [&](const std::string& path) {
        note(path);
        return md5::fileDigest(path);
    };
    search.options.firstBytes = [&](const std::string& path, std::size_t limit, std::string& bytes,
                                    platform::FileVersion& opened, platform::FileVersion& ended,
                                    platform::Wait wait) {
        note(path);
        return platform::readFirstBytes(path, limit, bytes, opened, ended, wait);
    };
    search.duplicates();
    result.lines = search.view.lines;
    result.entries = search.entries();
    return result;
}

void rewriteKeepingSizeAndTime(const std::string& path, const std::string& text) {
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Change {
    const char* what;
    std::function<void(TempTree&)> make;
    std::set<std::string> reread;  // at least these are read again
};

const std::vector<Change>& changes() {
    static const std::vector<Change> kChanges = {
        {"nothing", [](TempTree&) {}, {}},
        {"content rewritten with the same size and time",
         [](TempTree& t) { rewriteKeepingSizeAndTime(t.path("r2/x/a"), "alphx"); },
         {"/r2/x/a"}},
        {"a big file rewritten at its end with the same size and time",
         [](TempTree& t) { rewriteKeepingSizeAndTime(t.path("r2/x/big"), std::string(99999, 'b') + "c"); },
         {"/r2/x/big"}},
        {"touched",
         [](TempTree& t) {
             std::filesystem::last_write_time(t.path("r1/b"), std::filesystem::file_time_type::clock::now());
         },
         {"/r1/b"}},
        {"renamed", [](TempTree& t) { std::filesystem::rename(t.path("r2/x/b"), t.path("r2/x/b2")); }, {}},
        {"replaced by another file, perhaps under the same inode number",
         [](TempTree& t) {
             std::filesystem::remove(t.path("r2/x/a"));
             t.file("r2/x/a", "alphy", kStamp);
         },
         {"/r2/x/a"}},
        {"the cache damaged",
         [](TempTree& t) {
             std::fstream file(t.path("cache/digests"), std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(30);
             file.put('\x7f');
         },
         {"/r1/a", "/r1/b", "/r2/x/a", "/r2/x/b"}},
        {"the cache open to other users",
         [](TempTree& t) { ASSERT_EQ(chmod(t.path("cache/digests").c_str(), 0666), 0); },
         {"/r1/a", "/r1/b", "/r2/x/a", "/r2/x/b"}},
    };
    return kChanges;
}

TEST(DigestCacheSearch, ReadsAgainWhatMayHaveChangedAndPlansAsWithoutIt) {
    for (const unsigned workers : {0u, 3u}) {
        for (const Change& change : changes()) {
            SCOPED_TRACE(std::string(change.what) + ", workers " + std::to_string(workers));
            TempTree tree;
            makeTrees(tree);
            const std::string path = tree.path("cache/digests");
            {
                DigestCache cache(path, DigestCache::kMaxEntries, kNoWait);
                const Result first = searchOnce(tree, &cache, workers);
                EXPECT_FALSE(first.read.empty());
                ASSERT_EQ(cache.save(), platform::kOk);
            }
            change.make(tree);
            DigestCache cache(path, DigestCache::kMaxEntries, kNoWait);
            const Result second = searchOnce(tree, &cache, workers);
            const Result uncached = searchOnce(tree, nullptr, workers);
            EXPECT_EQ(second.lines, uncached.lines);
            EXPECT_EQ(second.entries, uncached.entries);
            for (const std::string& file : change.reread)
                EXPECT_TRUE(second.read.contains(file)) << file;
            if (std::string_view(change.what) == "nothing") {
                EXPECT_TRUE(second.read.empty()) << *second.read.begin();
            }
            // Whatever was found in the file, the next save leaves a whole cache of ours.
            ASSERT_EQ(cache.save(), platform::kOk);
            EXPECT_EQ(DigestCache(path).ignoredBecause(), platform::kOk);
        }
    }
}

// Pinned to one processor, a search sizes its pool to it and plans as the walk alone does.
TEST(DigestCacheSearch, OneUsableProcessorPlansTheSame) {
    TempTree tree;
    makeTrees(tree);
    ScopedOneProcessor one;
    ASSERT_TRUE(one.pinned());
    const unsigned pinned = FileSearchOptions{}.workers;
    const Result got = searchOnce(tree, nullptr, pinned);
    one.restore();
    EXPECT_EQ(pinned, 1u);
    const Result walked = searchOnce(tree, nullptr, 0);
    EXPECT_EQ(got.lines, walked.lines);
    EXPECT_EQ(got.entries, walked.entries);
}

}  // namespace
