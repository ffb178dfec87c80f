// The devices beneath files: whether they rotate, as sysfs tells of this machine's own block devices, and
// reads that take only what memory holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/Devices.h"
#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::TempTree;

std::uint64_t deviceOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_dev;
}

std::string firstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// What sysfs says of a block device's directory (a partition's disk is the directory above it).
Rotation saidOf(const std::filesystem::path& block) {
    const std::filesystem::path own = block / "queue" / "rotational";
    const std::string said =
        firstLine(std::filesystem::exists(own) ? own : block / ".." / "queue" / "rotational");
    return said == "1" ? Rotation::Rotating : said == "0" ? Rotation::Solid : Rotation::Unknown;
}

// Virtio and Xen disks (vda, vdb1, xvda) claim a rotation their host does not tell: not believed.
bool hostHides(const std::filesystem::path& block) {
    const std::string name = block.filename().string();
    return name.starts_with("vd") || name.starts_with("xvd");
}

// What the program answers of a block device's directory.
Rotation expectedOf(const std::filesystem::path& block) {
    return hostHides(block) ? Rotation::Unknown : saidOf(block);
}

// Every block device of the machine (disks, partitions, zram, loop, device-mapper) answers what sysfs says,
// but for the virtual disks whose host does not tell.
// Each block device of the machine (its sysfs directory and its number) whose name begins with `prefix`;
// how many there were. Nothing without sysfs.
template <typename Visit>
int forEachBlockDevice(std::string_view prefix, const Visit& visit) {
    const std::filesystem::path blocks = "/sys/class/block";
    if (!std::filesystem::exists(blocks)) return 0;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(blocks)) {
        const std::filesystem::path block = std::filesystem::canonical(entry.path());
        if (!block.filename().string().starts_with(prefix)) continue;
        unsigned major = 0, minor = 0;
        EXPECT_EQ(std::sscanf(firstLine(block / "dev").c_str(), "%u:%u", &major, &minor), 2) << block;
        visit(block, makedev(major, minor));
        ++seen;
    }
    return seen;
}

TEST(DeviceRotation, EveryBlockDeviceAnswersWhatTheSystemSaysOfIt) {
    if (!std::filesystem::exists("/sys/class/block")) GTEST_SKIP() << "no sysfs here";
    const int seen = forEachBlockDevice("", [](const std::filesystem::path& block, dev_t device) {
        SCOPED_TRACE(block.string());
        EXPECT_NE(saidOf(block), Rotation::Unknown);
        EXPECT_EQ(deviceRotation(device), expectedOf(block));
    });
    EXPECT_GT(seen, 0);
}

// /tmp on a disk answers for that disk; proc, a tmpfs and sysfs itself have no block device.
TEST(DeviceRotation, FilesOfTmpAnswerForTheirDiskAndVirtualFileSystemsAreNotKnown) {
    const std::uint64_t tmp = deviceOf("/tmp");
    const std::filesystem::path block =
        "/sys/dev/block/" + std::to_string(major(tmp)) + ":" + std::to_string(minor(tmp));
    EXPECT_EQ(deviceRotation(tmp), std::filesystem::exists(block)
                                       ? expectedOf(std::filesystem::canonical(block))
                                       : Rotation::Unknown);
    EXPECT_EQ(deviceRotation(deviceOf("/proc/self")), Rotation::Unknown);
    EXPECT_EQ(deviceRotation(deviceOf("/sys")), Rotation::Unknown);
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
        EXPECT_EQ(deviceRotation(deviceOf("/dev/shm")), Rotation::Unknown);
    }
    EXPECT_EQ(deviceRotation(makedev(4095, 1048575)), Rotation::Unknown);  // no such device
}

// This machine's virtio disks say they rotate; the program takes them for not known, as any virtual disk.
TEST(DeviceRotation, AVirtioDiskThatSaysItRotatesIsNotKnown) {
    if (!std::filesystem::exists("/sys/class/block")) GTEST_SKIP() << "no sysfs here";
    const int seen = forEachBlockDevice("vd", [](const std::filesystem::path& block, dev_t device) {
        SCOPED_TRACE(block.string() + " says rotational " + firstLine(block / "queue" / "rotational"));
        EXPECT_EQ(deviceRotation(device), Rotation::Unknown);
    });
    if (seen == 0) GTEST_SKIP() << "no virtio disk here";
}

// Asks the system to forget the file's cached pages (once they are on the disk), as after a cold boot.
void dropFromMemory(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fdatasync(fd), 0);
    EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    close(fd);
}

// Reads `size` bytes from the start of the file without the read-ahead that would bring more.
void readStart(const std::string& path, std::size_t size) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM), 0);
    std::string bytes(size, '\0');
    EXPECT_EQ(read(fd, bytes.data(), size), static_cast<ssize_t>(size));
    close(fd);
}

bool dropsPages(const std::string& path) {
    struct statfs fs {};
    return statfs(path.c_str(), &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
}

// A file just written is in memory: read whole from there. Dropped from memory, wholly or past its first
// page, it is not read, its identity is told; waiting for the device reads it.
TEST(ReadFirstBytes, FromMemoryOnlyReadsWhatMemoryHoldsAndTellsTheRest) {
    TempTree tree;
    const std::string content(std::size_t{1} << 20, 'm');
    const std::string path = tree.file("file", content);
    std::string bytes;
    FileId id;
    EXPECT_EQ(readFirstBytes(path, 70000, bytes, id, Wait::MemoryOnly), kOk);
    EXPECT_EQ(bytes, content.substr(0, 70000));
    EXPECT_EQ(id, fileId(path));
    if (!dropsPages(path)) GTEST_SKIP() << "this file system keeps its pages";
    for (const std::size_t kept : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE(kept);
        dropFromMemory(path);
        if (kept) readStart(path, kept);
        id = {};
        bytes = "left";
        EXPECT_EQ(readFirstBytes(path, 70000, bytes, id, Wait::MemoryOnly), kErrNotInMemory);
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(id, fileId(path));
        EXPECT_EQ(readFirstBytes(path, 70000, bytes, id, Wait::ForDevice), kOk);
        EXPECT_EQ(bytes, content.substr(0, 70000));
    }
}

// Waiting for no device changes nothing of what fails, nor of a file shorter than the limit.
TEST(ReadFirstBytes, FromMemoryOnlyFailsAsAnyRead) {
    TempTree tree;
    const std::string small = tree.file("small", "abc");
    tree.dir("dir");
    std::string bytes;
    FileId id;
    EXPECT_EQ(readFirstBytes(small, 100, bytes, id, Wait::MemoryOnly), kOk);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(readFirstBytes(tree.path("missing"), 100, bytes, id, Wait::MemoryOnly), ENOENT);
    EXPECT_EQ(readFirstBytes(tree.path("dir"), 100, bytes, id, Wait::MemoryOnly), kErrNotRegular);
}

}  // namespace
