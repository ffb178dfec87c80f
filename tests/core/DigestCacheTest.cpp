// The digest cache on its own: its file is trusted only whole and ours, it keeps only settled files, stays
// within its bound, and two processes saving one after the other lose nothing of each other's.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core/DigestCache.h"
#include "core/Parallel.h"
#include "platform/Platform.h"
#include "platform/PrivateFiles.h"
#include "tests/support/Scoped.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using fopa::test::ScopedOneProcessor;
using fopa::test::TempTree;

namespace {

constexpr std::chrono::nanoseconds kNoWait{0};

platform::FileVersion version(std::uint64_t inode, std::int64_t changed = 1) {
    return {{7, inode}, 10, 1, changed};
}

md5::Digest digestOf(const std::string& text) {
    return md5::digestOf(text);
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DigestCache, KeepsDigestsFromOneProcessToTheNext) {
    TempTree tree;
    const std::string path = tree.path("cache/digests");
    {
        DigestCache cache(path, DigestCache::kMaxEntries, kNoWait);
        cache.add(version(1), version(1), digestOf("one"));
        cache.add(version(2), version(2), digestOf("two"));
        ASSERT_EQ(cache.save(), platform::kOk);
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const DigestCache again(path);
    EXPECT_EQ(again.ignoredBecause(), platform::kOk);
    EXPECT_EQ(again.find(version(1)), digestOf("one"));
    EXPECT_EQ(again.find(version(2)), digestOf("two"));
    EXPECT_EQ(again.find(version(2, 2)), std::nullopt);  // same file, another change time
    EXPECT_EQ(again.find(version(3)), std::nullopt);
}

TEST(DigestCache, KeepsNothingOfAFileThatChangedWhileReadOrJustBefore) {
    DigestCache cache("", DigestCache::kMaxEntries, kNoWait);
    cache.add(version(1, 1), version(1, 2), digestOf("x"));
    EXPECT_EQ(cache.find(version(1, 1)), std::nullopt);
    EXPECT_EQ(cache.find(version(1, 2)), std::nullopt);
    // Changed a moment ago: a write within the same tick of the file system's clock would not show.
    DigestCache settling("");
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    settling.add(version(1, now), version(1, now), digestOf("x"));
    EXPECT_EQ(settling.find(version(1, now)), std::nullopt);
}

// Every way a file may fail to be a cache of ours: each is ignored (nothing found in it) and replaced whole
// by the next save.
TEST(DigestCache, AnythingButAWholeFileOfOursIsIgnoredAndRebuilt) {
    const std::string good =
        encodeDigestCache({{7, 1, 10, 1, 1, digestOf("one")}, {7, 2, 10, 1, 1, digestOf("two")}});
    std::string flipped = good;
    flipped[20] ^= 1;
    std::string otherMagic = good;
    otherMagic[0] = 'X';
    // A whole file of the format before, whose block hashes were of another kind.
    std::string previous = "FoPaDC02" + good.substr(8, good.size() - 8 - sizeof(md5::Digest));
    const md5::Digest previousSum = md5::digestOf(previous);
    previous.append(reinterpret_cast<const char*>(previousSum.data()), previousSum.size());
    const std::string unsorted =
        encodeDigestCache({{7, 2, 10, 1, 1, digestOf("two")}, {7, 1, 10, 1, 1, digestOf("one")}});
    struct Case {
        const char* what;
        std::string bytes;
        mode_t mode;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 1), 0600},
        {"a byte changed", flipped, 0600},
        {"another format", otherMagic, 0600},
        {"the format before", previous, 0600},
        {"out of order", unsorted, 0600},
        {"empty", "", 0600},
        {"writable by others", good, 0666},
        {"readable by the group", good, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string path = tree.path("cache/digests");
        ASSERT_EQ(platform::ensurePrivateDirectory(tree.path("cache")), platform::kOk);
        writeAll(path, c.bytes);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        DigestCache cache(path, DigestCache::kMaxEntries, kNoWait);
        EXPECT_NE(cache.ignoredBecause(), platform::kOk);
        EXPECT_EQ(cache.find(version(1)), std::nullopt);
        cache.add(version(3), version(3), digestOf("three"));
        ASSERT_EQ(cache.save(), platform::kOk);
        const DigestCache rebuilt(path);
        EXPECT_EQ(rebuilt.ignoredBecause(), platform::kOk);
        EXPECT_EQ(rebuilt.find(version(3)), digestOf("three"));
    }
}

TEST(DigestCache, TwoProcessesSavingInTurnKeepBoth) {
    TempTree tree;
    const std::string path = tree.path("digests");
    DigestCache first(path, DigestCache::kMaxEntries, kNoWait);
    DigestCache second(path, DigestCache::kMaxEntries, kNoWait);
    first.add(version(1), version(1), digestOf("one"));
    second.add(version(2), version(2), digestOf("two"));
    ASSERT_EQ(first.save(), platform::kOk);
    ASSERT_EQ(second.save(), platform::kOk);
    const DigestCache both(path);
    EXPECT_EQ(both.find(version(1)), digestOf("one"));
    EXPECT_EQ(both.find(version(2)), digestOf("two"));
}

// Past the bound, what this process used and added stays; what nobody used lately goes.
TEST(DigestCache, StaysWithinItsBoundKeepingWhatWasUsed) {
    TempTree tree;
    const std::string path = tree.path("digests");
    {
        DigestCache cache(path, 3, kNoWait);
        for (std::uint64_t inode = 1; inode <= 3; ++inode)
            cache.add(version(inode), version(inode), digestOf(std::to_string(inode)));
        ASSERT_EQ(cache.save(), platform::kOk);
    }
    {
        DigestCache cache(path, 3, kNoWait);
        EXPECT_TRUE(cache.find(version(2)));
        cache.add(version(4), version(4), digestOf("4"));
        cache.add(version(5), version(5), digestOf("5"));
        ASSERT_EQ(cache.save(), platform::kOk);
    }
    const DigestCache bounded(path, 3);
    EXPECT_EQ(bounded.size(), 3u);
    EXPECT_TRUE(bounded.find(version(2)));
    EXPECT_TRUE(bounded.find(version(4)));
    EXPECT_TRUE(bounded.find(version(5)));
}

// Where others may write, a file of ours found there may have been put in the cache's place: neither read
// nor written.
TEST(DigestCache, ADirectoryOpenToOthersIsRefusedWithItsReason) {
    TempTree tree;
    const std::string directory = tree.path("open");
    ASSERT_EQ(platform::ensurePrivateDirectory(directory), platform::kOk);
    {
        DigestCache saved(directory + "/digests", DigestCache::kMaxEntries, kNoWait);
        saved.add(version(1), version(1), digestOf("one"));
        ASSERT_EQ(saved.save(), platform::kOk);
    }
    ASSERT_EQ(chmod(directory.c_str(), 0777), 0);
    DigestCache cache(directory + "/digests", DigestCache::kMaxEntries, kNoWait);
    EXPECT_EQ(cache.find(version(1)), std::nullopt);
    EXPECT_EQ(cache.ignoredBecause(), platform::kErrNotPrivate);
    cache.add(version(2), version(2), digestOf("two"));
    EXPECT_EQ(cache.save(), platform::kErrNotPrivate);
}

TEST(DigestCache, LivesInTheCacheHomeOfTheUser) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(DigestCache::userPath(), "/somewhere/cache/folderpact/digests");
    if (saved) {
        setenv("XDG_CACHE_HOME", before.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
}

// Pools are sized by the processors the process may use, not by those the machine has.
TEST(Processors, PoolsFollowTheAffinityOfTheProcess) {
    ScopedOneProcessor one;
    ASSERT_TRUE(one.pinned());
    EXPECT_EQ(platform::usableProcessors(), 1u);
    EXPECT_EQ(defaultWorkers(), 1u);
    one.restore();
    EXPECT_EQ(platform::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&one.before())));
}

}  // namespace
