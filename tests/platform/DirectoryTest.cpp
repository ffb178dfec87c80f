// Reading directories by descriptor: what is listed, what is counted, what is left out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace platform;
using fopa::test::TempTree;

// Looking entries up by name keeps the tests independent of the order in which the directory
// returns them. The entries are copied, so the map outlives the listing. Of two entries with one
// name, emplace keeps the first.
std::map<std::string, DirEntry> byName(const DirListing& listing) {
    std::map<std::string, DirEntry> entries;
    for (const DirEntry& entry : listing.entries)
        entries.emplace(entry.name, entry);
    return entries;
}

// Runs `check` in a child process without root's power over permissions; returns its exit code.
int exitCodeAsUnprivilegedUser(const std::function<int()>& check) {
    // An exit status carries only 8 bits, enough for the small errno values passed here, such as
    // EACCES (13). The child leaves by _exit, so it does not run the exit handlers or flush the
    // buffers it inherited from the test process.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it. Without root the user stays the same.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Builds one directory holding each kind of entry that the listing must tell apart: plain and
// read-only files, directories, unusual names, links and a fifo.
class DirectoryRead : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("top/file.txt", "hello", fopa::test::localTime(2021, 6, 1, 12, 0, 10));
        chmod(tree.file("top/readonly.txt", "x").c_str(), 0444);
        tree.file("top/sub/inner.txt");
        chmod(tree.dir("top/readonly-sub").c_str(), 0555);
        tree.file("top/" + kLongName);
        tree.file("top/" + kOddName, "odd");
        // The targets are relative, so they resolve from within top, wherever the temporary tree
        // lies. One link leads to a file, one to a directory and one nowhere.
        symlink("file.txt", tree.path("top/link-to-file").c_str());
        symlink("sub", tree.path("top/link-to-dir").c_str());
        symlink("nowhere", tree.path("top/dangling").c_str());
        mkfifo(tree.path("top/fifo").c_str(), 0644);
    }

    const std::string kLongName = std::string(251, 'n') + ".txt";  // 255 bytes, the longest name
    const std::string kOddName = "line\nbreak \xFF\xFE";           // not UTF-8
    TempTree tree;
};

TEST_F(DirectoryRead, ListsFilesAndDirectoriesWithTheirAttributes) {
    const Directory dir = Directory::open(tree.path("top"));
    ASSERT_TRUE(dir.isOpen()) << errorText(dir.error());
    const DirListing listing = dir.read();
    ASSERT_EQ(listing.error, kOk);

    const struct {
        std::string name;
        std::uint32_t attr;
        std::int64_t size;
    } expected[] = {
        {"file.txt", kAttrArchive, 5}, {"readonly.txt", kAttrArchive | kAttrReadOnly, 1},
        {"sub", kAttrDirectory, 0},    {"readonly-sub", kAttrDirectory | kAttrReadOnly, 0},
        {kLongName, kAttrArchive, 0},  {kOddName, kAttrArchive, 3},
    };
    const auto entries = byName(listing);
    // Equal counts here and a successful lookup of each expected name below together prove that
    // nothing else was listed.
    EXPECT_EQ(entries.size(), std::size(expected));  // no ".", "..", links or fifo
    for (const auto& e : expected) {
        const auto found = entries.find(e.name);
        // Must be an ASSERT: going on would dereference the end iterator.
        ASSERT_NE(found, entries.end()) << e.name;
        EXPECT_EQ(found->second.attr, e.attr) << e.name;
        EXPECT_EQ(found->second.size, e.size) << e.name;
    }
    // The fifo is left out as well but does not count as a link, so the number is 3 and not 4.
    EXPECT_EQ(listing.symlinksSkipped, 3);
}

TEST_F(DirectoryRead, StampIsTheLastWriteInLocalTime) {
    const auto entries = byName(Directory::open(tree.path("top")).read());
    // tm counts years from 1900 and months from 0, so June 2021 is year 121, month 5.
    const std::tm tm = unpackStamp(entries.at("file.txt").stamp);
    EXPECT_EQ(std::tie(tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
              std::make_tuple(2021 - 1900, 5, 1, 12, 0, 10));
}

// Reading a directory to its end leaves the descriptor's position there; a second read that did
// not start over would find nothing.
TEST_F(DirectoryRead, ReadsTheSameEntriesEachTime) {
    const Directory dir = Directory::open(tree.path("top"));
    const DirListing first = dir.read();
    const DirListing second = dir.read();
    EXPECT_EQ(second.entries.size(), first.entries.size());
    EXPECT_EQ(second.symlinksSkipped, first.symlinksSkipped);
}

TEST_F(DirectoryRead, OpensChildrenButNeverThroughALink) {
    const Directory top = Directory::open(tree.path("top"));
    const Directory sub = top.openChild("sub");
    ASSERT_TRUE(sub.isOpen());
    const DirListing inner = sub.read();
    ASSERT_EQ(inner.entries.size(), 1u);
    EXPECT_EQ(inner.entries[0].name, "inner.txt");

    const struct {
        std::string name;
        OsError error;
    } refused[] = {
        {"link-to-dir",
         ENOTDIR},  // O_NOFOLLOW with O_DIRECTORY: a link is not a directory {"file.txt", ENOTDIR},
        {"missing", ENOENT},
        {"sub/..", EINVAL},  // a single name, never a path
        {"", EINVAL},
    };
    // A refused child still gives a Directory object. It keeps the error of its opening, and
    // read() reports that same error instead of an empty success.
    for (const auto& r : refused) {
        const Directory child = top.openChild(r.name);
        EXPECT_FALSE(child.isOpen()) << r.name;
        EXPECT_EQ(child.error(), r.error) << r.name;
        EXPECT_EQ(child.read().error, r.error) << r.name;
    }
}

// Unlike openChild, which refuses this same link, open follows it: the one entry found is sub's
// inner.txt.
TEST_F(DirectoryRead, FollowsALinkGivenAsTheRoot) {
    const Directory root = Directory::open(tree.path("top/link-to-dir"));
    ASSERT_TRUE(root.isOpen());
    EXPECT_EQ(root.read().entries.size(), 1u);
}

TEST(DirectoryOpen, MissingDirectoryReportsItsError) {
    TempTree tree;
    const Directory dir = Directory::open(tree.path("missing"));
    EXPECT_FALSE(dir.isOpen());
    EXPECT_EQ(dir.error(), ENOENT);
    const DirListing listing = dir.read();
    EXPECT_EQ(listing.error, ENOENT);
    EXPECT_TRUE(listing.entries.empty());
}

TEST(DirectoryOpen, UnreadableDirectoriesReportPermissionDenied) {
    TempTree tree;
    // Lets the unprivileged user pass through the root, so that EACCES can come only from the
    // directories under test.
    chmod(tree.root().c_str(), 0755);
    // Mode 0 shuts out the owner too, so the check also holds when the tests run without root.
    chmod(tree.dir("closed").c_str(), 0);
    tree.file("unsearchable/file.txt");
    // Without search permission the names can be read but the entries' attributes cannot. The read
    // must then fail as a whole, not return a listing with entries missing.
    chmod(tree.path("unsearchable").c_str(), 0444);  // names readable, entries not
    EXPECT_EQ(exitCodeAsUnprivilegedUser([&] { return Directory::open(tree.path("closed")).read().error; }),
              EACCES);
    EXPECT_EQ(
        exitCodeAsUnprivilegedUser([&] { return Directory::open(tree.path("unsearchable")).read().error; }),
        EACCES);
}

}  // namespace

namespace {

using fopa::test::PrivateVolume;
using fopa::test::ScopedEnvironment;

// The desktop's trash directories are left out of a listing and counted, wherever a tree holds one; a
// directory with a trash's name that is not one is the user's and listed.
TEST(DirectoryTrash, TheDesktopsTrashesAreLeftOutAndCountedOthersOfTheirNamesAreListed) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    const std::string& top = volume.root();
    // Parents stand before their children, because mkdir creates one level at a time.
    for (const char* name : {".Trash-0", ".Trash-1001", ".Trash", ".Trash-x", "sub", "sub/.Trash-0", "home",
                             "home/Trash", "other", "other/Trash"})
        ASSERT_EQ(mkdir((top + "/" + name).c_str(), 0700), 0) << name;
    ScopedEnvironment env;
    // Makes home/Trash the user's home trash, which leaves other/Trash an ordinary directory of
    // the same name.
    env.set("XDG_DATA_HOME", top + "/home");

    const DirListing atTop = Directory::open(top).read();
    std::vector<std::string> names;
    for (const auto& [name, entry] : byName(atTop))
        names.push_back(name);
    // The map has sorted the names, and a dot sorts before letters. Of the seven directories at
    // the top these four are listed; .Trash-x is among them because its suffix is not a number.
    EXPECT_EQ(names, (std::vector<std::string>{".Trash-x", "home", "other", "sub"}));
    EXPECT_EQ(atTop.trashesSkipped, 3);

    // Below the top of the volume, .Trash-0 is nobody's trash.
    EXPECT_EQ(byName(Directory::open(top + "/sub").read()).count(".Trash-0"), 1u);
    // Only the home trash itself is left out, not another directory named Trash.
    EXPECT_EQ(Directory::open(top + "/home").read().trashesSkipped, 1);
    EXPECT_EQ(byName(Directory::open(top + "/other").read()).count("Trash"), 1u);
}

}  // namespace
