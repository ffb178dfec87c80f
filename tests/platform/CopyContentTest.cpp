// What a copy carries over besides the bytes, and what it must not: holes stay holes, a clone shares the
// source's blocks, owner and group are kept where they can be and privileges are never handed out, and a
// source that changes during its copy is never taken for copied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::readFile;
using fopa::test::statOf;
using fopa::test::TempTree;

// Being off_t, it makes products such as 32 * kMiB off_t too, the type that truncate and st_size
// use.
constexpr off_t kMiB = off_t{1} << 20;

// Opens without O_TRUNC, so bytes outside the written range and a larger size stay as they were;
// writing past the end leaves a gap that reads as zeros. A failed ASSERT returns from this helper
// only, and the calling test goes on.
void writeAt(const std::string& path, off_t offset, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

TEST(CopyContent, HolesStayHoles) {
    TempTree tree;
    const std::string source = tree.path("sparse");
    writeAt(source, 0, "head");
    writeAt(source, 12 * kMiB, std::string(8192, 'm'));
    ASSERT_EQ(truncate(source.c_str(), 32 * kMiB), 0);  // a hole at the end too
    // st_blocks counts units of 512 bytes whatever the file system's block size. If the gaps were
    // filled on this file system, the test stops here instead of blaming the copy.
    ASSERT_LT(statOf(source).st_blocks * 512, kMiB);

    ASSERT_EQ(systemFileOps().CopyWholeFile(source, tree.path("copy"), nullptr), kOk);
    const struct stat copy = statOf(tree.path("copy"));
    EXPECT_EQ(copy.st_size, 32 * kMiB);
    // The 16 extra units allow 8 KiB for differences in allocation; a copy with its holes filled
    // would need 65536 units.
    EXPECT_LE(copy.st_blocks, statOf(source).st_blocks + 16);  // what the data needs, not 32 MiB
    EXPECT_EQ(readFile(tree.path("copy")), readFile(source));
}

TEST(CopyContent, AFileWithoutHolesIsCopiedWhole) {
    TempTree tree;
    // The 17 extra bytes make the size, 3145745, no multiple of a power-of-two buffer, so the last
    // short piece is tested too. The pattern repeats every 251 bytes, so a block put at a wrong
    // power-of-two offset would not match.
    std::string content(3 * kMiB + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    const std::string source = tree.file("dense", content);
    ASSERT_EQ(systemFileOps().CopyWholeFile(source, tree.path("copy"), nullptr), kOk);
    EXPECT_EQ(readFile(tree.path("copy")), content);
    EXPECT_GE(statOf(tree.path("copy")).st_blocks * 512, static_cast<off_t>(content.size()));
}

TEST(CopyContent, ASourceRewrittenInPlaceDuringItsCopyFailsTheCopy) {
    TempTree tree;
    const std::string source = tree.file("source", std::string(3 * kMiB, 'a'));
    tree.file("target", "old");
    bool written = false;
    // The progress callback serves as the hook for changing the source while the copy runs. It
    // returns kOk, so the expected failure cannot come from the callback asking to stop, and
    // `written` limits the change to the first call.
    const CopyProgress rewrite = [&](std::uint64_t) {
        if (!written) writeAt(source, 0, "b");  // same size, new content
        written = true;
        return kOk;
    };
    EXPECT_EQ(systemFileOps().CopyWholeFile(source, tree.path("target"), rewrite), kErrSourceChanged);
    EXPECT_EQ(readFile(tree.path("target")), "old");
    // Besides the old target being intact, no partly written file may remain beside it.
    EXPECT_EQ(fopa::test::listNames(tree.root()), (std::vector<std::string>{"source", "target"}));
}

// ---- Owner and special bits ----

constexpr uid_t kNobody = 65534;

// A set-user-ID and set-group-ID program of another user, readable by everyone.
std::string privilegedProgram(TempTree& tree, uid_t owner, gid_t group) {
    // Everyone may write to the directory, so the unprivileged user can create a copy there.
    chmod(tree.root().c_str(), 0777);
    std::string program = tree.file("program", "#!/bin/sh\n");
    // The owner is set before the mode because Linux clears the set-ID bits of an executable when
    // its owner changes; in the other order 06755 could end as 0755.
    EXPECT_EQ(chown(program.c_str(), owner, group), 0);
    EXPECT_EQ(chmod(program.c_str(), 06755), 0);
    return program;
}

TEST(CopyOwner, RootKeepsTheOwnerTheGroupAndWithThemTheSpecialBits) {
    if (!fopa::test::runningAsRoot()) GTEST_SKIP() << "needs root to give a file to another user";
    TempTree tree;
    const std::string program = privilegedProgram(tree, kNobody, kNobody);
    ASSERT_EQ(systemFileOps().CopyWholeFile(program, tree.path("copy"), nullptr), kOk);
    const struct stat copy = statOf(tree.path("copy"));
    EXPECT_EQ(copy.st_uid, kNobody);  // not a root set-user-ID program
    EXPECT_EQ(copy.st_gid, kNobody);
    EXPECT_EQ(copy.st_mode & 07777, 06755u);
}

TEST(CopyOwner, AUserCopyingAnotherUsersProgramGetsNoPrivilege) {
    if (!fopa::test::runningAsRoot()) GTEST_SKIP() << "needs root to lay a program of another user";
    TempTree tree;
    const std::string program = privilegedProgram(tree, 0, 0);
    const std::string copy = tree.path("copy");
    // Lambda results are distinct numbers, so a failing test shows which step went wrong: 3 for
    // the owner, 4 for the mode.
    const int result = fopa::test::runUnprivileged([&] {
        if (systemFileOps().CopyWholeFile(program, copy, nullptr) != kOk) return 1;
        struct stat st {};
        if (lstat(copy.c_str(), &st) != 0) return 2;
        if (st.st_uid != kNobody) return 3;
        if ((st.st_mode & 07777) != 0755) return 4;  // both special bits dropped, the rest kept
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(CopyOwner, AUsersOwnProgramKeepsItsBits) {
    TempTree tree;
    chmod(tree.root().c_str(), 0777);
    const std::string copy = tree.path("copy");
    const std::string program = tree.path("program");
    // The program is created inside the lambda so that it belongs to the unprivileged user. The
    // copy then has the same owner, and keeping 04755 gives nobody new rights.
    const int result = fopa::test::runUnprivileged([&] {
        const int fd = open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700);
        if (fd < 0) return 1;
        close(fd);
        // The mode given to open is cut by the umask and chmod's is not, so the source has exactly
        // 04755.
        if (chmod(program.c_str(), 04755) != 0) return 2;
        if (systemFileOps().CopyWholeFile(program, copy, nullptr) != kOk) return 3;
        struct stat st {};
        if (lstat(copy.c_str(), &st) != 0 || (st.st_mode & 07777) != 04755) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// ---- Clones ----

// A small btrfs file system on a loop device, mounted for the test when this machine lets it be made.
class LoopBtrfs {
public:
    // Each step that fails records its reason and returns with mounted_ still false, so the test
    // can skip with that reason instead of failing.
    LoopBtrfs() {
        if (!fopa::test::runningAsRoot()) {
            why_ = "needs root to mount a file system";
            return;
        }
        const std::string image = base_.path("btrfs.img");
        mount_ = base_.dir("mnt");
        // truncate makes the image sparse, so its 300 MiB take up disk space only as they are
        // written.
        const std::string make =
            "truncate -s 300M '" + image + "' && mkfs.btrfs -q '" + image + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            why_ = "mkfs.btrfs (btrfs-progs) cannot make a file system here";
            return;
        }
        if (std::system(("mount -o loop '" + image + "' '" + mount_ + "' 2>/dev/null").c_str()) != 0) {
            why_ = "this machine does not let the test mount a loop device";
            return;
        }
        mounted_ = true;
    }
    // This body runs before the members are destroyed, so the file system is detached before base_
    // goes. MNT_DETACH works even while something still uses the mount.
    ~LoopBtrfs() {
        if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
    }
    LoopBtrfs(const LoopBtrfs&) = delete;
    LoopBtrfs& operator=(const LoopBtrfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return why_; }
    std::string path(const std::string& name) const { return mount_ + "/" + name; }

private:
    TempTree base_;
    std::string mount_;
    bool mounted_ = false;
    std::string why_;
};

// Whether every extent of the file is shared with another file.
bool everyExtentShared(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    constexpr unsigned kExtents = 64;
    // The kernel fills in a header followed directly by an array of extents, so one buffer holds
    // both. The vector zeroes it, which sets fm_start to 0, the beginning of the file.
    std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    // Flushes the file first, so that data still waiting in memory has its extents allocated
    // before they are reported.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtents;
    const bool mapped = ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    close(fd);
    // Without the check for zero extents, the loop below would have nothing to refuse and an empty
    // file would count as shared.
    if (!mapped || map->fm_mapped_extents == 0) return false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0) return false;
    return true;
}

TEST(CopyContent, OnAFileSystemThatCanCloneACopyIsAClone) {
    LoopBtrfs btrfs;
    if (!btrfs.mounted()) GTEST_SKIP() << "no btrfs loop file system: " << btrfs.whyNot();
    std::string content(8 * kMiB, '\0');
    // The i / 4096 term makes neighbouring pages differ: byte 0 is 0, while byte 4096 is 53248 +
    // 1, whose low byte is 1.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + i / 4096);
    {
        const int fd = open(btrfs.path("source").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
    }
    ASSERT_EQ(systemFileOps().CopyWholeFile(btrfs.path("source"), btrfs.path("copy"), nullptr), kOk);
    EXPECT_EQ(readFile(btrfs.path("copy")), content);
    // Equal content cannot tell a clone from a copy made byte by byte; only the extents' shared
    // flag can.
    EXPECT_TRUE(everyExtentShared(btrfs.path("copy")));
}

}  // namespace
