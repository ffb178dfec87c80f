// The file operations of execution: each contract, its refusals, and what a failure leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::exists;
using fopa::test::listNames;
using fopa::test::readFile;
using fopa::test::statOf;
using fopa::test::TempTree;

using Names = std::vector<std::string>;

// Runs the system's file operations on real files in a scratch tree and checks both the returned
// code and what is on disk afterwards. A test builds its files through tree, acts through ops,
// then looks at the result with helpers that do not go through ops, so an operation is not judged
// by its own answer alone. Tables of refusals share one tree, and their cases rely on earlier ones
// leaving it in a known state. A derived fixture adds a second tree on another device for moves
// and copies between file systems.
class FileOpsTest : public ::testing::Test {
protected:
    FileOps& ops = systemFileOps();
    // GoogleTest builds a new fixture object for each test, so tests can reuse names such as
    // "source" without meeting each other's files.
    TempTree tree;
};

TEST_F(FileOpsTest, DirectoryExistsForADirectoryOrALinkToOne) {
    tree.dir("dir");
    tree.file("file");
    // The link text is relative and is resolved from the directory that holds the link, so it
    // leads to this tree's "dir".
    symlink("dir", tree.path("link-to-dir").c_str());
    EXPECT_TRUE(ops.DirectoryExists(tree.path("dir")));
    EXPECT_TRUE(ops.DirectoryExists(tree.path("dir/")));
    // An empty path names nothing; it must not be taken for the current directory.
    EXPECT_FALSE(ops.DirectoryExists(""));
    EXPECT_FALSE(ops.DirectoryExists(tree.path("file")));
    EXPECT_FALSE(ops.DirectoryExists(tree.path("missing")));
    EXPECT_TRUE(ops.DirectoryExists(tree.path("link-to-dir")));  // a root may be given through a link
}

TEST_F(FileOpsTest, CreateDirMakesOneLevel) {
    tree.dir("existing");
    EXPECT_EQ(ops.CreateDir(tree.path("new")), kOk);
    EXPECT_TRUE(ops.DirectoryExists(tree.path("new")));
    EXPECT_EQ(ops.CreateDir(tree.path("existing")), EEXIST);
    EXPECT_EQ(ops.CreateDir(tree.path("missing/child")), ENOENT);
    // A call that made parents on the way would leave "missing" behind even if it then failed.
    EXPECT_FALSE(exists(tree.path("missing")));
}

TEST_F(FileOpsTest, RemoveDirRemovesOnlyAnEmptyDirectory) {
    tree.dir("empty");
    // This one call gives both the directory "full" and the entry that keeps it from being empty.
    tree.file("full/file");
    tree.file("file");
    EXPECT_EQ(ops.RemoveDir(tree.path("empty")), kOk);
    EXPECT_FALSE(exists(tree.path("empty")));
    EXPECT_EQ(ops.RemoveDir(tree.path("full")), ENOTEMPTY);
    EXPECT_EQ(ops.RemoveDir(tree.path("file")), ENOTDIR);
    EXPECT_EQ(listNames(tree.root()), (Names{"file", "full"}));
}

TEST_F(FileOpsTest, RemoveFileRefusesReadOnlyFilesAndNonFiles) {
    tree.file("plain", "x");
    // unlink() needs write access to the directory only, so by itself it would delete this file.
    // The EACCES expected below has to come from a look at the file's own mode.
    chmod(tree.file("readonly", "x").c_str(), 0444);
    tree.dir("dir");
    mkfifo(tree.path("fifo").c_str(), 0644);
    symlink("plain", tree.path("link").c_str());
    const struct {
        const char* name;
        OsError error;
        // Whether the name is there after the call; false for "missing", which was never there.
        bool remains;
    } cases[] = {
        {"readonly", EACCES, true}, {"dir", EISDIR, true}, {"fifo", kErrNotRegular, true},
        {"missing", ENOENT, false}, {"link", kOk, false},  // the link goes, not what it points to
        {"plain", kOk, false},
    };
    // The cases run in order on one tree. "link" goes before "plain", so the kOk for "plain" also
    // proves that removing the link left its target in place.
    for (const auto& c : cases) {
        EXPECT_EQ(ops.RemoveFile(tree.path(c.name)), c.error) << c.name;
        EXPECT_EQ(exists(tree.path(c.name)), c.remains) << c.name;
    }
}

TEST_F(FileOpsTest, FileIsReadOnlyWhenTheOwnerWriteBitIsClear) {
    chmod(tree.file("readonly").c_str(), 0444);
    chmod(tree.file("owner-writable").c_str(), 0200);
    // 0464 is r--rw-r--: the group may write but the owner may not, and that still counts as
    // read-only.
    chmod(tree.file("group-writable").c_str(), 0464);
    EXPECT_TRUE(ops.FileIsReadOnly(tree.path("readonly")));
    EXPECT_TRUE(ops.FileIsReadOnly(tree.path("group-writable")));
    EXPECT_FALSE(ops.FileIsReadOnly(tree.path("owner-writable")));
    // False therefore does not prove that the file exists.
    EXPECT_FALSE(ops.FileIsReadOnly(tree.path("missing")));
}

// ---- CopyWholeFile ----

TEST_F(FileOpsTest, CopyKeepsContentModeAndNanosecondTimes) {
    // The length is needed because the constructor would otherwise stop at the NUL after 5 bytes:
    // 5 + 1 + 8 = 14.
    const std::string source = tree.file("src/a.bin", std::string("bytes\0and more", 14));
    chmod(source.c_str(), 0640);
    // The first entry is the access time, the second the modification time, and only the second is
    // checked below. They are set after the content is written, since a write would move the
    // modification time.
    const timespec times[2] = {{1500000000, 111111111}, {1600000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const std::string target = tree.dir("dst") + "/a.bin";

    ASSERT_EQ(ops.CopyWholeFile(source, target, nullptr), kOk);
    EXPECT_EQ(readFile(target), readFile(source));
    const struct stat st = statOf(target);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    // A time carried over in microseconds would give 123456000 and fail here.
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(listNames(tree.path("dst")), Names{"a.bin"});  // no temporary file left
}

TEST_F(FileOpsTest, CopyReplacesAnExistingTargetByRename) {
    const std::string source = tree.file("new.txt", "new content");
    const std::string target = tree.file("target.txt", "old");
    // The second name keeps the old file reachable once "target.txt" stands for another one. Had
    // the copy written into the old file, "old-link" would show the new content.
    ASSERT_EQ(link(target.c_str(), tree.path("old-link").c_str()), 0);

    ASSERT_EQ(ops.CopyWholeFile(source, target, nullptr), kOk);
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(readFile(tree.path("old-link")), "old");  // the old file was never written to
    EXPECT_EQ(listNames(tree.root()), (Names{"new.txt", "old-link", "target.txt"}));
}

TEST_F(FileOpsTest, CopyOfAReadOnlySourceGivesAReadOnlyCopy) {
    const std::string source = tree.file("source", "data");
    // The copy has to receive its data although it ends up without a write bit.
    chmod(source.c_str(), 0444);
    ASSERT_EQ(ops.CopyWholeFile(source, tree.path("copy"), nullptr), kOk);
    EXPECT_EQ(readFile(tree.path("copy")), "data");
    EXPECT_TRUE(ops.FileIsReadOnly(tree.path("copy")));
}

TEST_F(FileOpsTest, CopyRefusesAndLeavesEverythingAsItWas) {
    tree.file("source", "source");
    chmod(tree.file("readonly-target", "kept").c_str(), 0444);
    // Both names lead to one file, so comparing path strings would not notice that source and
    // target are the same.
    ASSERT_EQ(link(tree.path("source").c_str(), tree.path("hard-link").c_str()), 0);
    tree.file("dir-as-target/inner", "kept");
    symlink("source", tree.path("link").c_str());
    mkfifo(tree.path("fifo").c_str(), 0644);
    // The list holds only the names directly under the root, so the file inside "dir-as-target" is
    // checked separately at the end.
    const Names before = listNames(tree.root());
    const struct {
        const char* source;
        const char* target;
        OsError error;
    } cases[] = {
        {"source", "readonly-target", EACCES},
        {"source", "source", kErrSameFile},
        {"source", "hard-link", kErrSameFile},
        {"source", "dir-as-target", kErrNotRegular},
        {"source", "link", kErrLinkMet},  // a link as target is not replaced
        {"source", "missing-dir/target", ENOENT},
        {"missing", "target", ENOENT},
        {"dir-as-target", "target", kErrNotRegular},
        {"link", "target", kErrLinkMet},     // the source link is not followed
        {"fifo", "target", kErrNotRegular},  // and a fifo is refused, without waiting for a writer
    };
    // Each case is refused, so the tree stays the same from one to the next. A copy that wrongly
    // succeeded would also show up as an extra name in the list below.
    for (const auto& c : cases)
        EXPECT_EQ(ops.CopyWholeFile(tree.path(c.source), tree.path(c.target), nullptr), c.error)
            << c.source << " -> " << c.target;
    EXPECT_EQ(listNames(tree.root()), before);
    EXPECT_EQ(readFile(tree.path("source")), "source");
    // The names alone would not reveal a target that was truncated before the refusal.
    EXPECT_EQ(readFile(tree.path("readonly-target")), "kept");
    EXPECT_EQ(readFile(tree.path("dir-as-target/inner")), "kept");
}

// 3,145,728 bytes, enough for the copy to report progress more than once, which the tests below
// depend on.
constexpr std::size_t kThreeMiB = std::size_t{3} << 20;

// i * 7 alone repeats every 256 bytes, so blocks of 4096 would look alike. The second term grows
// by one every 4093 bytes: byte 0 is 0, while byte 4096 is 28672 + 1, which wraps to 1. A repeated
// or swapped block therefore shows up in a comparison.
std::string patterned(std::size_t size) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7 + i / 4093);
    return content;
}

TEST_F(FileOpsTest, CopyReportsGrowingProgressUpToTheSize) {
    const std::string source = tree.file("big", patterned(kThreeMiB));
    std::vector<std::uint64_t> reported;
    const CopyProgress progress = [&](std::uint64_t bytes) {
        reported.push_back(bytes);
        return kOk;
    };
    ASSERT_EQ(ops.CopyWholeFile(source, tree.path("copy"), progress), kOk);
    ASSERT_GE(reported.size(), 2u);
    // With less_equal the check fails as soon as a value is less than or equal to the one before
    // it, so two equal reports in a row fail too.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end(), std::less_equal<>()));
    // The reports are running totals, not chunk sizes, so the last one equals the file size.
    EXPECT_EQ(reported.back(), kThreeMiB);
    EXPECT_EQ(readFile(tree.path("copy")), readFile(source));
}

TEST_F(FileOpsTest, ErrorFromProgressAbortsAndLeavesNoTrace) {
    // An old target must survive the abort untouched, and a target that was not there must not
    // appear.
    for (const bool targetExists : {true, false}) {
        // A tree for each round keeps the first round's files out of the second round's listing.
        TempTree local;
        const std::string source = local.file("big", patterned(kThreeMiB));
        const std::string target = local.path("target");
        if (targetExists) local.file("target", "old target");
        int calls = 0;
        // Lets the first chunk pass, so the abort comes when some data has already been copied.
        // The code given here must reach the caller unchanged.
        const CopyProgress failSecondChunk = [&](std::uint64_t) { return ++calls == 2 ? ENOSPC : kOk; };

        EXPECT_EQ(ops.CopyWholeFile(source, target, failSecondChunk), ENOSPC);
        // No further call may follow the one that returned an error.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(listNames(local.root()), targetExists ? (Names{"big", "target"}) : Names{"big"});
        if (targetExists) {
            EXPECT_EQ(readFile(target), "old target");
        }
    }
}

TEST_F(FileOpsTest, CopyOfAnEmptyFileCreatesAnEmptyTarget) {
    const std::string source = tree.file("empty");
    // There is no data to write, yet the target must still be created.
    ASSERT_EQ(ops.CopyWholeFile(source, tree.path("copy"), nullptr), kOk);
    EXPECT_EQ(readFile(tree.path("copy")), "");
}

// ---- RenameFile ----

TEST_F(FileOpsTest, MoveRenamesAndKeepsLinksAsLinks) {
    tree.file("a.txt", "a");
    tree.dir("dst");
    // The link stops resolving once "a.txt" has moved, so renaming it below also shows that the
    // link's target is neither followed nor needed.
    symlink("a.txt", tree.path("link").c_str());
    ASSERT_EQ(ops.RenameFile(tree.path("a.txt"), tree.path("dst/b.txt")), kOk);
    EXPECT_FALSE(exists(tree.path("a.txt")));
    EXPECT_EQ(readFile(tree.path("dst/b.txt")), "a");
    ASSERT_EQ(ops.RenameFile(tree.path("link"), tree.path("dst/link")), kOk);
    EXPECT_TRUE(S_ISLNK(statOf(tree.path("dst/link")).st_mode));
}

// The plain rename() call replaces an existing target, and reports success without doing anything
// when both names are links to one file. Both outcomes have to be caught and turned into errors
// here.
TEST_F(FileOpsTest, MoveNeverReplaces) {
    tree.file("source", "source");
    tree.file("target", "target");
    ASSERT_EQ(link(tree.path("source").c_str(), tree.path("hard-link").c_str()), 0);
    const struct {
        const char* source;
        const char* target;
        OsError error;
    } cases[] = {
        {"source", "target", EEXIST},          {"source", "source", kErrSameFile},
        {"source", "hard-link", kErrSameFile}, {"missing", "new", ENOENT},
        {"source", "missing-dir/new", ENOENT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ops.RenameFile(tree.path(c.source), tree.path(c.target)), c.error)
            << c.source << " -> " << c.target;
    EXPECT_EQ(listNames(tree.root()), (Names{"hard-link", "source", "target"}));
    EXPECT_EQ(readFile(tree.path("target")), "target");
}

// ---- Across devices ----

class AcrossDevices : public FileOpsTest {
protected:
    // A skip in SetUp keeps the test body from running, so the tests may use other without
    // checking it. The existence check comes first because the device is then read from that path.
    void SetUp() override {
        if (!fopa::test::exists("/dev/shm") || statOf("/dev/shm").st_dev == statOf(tree.root()).st_dev)
            GTEST_SKIP() << "no second file system at /dev/shm";
        other.emplace("/dev/shm");
    }
    // Built only once a second device is known to be there; it stays empty in a skipped test.
    std::optional<TempTree> other;
};

TEST_F(AcrossDevices, MoveGivesExdevAndLeavesTheSource) {
    const std::string source = tree.file("source", "x");
    // RenameFile does not fall back on copying. The caller gets the code and decides what to do
    // with the untouched source.
    EXPECT_EQ(ops.RenameFile(source, other->path("target")), EXDEV);
    EXPECT_TRUE(exists(source));
    EXPECT_FALSE(exists(other->path("target")));
}

TEST_F(AcrossDevices, CopyWorksWithProgress) {
    // The source lies on the other device and the target in tree, the opposite direction to the
    // move above.
    const std::string source = other->file("big", patterned(kThreeMiB));
    std::uint64_t last = 0;
    const CopyProgress progress = [&](std::uint64_t bytes) {
        last = bytes;
        return kOk;
    };
    ASSERT_EQ(ops.CopyWholeFile(source, tree.path("copy"), progress), kOk);
    EXPECT_EQ(last, kThreeMiB);
    EXPECT_EQ(readFile(tree.path("copy")), readFile(source));
    EXPECT_EQ(deviceOf(source), std::optional<std::uint64_t>(statOf(other->root()).st_dev));
}

}  // namespace

namespace {

TEST_F(FileOpsTest, OddNamesAreCopiedMovedAndDeletedExactly) {
    // The names hold bytes that quoting, format strings, line splitting or UTF-8 decoding could
    // spoil. The last one has 255 bytes, the longest name common Linux file systems take, so a
    // temporary name made by adding to it would be refused.
    const Names names = {"with space",  "quote\"d",           "100%", "it's", "line\nbreak",
                         "latin1-\xE9", std::string(255, 'n')};
    tree.dir("copies");
    tree.dir("moved");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string source = tree.file("src/" + name, "content of " + name);
        const std::string copy = tree.path("copies/" + name);
        const std::string moved = tree.path("moved/" + name);
        ASSERT_EQ(ops.CopyWholeFile(source, copy, {}), kOk);
        EXPECT_EQ(readFile(copy), "content of " + name);
        // The source is renamed only after it was copied. Each round leaves one file in "moved"
        // and none in "copies", which the listings at the end confirm.
        ASSERT_EQ(ops.RenameFile(source, moved), kOk);
        EXPECT_EQ(readFile(moved), "content of " + name);
        EXPECT_FALSE(exists(source));
        EXPECT_EQ(ops.RemoveFile(copy), kOk);
    }
    // listNames gives its names in sorted order, so the expected ones are sorted as well.
    Names sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listNames(tree.path("moved")), sorted);
    EXPECT_TRUE(listNames(tree.path("copies")).empty());
}

}  // namespace
