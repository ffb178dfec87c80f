// The lock between processes: a second holder is told at once while the first holds it and gets it once
// the first lets go; whatever is at the lock path that is not a regular file is refused, never followed or
// opened for writing.
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/Platform.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::exists;
using fopa::test::readFile;
using fopa::test::TempTree;
using fopa::test::treeOf;

// Runs `fn` in a forked child and returns its result. The child is killed after a few seconds, so a call
// that waits where it should not fails the test instead of hanging it.
OsError inChild(const std::function<OsError()>& fn) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        // Our errors and errno values all fit a signed byte.
        _exit(static_cast<unsigned char>(fn()));
    }
    int status = 0;
    // EINTR stands for a child that did not end by itself (killed while waiting).
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return EINTR;
    return static_cast<signed char>(WEXITSTATUS(status));
}

OsError tryInChild(const std::string& path) {
    return inChild([&] {
        FileLock lock;
        return lock.tryAcquire(path);
    });
}

TEST(FileLock, TryAcquireIsToldAtOnceWhileAnotherHoldsTheLockAndGetsItOnceReleased) {
    TempTree tree;
    const std::string path = tree.path("lock");
    FileLock held;
    ASSERT_EQ(held.acquire(path), kOk);
    EXPECT_EQ(tryInChild(path), kErrBusy);
    // The lock belongs to an open file, not to a process: a second one in this process is kept out too.
    FileLock second;
    EXPECT_EQ(second.tryAcquire(path), kErrBusy);
    EXPECT_TRUE(second.fileMet());
    EXPECT_FALSE(second.held());

    held.release();
    EXPECT_EQ(tryInChild(path), kOk);
    // The child's lock went with the child.
    EXPECT_EQ(second.tryAcquire(path), kOk);
    EXPECT_TRUE(second.held());
    EXPECT_EQ(tryInChild(path), kErrBusy);
}

// A waiting acquire in a child returns once the parent lets go, not before.
TEST(FileLock, AcquireWaitsForTheHolderToRelease) {
    TempTree tree;
    const std::string path = tree.path("lock");
    const std::string mark = tree.path("released");
    FileLock held;
    ASSERT_EQ(held.acquire(path), kOk);
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        FileLock lock;
        const OsError error = lock.acquire(path);
        _exit(error == kOk && exists(mark) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    usleep(200 * 1000);
    tree.file("released");
    held.release();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(FileLock, ANewLockFileIsOwnerOnlyAndStaysAfterRelease) {
    TempTree tree;
    const std::string path = tree.path("lock");
    const mode_t mask = umask(0);
    FileLock lock;
    const OsError error = lock.tryAcquire(path);
    umask(mask);
    ASSERT_EQ(error, kOk);
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(S_ISREG(fopa::test::statOf(path).st_mode));
    EXPECT_EQ(fopa::test::statOf(path).st_mode & 07777, 0600u);
}

TEST(FileLock, NoLockFileCanBeMadeInAMissingDirectory) {
    TempTree tree;
    for (const bool wait : {true, false}) {
        FileLock lock;
        const std::string path = tree.path("missing/lock");
        EXPECT_EQ(wait ? lock.acquire(path) : lock.tryAcquire(path), ENOENT);
        EXPECT_FALSE(lock.fileMet());
        EXPECT_FALSE(exists(tree.path("missing")));
    }
}

struct PlantedCase {
    const char* name;
    std::function<void(TempTree&)> plant;  // puts something at tree/lock
    OsError error;
    friend void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }
};

class PlantedAtTheLockPath : public testing::TestWithParam<PlantedCase> {};

// Both ways of taking the lock refuse it alike, and leave the tree exactly as it was: a link's target, there
// or not, is neither written nor made.
TEST_P(PlantedAtTheLockPath, IsRefusedAndLeftAlone) {
    const PlantedCase& c = GetParam();
    TempTree tree;
    tree.file("target", "kept\n");
    ASSERT_EQ(chmod(tree.path("target").c_str(), 0644), 0);
    c.plant(tree);
    const fopa::test::Tree before = treeOf(tree.root(), fopa::test::kEverything);
    for (const bool wait : {true, false}) {
        FileLock lock;
        const std::string path = tree.path("lock");
        EXPECT_EQ(wait ? lock.acquire(path) : lock.tryAcquire(path), c.error) << wait;
        EXPECT_TRUE(lock.fileMet()) << wait;
        EXPECT_FALSE(lock.held()) << wait;
        EXPECT_EQ(treeOf(tree.root(), fopa::test::kEverything), before) << wait;
    }
    EXPECT_EQ(readFile(tree.path("target")), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedAtTheLockPath,
    testing::Values(
        PlantedCase{"linkToAFile", [](TempTree& tree) { symlink("target", tree.path("lock").c_str()); },
                    kErrLinkMet},
        PlantedCase{"danglingLink",
                    [](TempTree& tree) { symlink("made-through", tree.path("lock").c_str()); }, kErrLinkMet},
        PlantedCase{"linkToADirectory",
                    [](TempTree& tree) {
                        mkdir(tree.path("dir").c_str(), 0700);
                        symlink("dir", tree.path("lock").c_str());
                    },
                    kErrLinkMet},
        PlantedCase{"directory", [](TempTree& tree) { mkdir(tree.path("lock").c_str(), 0700); },
                    kErrNotRegular},
        PlantedCase{"fifo", [](TempTree& tree) { mkfifo(tree.path("lock").c_str(), 0600); }, kErrNotRegular}),
    [](const testing::TestParamInfo<PlantedCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
