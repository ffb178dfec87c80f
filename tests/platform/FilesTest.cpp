// File identity, whole-file reads and devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::TempTree;

// The tests check how files are identified, how their whole content is handed to a callback in
// pieces, and which device a path belongs to. Received collects what readWholeFile delivers but
// keeps only a short tail, so even a file beyond 4 GiB can be checked without holding it in
// memory. deviceOfExisting asks lstat directly and gives the value that deviceOf is compared with.
std::uint64_t deviceOfExisting(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_dev;
}

TEST(FileId, IdentifiesHardLinksAsOneFileAndLinksAsThemselves) {
    TempTree tree;
    const std::string file = tree.file("file", "same");
    const std::string copy = tree.file("copy", "same");
    ASSERT_EQ(link(file.c_str(), tree.path("hard-link").c_str()), 0);
    ASSERT_EQ(symlink("file", tree.path("soft-link").c_str()), 0);
    // Checked first, because two empty results would compare equal and the hard link check would
    // pass without proving anything.
    ASSERT_TRUE(fileId(file));
    EXPECT_EQ(fileId(tree.path("hard-link")), fileId(file));
    EXPECT_NE(fileId(copy), fileId(file));
    EXPECT_NE(fileId(tree.path("soft-link")), fileId(file));
    EXPECT_FALSE(fileId(tree.path("missing")));
}

// Counts what readWholeFile hands over and keeps its last bytes.
struct Received {
    std::uint64_t bytes = 0;
    int calls = 0;
    std::string tail;
    // The callback holds a pointer to this object, so the object must stay in place for as long as
    // the callback is used.
    std::function<void(const unsigned char*, std::size_t)> sink() {
        return [this](const unsigned char* data, std::size_t size) {
            bytes += size;
            ++calls;
            tail.append(reinterpret_cast<const char*>(data), size);
            // Trimming after each piece keeps the last 16 bytes even when they arrive in several
            // small pieces.
            if (tail.size() > 16) tail.erase(0, tail.size() - 16);
        };
    }
};

TEST(ReadWholeFile, HandsOverEveryByte) {
    TempTree tree;
    // The odd size leaves a shorter last piece for any even buffer size, and the marker at its end
    // shows whether that piece arrived.
    std::string content(3'000'001, 'a');
    content.replace(content.size() - 4, 4, "last");
    const std::string path = tree.file("file", content);
    Received received;
    ASSERT_EQ(readWholeFile(path, received.sink()), kOk);
    EXPECT_EQ(received.bytes, content.size());
    EXPECT_EQ(received.tail.substr(received.tail.size() - 4), "last");
}

TEST(ReadWholeFile, EmptyFileGivesNoBytes) {
    TempTree tree;
    Received received;
    EXPECT_EQ(readWholeFile(tree.file("empty"), received.sink()), kOk);
    // The end of the file must not be announced by a call with zero bytes.
    EXPECT_EQ(received.calls, 0);
}

TEST(ReadWholeFile, ReadsFilesBeyondFourGiB) {
    TempTree tree;
    const std::string path = tree.file("sparse");
    // 4 GiB + 5 is 4294967301; a 32-bit counter would wrap to 5.
    const off_t size = (off_t{4} << 30) + 5;
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // ftruncate leaves a hole that reads as zeros, so on file systems with sparse files the
        // test needs hardly any disk space.
        ASSERT_EQ(ftruncate(fd, size - 5), 0);
        ASSERT_EQ(pwrite(fd, "tail!", 5, size - 5), 5);
        close(fd);
    }
    Received received;
    ASSERT_EQ(readWholeFile(path, received.sink()), kOk);
    EXPECT_EQ(received.bytes, static_cast<std::uint64_t>(size));
    // The tail of 16 bytes is 11 zeros from the hole followed by the 5 bytes written.
    EXPECT_EQ(received.tail, std::string(11, '\0') + "tail!");
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFile) {
    TempTree tree;
    tree.file("file");
    tree.dir("dir");
    symlink("file", tree.path("link").c_str());
    mkfifo(tree.path("fifo").c_str(), 0644);
    const struct {
        const char* name;
        OsError error;
    } cases[] = {
        {"missing", ENOENT},
        {"dir", kErrNotRegular},
        {"link", kErrLinkMet},     // never followed
        {"fifo", kErrNotRegular},  // without waiting for a writer
    };
    for (const auto& c : cases) {
        Received received;
        EXPECT_EQ(readWholeFile(tree.path(c.name), received.sink()), c.error) << c.name;
        EXPECT_EQ(received.calls, 0) << c.name;
    }
}

TEST(DeviceOf, IsTheDeviceOfThePathOrOfItsDeepestExistingAncestor) {
    TempTree tree;
    const std::string file = tree.file("dir/file");
    const std::uint64_t device = deviceOfExisting(tree.root());
    EXPECT_EQ(deviceOf(file), device);
    EXPECT_EQ(deviceOf(tree.path("dir/not/yet/there")), device);
    // Below a regular file the system answers ENOTDIR, not ENOENT, and the search must go up to
    // the parent in that case too.
    EXPECT_EQ(deviceOf(tree.path("dir/file/below-a-file")), device);
    EXPECT_EQ(deviceOf("/dev/shm/fopa-not-there/x"), deviceOfExisting("/dev/shm"));
    // An empty path has no ancestor to fall back on, so there is no device.
    EXPECT_FALSE(deviceOf(""));
}

}  // namespace
