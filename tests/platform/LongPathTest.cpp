// Every file operation works on paths longer than PATH_MAX.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::TempTree;

// Runs the platform's path operations on a directory whose path is longer than PATH_MAX and checks
// each effect by another route. SetUp builds that directory and opens it component by component.
// The operations under test get the whole long string, while the checks name files relative to
// deepFd, so they do not depend on the long-path handling they judge.
class LongPath : public ::testing::Test {
protected:
    void SetUp() override {
        deep = tree.deepDir("deep", PATH_MAX + 600);
        deepFd = fopa::test::openDirectoryByComponents(deep);
        ASSERT_GE(deepFd, 0);
    }
    void TearDown() override {
        if (deepFd >= 0) close(deepFd);
    }
    bool existsInDeep(const char* name) const {
        struct stat st;
        return fstatat(deepFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    FileOps& ops = systemFileOps();
    TempTree tree;
    std::string deep;
    int deepFd = -1;
};

TEST_F(LongPath, DirectoryOperations) {
    // Guards the premise: on a shorter path ordinary system calls would do, and the test would
    // prove nothing.
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
    EXPECT_TRUE(ops.DirectoryExists(deep));
    EXPECT_EQ(ops.CreateDir(deep + "/made"), kOk);
    EXPECT_TRUE(existsInDeep("made"));
    EXPECT_EQ(ops.RemoveDir(deep + "/made"), kOk);
    EXPECT_FALSE(existsInDeep("made"));

    fopa::test::writeFileAt(deepFd, "listed.txt", "abc");
    const Directory dir = Directory::open(deep);
    ASSERT_TRUE(dir.isOpen()) << errorText(dir.error());
    const DirListing listing = dir.read();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, "listed.txt");
    EXPECT_EQ(listing.entries[0].size, 3);
}

TEST_F(LongPath, FileOperations) {
    const std::string shortSource = tree.file("short.txt", "through the deep end");
    const std::string inDeep = deep + "/copy.txt";
    ASSERT_EQ(ops.CopyWholeFile(shortSource, inDeep, nullptr), kOk);
    EXPECT_EQ(fopa::test::readFileAt(deepFd, "copy.txt"), "through the deep end");

    std::string read;
    ASSERT_EQ(readWholeFile(inDeep,
                            [&](const unsigned char* data, std::size_t size) {
                                read.append(reinterpret_cast<const char*>(data), size);
                            }),
              kOk);
    EXPECT_EQ(read, "through the deep end");

    struct stat st;
    ASSERT_EQ(fstatat(deepFd, "copy.txt", &st, 0), 0);
    EXPECT_EQ(fileId(inDeep), (FileId{st.st_dev, st.st_ino}));
    // Neither "not" nor "not/yet" exists, so the device has to come from the nearest directory
    // above that does, which is the one holding copy.txt.
    EXPECT_EQ(deviceOf(deep + "/not/yet"), std::optional<std::uint64_t>(st.st_dev));

    EXPECT_FALSE(ops.FileIsReadOnly(inDeep));
    ASSERT_EQ(fchmodat(deepFd, "copy.txt", 0444, 0), 0);
    EXPECT_TRUE(ops.FileIsReadOnly(inDeep));
    // POSIX lets unlink remove a file whatever its own mode, so this refusal is RemoveFile's own
    // rule for read-only files.
    EXPECT_EQ(ops.RemoveFile(inDeep), EACCES);
    ASSERT_EQ(fchmodat(deepFd, "copy.txt", 0644, 0), 0);

    ASSERT_EQ(ops.RenameFile(inDeep, deep + "/moved.txt"), kOk);
    EXPECT_FALSE(existsInDeep("copy.txt"));
    // The first copy had the long path as its target; this one has it as its source.
    ASSERT_EQ(ops.CopyWholeFile(deep + "/moved.txt", tree.path("back.txt"), nullptr), kOk);
    EXPECT_EQ(fopa::test::readFile(tree.path("back.txt")), "through the deep end");
    EXPECT_EQ(ops.RemoveFile(deep + "/moved.txt"), kOk);
    EXPECT_FALSE(existsInDeep("moved.txt"));
}

}  // namespace
