// The steps that copies and moves by copying are built from: a copy staged beside its target without a
// name, put in place by the rules of a copy, and the deletion of its source only while it is the file
// that was copied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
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

// Stages a copy through FileOps, checks that it has no name, then flushes it, places it under the
// target's name and, for a move, deletes the source last. The staged handle carries the state
// between those calls: StageCopy fills it, and PlaceStaged, drop and DeleteCopiedSource work on
// it. Refusals are tested both at staging and at placing, because the target can change in
// between. The tests work on real files in a TempTree and compare directory listings, so that a
// forgotten file shows up as an extra name.
class StagedCopyTest : public ::testing::Test {
protected:
    FileOps& ops = systemFileOps();
    TempTree tree;
    // StageCopy fills this, and a refused call leaves it null. It is declared after tree, so it is
    // destroyed first, while the directories it refers to still exist.
    std::unique_ptr<StagedCopy> staged;
};

TEST_F(StagedCopyTest, AStagedCopyHasNoNameUntilItIsPlaced) {
    const std::string source = tree.file("src/a", "new content");
    chmod(source.c_str(), 0640);
    // utimensat takes the access time first and the modification time second. The nanoseconds
    // 987654321 would not survive a copy that kept only seconds or microseconds.
    const timespec times[2] = {{1500000000, 1}, {1600000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const std::string target = tree.file("dst/a", "old");

    ASSERT_EQ(ops.StageCopy(source, target, Replace::Yes, nullptr, staged), kOk);
    ASSERT_TRUE(staged);
    EXPECT_EQ(listNames(tree.path("dst")), Names{"a"});  // nothing to be left behind by a crash now
    EXPECT_EQ(staged->temporaryPath(), "");
    EXPECT_FALSE(staged->placed());
    EXPECT_EQ(readFile(target), "old");

    ASSERT_EQ(ops.FlushStaged(*staged), kOk);
    ASSERT_EQ(ops.PlaceStaged(*staged), kOk);
    EXPECT_TRUE(staged->placed());
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(statOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(target).st_mtim.tv_nsec, 987654321);
    // The listing again holds one name: placing replaced the old file and left no temporary name
    // beside it.
    EXPECT_EQ(listNames(tree.path("dst")), Names{"a"});
    EXPECT_EQ(readFile(source), "new content");
}

TEST_F(StagedCopyTest, ADroppedCopyLeavesNothing) {
    const std::string source = tree.file("src/a", "content");
    tree.dir("dst");
    ASSERT_EQ(ops.StageCopy(source, tree.path("dst/a"), Replace::No, nullptr, staged), kOk);
    // Dropping reports its own result, and destroying the handle afterwards must not bring
    // anything back. Both happen before the listing, so it covers the two together.
    EXPECT_EQ(staged->drop(), kOk);
    staged.reset();
    EXPECT_EQ(listNames(tree.path("dst")), Names{});
}

TEST_F(StagedCopyTest, RefusesAsACopyDoesAndLeavesNothing) {
    tree.file("source", "source");
    chmod(tree.file("readonly-target", "kept").c_str(), 0444);
    tree.file("other", "other");
    // The hard link has another path but the same inode as the source, so the same-file refusal
    // has to compare the files and not the path texts.
    ASSERT_EQ(link(tree.path("source").c_str(), tree.path("hard-link").c_str()), 0);
    ASSERT_EQ(symlink("other", tree.path("link").c_str()), 0);
    // Taken once everything is set up, so the comparison after the loop catches a leftover from
    // any of the refused cases.
    const Names before = listNames(tree.root());
    const struct {
        const char* source;
        const char* target;
        Replace replace;
        OsError error;
    } cases[] = {
        {"source", "readonly-target", Replace::Yes, EACCES},
        {"source", "source", Replace::Yes, kErrSameFile},
        {"source", "hard-link", Replace::Yes, kErrSameFile},
        {"source", "link", Replace::Yes, kErrLinkMet},
        {"source", "other", Replace::No, EEXIST},  // a move never replaces: nothing is even copied
        {"link", "new", Replace::Yes, kErrLinkMet},
        {"missing", "new", Replace::Yes, ENOENT},
        {"source", "missing-dir/new", Replace::Yes, ENOENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ops.StageCopy(tree.path(c.source), tree.path(c.target), c.replace, nullptr, staged),
                  c.error)
            << c.source << " -> " << c.target;
        // A refusal hands out no handle, so there is nothing that could be placed by mistake.
        EXPECT_FALSE(staged);
    }
    EXPECT_EQ(listNames(tree.root()), before);
    // This file is the target of the Replace::No case and also what "link" points to, so its
    // content shows that neither case wrote into it.
    EXPECT_EQ(readFile(tree.path("other")), "other");
}

TEST_F(StagedCopyTest, AnAbortedCopyLeavesNothing) {
    const std::string source = tree.file("big", std::string(std::size_t{3} << 20, 'b'));
    tree.dir("dst");
    // A non-zero return from the progress callback stops the copy, and the same value comes back
    // as StageCopy's result.
    const CopyProgress full = [](std::uint64_t) { return ENOSPC; };
    EXPECT_EQ(ops.StageCopy(source, tree.path("dst/big"), Replace::Yes, full, staged), ENOSPC);
    EXPECT_FALSE(staged);
    EXPECT_EQ(listNames(tree.path("dst")), Names{});
}

TEST_F(StagedCopyTest, WorksBeyondPathMax) {
    const std::string source = tree.file("source", "deep content");
    // The directory's own path is already longer than PATH_MAX, so a single system call given the
    // whole path would fail with ENAMETOOLONG.
    const std::string deep = tree.deepDir("deep", PATH_MAX + 100);
    const std::size_t root = tree.root().size();
    ASSERT_EQ(ops.StageCopy(source, Place(deep + "/copy", root), Replace::No, nullptr, staged), kOk);
    ASSERT_EQ(ops.FlushStaged(*staged), kOk);
    ASSERT_EQ(ops.PlaceStaged(*staged), kOk);
    // The test cannot open the copy by its full path either, so it gets a descriptor for the
    // directory and reads "copy" relative to it.
    const int dir = fopa::test::openDirectoryByComponents(deep);
    ASSERT_GE(dir, 0);
    EXPECT_EQ(fopa::test::readFileAt(dir, "copy"), "deep content");
    close(dir);
}

// What took the target's place between the copy and its placing is checked again, as a copy checks it.
TEST_F(StagedCopyTest, PlacingChecksTheTargetAgain) {
    // Each plant runs after StageCopy and before PlaceStaged. An empty content means the text is
    // not compared, as for the directory and the dangling link.
    const struct {
        const char* name;
        Replace replace;
        std::function<void(TempTree&)> plant;
        OsError error;
        std::string content;  // of the target afterwards
    } cases[] = {
        {"a read-only file", Replace::Yes, [](TempTree& t) { chmod(t.file("target", "kept").c_str(), 0444); },
         EACCES, "kept"},
        {"a directory", Replace::Yes, [](TempTree& t) { t.file("target/inner", "kept"); }, kErrNotRegular,
         ""},
        {"a link", Replace::Yes, [](TempTree& t) { symlink("elsewhere", t.path("target").c_str()); },
         kErrLinkMet, ""},
        {"a file, for a move", Replace::No, [](TempTree& t) { t.file("target", "kept"); }, EEXIST, "kept"},
        {"a writable file", Replace::Yes, [](TempTree& t) { t.file("target", "old"); }, kOk, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree local;
        const std::string source = local.file("source", "new");
        // No target exists yet, so staging succeeds in every case and a later refusal can come
        // only from PlaceStaged.
        ASSERT_EQ(ops.StageCopy(source, local.path("target"), c.replace, nullptr, staged), kOk);
        c.plant(local);
        EXPECT_EQ(ops.PlaceStaged(*staged), c.error);
        EXPECT_EQ(staged->placed(), c.error == kOk);
        // Called after a refused placing and after a successful one alike. In the successful case
        // the target must remain, so dropping must not take back a copy that has its place.
        EXPECT_EQ(staged->drop(), kOk);
        staged.reset();
        // The target is either what was planted or the placed copy; a third name would be a
        // leftover.
        EXPECT_EQ(listNames(local.root()), (Names{"source", "target"}));
        if (!c.content.empty()) {
            EXPECT_EQ(readFile(local.path("target")), c.content);
        }
    }
}

TEST_F(StagedCopyTest, TheSourceIsDeletedOnlyWhileItIsTheFileThatWasCopied) {
    // Each change is made after the copy has its place. The chmod case leaves the bytes alone, so
    // comparing size or content would not be enough to notice it.
    const struct {
        const char* name;
        std::function<void(TempTree&)> change;
        OsError error;
    } cases[] = {
        {"unchanged", [](TempTree&) {}, kOk},
        {"appended to", [](TempTree& t) { std::ofstream(t.path("source"), std::ios::app) << "more"; },
         kErrSourceChanged},
        {"replaced by another file",
         [](TempTree& t) {
             // The rename puts a different inode under the source's name, so the path still exists
             // but no longer leads to the file that was copied.
             t.file("other", "other");
             rename(t.path("other").c_str(), t.path("source").c_str());
         },
         kErrSourceChanged},
        {"made read-only", [](TempTree& t) { chmod(t.path("source").c_str(), 0444); }, kErrSourceChanged},
        {"gone", [](TempTree& t) { unlink(t.path("source").c_str()); }, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree local;
        const std::string source = local.file("source", "content");
        ASSERT_EQ(ops.StageCopy(source, local.path("target"), Replace::No, nullptr, staged), kOk);
        EXPECT_EQ(ops.DeleteCopiedSource(*staged), EINVAL);  // not before the copy has its place
        ASSERT_EQ(ops.PlaceStaged(*staged), kOk);
        c.change(local);
        EXPECT_EQ(ops.DeleteCopiedSource(*staged), c.error);
        // The source is absent in two cases: it was deleted on success, or the test itself had
        // unlinked it. After every other error it must still be there.
        EXPECT_EQ(exists(source), c.error != kOk && c.error != ENOENT);
        EXPECT_EQ(readFile(local.path("target")), "content");
        staged.reset();
    }
}

TEST_F(StagedCopyTest, CheckDeletableRefusesWhatCouldNotBeDeletedAfterTheCopy) {
    tree.file("plain", "x");
    // On Linux unlink looks at the directory's rights and not at the file's mode, so this EACCES
    // is a rule of CheckDeletable itself.
    chmod(tree.file("readonly", "x").c_str(), 0444);
    tree.dir("dir");
    mkfifo(tree.path("fifo").c_str(), 0644);
    // The link points to a file that may be deleted, so kErrLinkMet shows that the link itself is
    // examined.
    symlink("plain", tree.path("link").c_str());
    const struct {
        const char* name;
        OsError error;
    } cases[] = {
        {"plain", kOk},        {"readonly", EACCES},     {"dir", EISDIR},
        {"link", kErrLinkMet}, {"fifo", kErrNotRegular}, {"missing", ENOENT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ops.CheckDeletable(tree.path(c.name)), c.error) << c.name;
    // "plain" got kOk and is still there: the check answers without deleting.
    EXPECT_TRUE(exists(tree.path("plain")));
}

// Directory rights bind only an unprivileged user: the child reports each failed check as its exit code.
TEST(StagedCopyRights, CheckDeletableAsksTheDirectory) {
    const int result = fopa::test::runUnprivileged([] {
        TempTree tree;
        tree.file("locked/f", "x");
        // Removing a name needs write permission on its directory. With 0555 that is missing
        // although the file itself is writable, so EACCES can only come from asking the directory.
        if (chmod(tree.path("locked").c_str(), 0555) != 0) return 1;
        if (systemFileOps().CheckDeletable(tree.path("locked/f")) != EACCES) return 2;
        tree.file("open/f", "x");
        if (systemFileOps().CheckDeletable(tree.path("open/f")) != kOk) return 3;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
