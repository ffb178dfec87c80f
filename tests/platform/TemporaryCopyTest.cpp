// The halves of the fail-safe copy that moves by copying are built from: the copy left in a temporary file,
// the rename over a target, the removal of a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::exists;
using fopa::test::listNames;
using fopa::test::readFile;
using fopa::test::TempTree;

using Names = std::vector<std::string>;

// Takes a fail-safe copy through its two halves: CopyToTemporary writes a complete file beside the
// target and returns its path, and RenameOver then puts that file over the target. The path string
// is all that links the two calls, so a refused or aborted copy must hand back an empty one.
// RemoveTemporary is tested on files and directories made by hand. Directory listings show that
// refusals leave nothing behind.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
std::string leafOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

class TemporaryCopy : public ::testing::Test {
protected:
    FileOps& ops = systemFileOps();
    TempTree tree;
};

TEST_F(TemporaryCopy, LeavesAWholeHiddenCopyBesideAnUntouchedTarget) {
    const std::string source = tree.file("src/a", "new content");
    chmod(source.c_str(), 0640);
    const timespec times[2] = {{1500000000, 1}, {1600000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const std::string target = tree.file("dst/a", "old");

    std::string temporary;
    ASSERT_EQ(ops.CopyToTemporary(source, target, nullptr, temporary), kOk);
    // The copy must lie in the target's own directory, because rename works only within one file
    // system.
    EXPECT_EQ(temporary.substr(0, tree.path("dst/").size()), tree.path("dst/"));
    EXPECT_EQ(leafOf(temporary).front(), '.');
    EXPECT_EQ(readFile(temporary), "new content");
    // Mode and time are already right on the temporary file, so the target does not pass through a
    // state with wrong ones after the rename.
    EXPECT_EQ(statOf(temporary).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(temporary).st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(readFile(source), "new content");

    ASSERT_EQ(ops.RenameOver(temporary, target), kOk);
    EXPECT_EQ(readFile(target), "new content");
    // The temporary name is gone, since the rename moved it onto the target.
    EXPECT_EQ(listNames(tree.path("dst")), Names{"a"});
}

TEST_F(TemporaryCopy, RefusesAsCopyFileDoesAndLeavesNothing) {
    tree.file("source", "source");
    chmod(tree.file("readonly-target", "kept").c_str(), 0444);
    ASSERT_EQ(link(tree.path("source").c_str(), tree.path("hard-link").c_str()), 0);
    const Names before = listNames(tree.root());
    const struct {
        const char* source;
        const char* target;
        OsError error;
    } cases[] = {
        {"source", "readonly-target", EACCES}, {"source", "source", kErrSameFile},
        {"source", "hard-link", kErrSameFile}, {"missing", "new", ENOENT},
        {"source", "missing-dir/new", ENOENT},
    };
    for (const auto& c : cases) {
        // Starts with a stale value to prove that a refusal clears it. Otherwise a caller could
        // take an old path for a file that this call had made.
        std::string temporary = "left over";
        EXPECT_EQ(ops.CopyToTemporary(tree.path(c.source), tree.path(c.target), nullptr, temporary), c.error)
            << c.source << " -> " << c.target;
        EXPECT_EQ(temporary, "");
    }
    EXPECT_EQ(listNames(tree.root()), before);
}

TEST_F(TemporaryCopy, AnAbortedCopyLeavesNoTemporaryFile) {
    const std::string source = tree.file("big", std::string(std::size_t{3} << 20, 'b'));
    tree.dir("dst");
    std::string temporary;
    // The callback's error ends the copy and is returned unchanged. The part already written must
    // be removed, which the empty listing below confirms.
    const CopyProgress full = [](std::uint64_t) { return ENOSPC; };
    EXPECT_EQ(ops.CopyToTemporary(source, tree.path("dst/big"), full, temporary), ENOSPC);
    EXPECT_EQ(temporary, "");
    EXPECT_EQ(listNames(tree.path("dst")), Names{});
}

TEST_F(TemporaryCopy, WorksBeyondPathMax) {
    const std::string source = tree.file("source", "deep content");
    const std::string deep = tree.deepDir("deep", PATH_MAX + 100);
    std::string temporary;
    ASSERT_EQ(ops.CopyToTemporary(source, deep + "/copy", nullptr, temporary), kOk);
    // The returned path is the full one even beyond PATH_MAX, so it can be passed straight to
    // RenameOver.
    EXPECT_EQ(temporary.substr(0, deep.size() + 1), deep + "/");
    ASSERT_EQ(ops.RenameOver(temporary, deep + "/copy"), kOk);
    // The test reads the result through a directory descriptor, because the full path is too long
    // for one open call.
    const int dir = fopa::test::openDirectoryByComponents(deep);
    ASSERT_GE(dir, 0);
    EXPECT_EQ(fopa::test::readFileAt(dir, "copy"), "deep content");
    close(dir);
}

TEST_F(TemporaryCopy, RenameOverReplacesOnlyWhatACopyMayReplace) {
    tree.file("from", "from");
    chmod(tree.file("readonly", "kept").c_str(), 0444);
    tree.file("dir/inner");
    // rename on two names of one inode reports success and does nothing, leaving both names.
    // RenameOver has to detect this itself and return kErrSameFile.
    ASSERT_EQ(link(tree.path("from").c_str(), tree.path("hard-link").c_str()), 0);
    // Every refusal uses the same source, which must survive them all because the successful
    // rename below still needs it.
    const struct {
        const char* target;
        OsError error;
    } refusals[] = {
        {"readonly", EACCES}, {"dir", kErrNotRegular}, {"hard-link", kErrSameFile}, {"from", kErrSameFile}};
    for (const auto& c : refusals)
        EXPECT_EQ(ops.RenameOver(tree.path("from"), tree.path(c.target)), c.error) << c.target;
    EXPECT_EQ(readFile(tree.path("readonly")), "kept");
    EXPECT_EQ(ops.RenameOver(tree.path("missing"), tree.path("new")), ENOENT);

    tree.file("old", "old");
    ASSERT_EQ(ops.RenameOver(tree.path("from"), tree.path("old")), kOk);
    EXPECT_EQ(readFile(tree.path("old")), "from");
    // The source's name has moved onto the target, so it no longer exists.
    EXPECT_FALSE(exists(tree.path("from")));
}

TEST_F(TemporaryCopy, RemoveTemporaryTakesAReadOnlyFileButNoDirectory) {
    chmod(tree.file("readonly", "x").c_str(), 0444);
    tree.dir("dir");
    // The read-only mode guards the content and not the name. A temporary copy of a read-only
    // source has that mode too and must still be removable.
    EXPECT_EQ(ops.RemoveTemporary(tree.path("readonly")), kOk);
    EXPECT_EQ(ops.RemoveTemporary(tree.path("dir")), kErrNotRegular);
    EXPECT_EQ(ops.RemoveTemporary(tree.path("missing")), ENOENT);
    // One name is left: the read-only file is gone and the refused directory is untouched.
    EXPECT_EQ(listNames(tree.root()), Names{"dir"});
}

}  // namespace
