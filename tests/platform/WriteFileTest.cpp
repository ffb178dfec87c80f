// Whole-file writes: the file holds the old bytes or exactly the new ones, never a cut, and what it was
// (mode, a link to it) survives the replacement.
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
using fopa::test::listNames;
using fopa::test::readFile;
using fopa::test::TempTree;

using Names = std::vector<std::string>;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself where stat would follow it, and the S_ISLNK checks below depend
    // on that. A failed call is reported and yields the zeroed mode 0.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST(WriteFileAtomically, ANewFileGetsTheBytesAndTheUsualMode) {
    TempTree tree;
    const mode_t mask = umask(022);
    const std::string bytes("line\r\nwith \0 and \xE9\n\0", 20);
    EXPECT_EQ(writeFileAtomically(tree.path("new.txt"), bytes), kOk);
    umask(mask);
    EXPECT_EQ(readFile(tree.path("new.txt")), bytes);
    EXPECT_EQ(modeOf(tree.path("new.txt")) & 07777, 0644u);
    EXPECT_EQ(listNames(tree.root()), Names{"new.txt"});
}

TEST(WriteFileAtomically, ALongerFileIsReplacedByExactlyTheNewBytesAndKeepsItsMode) {
    TempTree tree;
    // 100000 bytes shrink to 6, so any old tail left behind would show.
    const std::string path = tree.file("script", std::string(100000, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0750), 0);
    EXPECT_EQ(writeFileAtomically(path, "short\n"), kOk);
    EXPECT_EQ(readFile(path), "short\n");
    EXPECT_EQ(modeOf(path) & 07777, 0750u);
    EXPECT_EQ(writeFileAtomically(path, ""), kOk);
    EXPECT_EQ(readFile(path), "");
}

TEST(WriteFileAtomically, WhatIsNotAWritableFileIsRefusedAndLeftAlone) {
    TempTree tree;
    // Renaming over a file needs rights on its directory only, so 0444 on the file would not by
    // itself stop a replacement.
    chmod(tree.file("readonly", "kept").c_str(), 0444);
    tree.file("dir/inner", "kept");
    mkfifo(tree.path("fifo").c_str(), 0644);
    // Taken after the set-up, so the later comparison catches a leftover temporary file or a newly
    // created "missing".
    const Names before = listNames(tree.root());
    const struct {
        std::string path;
        OsError error;
    } cases[] = {
        {tree.path("readonly"), EACCES},
        {tree.path("dir"), EISDIR},
        {tree.path("fifo"), kErrNotRegular},
        {tree.path("missing/new"), ENOENT},
        {"", ENOENT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeFileAtomically(c.path, "new"), c.error) << c.path;
    EXPECT_EQ(listNames(tree.root()), before);
    EXPECT_EQ(readFile(tree.path("readonly")), "kept");
    EXPECT_EQ(readFile(tree.path("dir/inner")), "kept");
}

TEST(WriteFileAtomically, ALinkIsFollowedAndStays) {
    TempTree tree;
    tree.file("real/log", "old");
    // A relative target is resolved from the link's own directory, not from the working directory.
    ASSERT_EQ(symlink("real/log", tree.path("hop").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("hop").c_str(), tree.path("link").c_str()), 0);  // absolute, to a link
    // The directory real exists but future does not, so writing through this link has to create
    // the file.
    ASSERT_EQ(symlink("real/future", tree.path("dangling").c_str()), 0);

    EXPECT_EQ(writeFileAtomically(tree.path("link"), "through two links"), kOk);
    EXPECT_EQ(readFile(tree.path("real/log")), "through two links");
    EXPECT_TRUE(S_ISLNK(modeOf(tree.path("link"))));
    EXPECT_TRUE(S_ISLNK(modeOf(tree.path("hop"))));

    EXPECT_EQ(writeFileAtomically(tree.path("dangling"), "made"), kOk);
    EXPECT_EQ(readFile(tree.path("real/future")), "made");
    EXPECT_TRUE(S_ISLNK(modeOf(tree.path("dangling"))));
}

// A link at the name is followed only when its owner is ours or the directory's: in a sticky directory
// anyone may write to, another user's link to a file only we may write is refused, and nothing is written.
TEST(WriteFileAtomically, ALinkAnotherUserPlantedIsNotFollowed) {
    constexpr uid_t kOther = 12345;
    struct Case {
        const char* name;
        uid_t directoryOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared directory", 0, kOther, false},
        {"our own link there", 0, geteuid(), true},
        {"the directory owner's link", kOther, kOther, true},
        {"a third user's link in someone's directory", kOther, kOther + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string target = tree.file("protected/passwd", "root:x:0:0::/root:/bin/sh\n");
        const std::string shared = tree.dir("tmp");
        chmod(shared.c_str(), 01777);
        ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, c.directoryOwner), 0);
        const std::string link = shared + "/fopa-ok.log";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string refused;
        const OsError error = writeFileAtomically(link, "evil::0:0:::\n", NewFile::Private, &refused);
        if (c.followed) {
            EXPECT_EQ(error, kOk);
            EXPECT_EQ(readFile(target), "evil::0:0:::\n");
        } else {
            EXPECT_EQ(error, kErrForeignLink);
            EXPECT_EQ(refused, link);
            EXPECT_EQ(readFile(target), "root:x:0:0::/root:/bin/sh\n");
            EXPECT_EQ(listNames(shared), Names{"fopa-ok.log"});
        }
    }
}

// Any link on the way is judged alike: another user's link standing for a directory of the path is not
// followed either.
TEST(WriteFileAtomically, ALinkAnotherUserPlantedAsADirectoryIsNotFollowed) {
    TempTree tree;
    const std::string protectedDir = tree.dir("protected");
    const std::string shared = tree.dir("tmp");
    chmod(shared.c_str(), 01777);
    const std::string link = shared + "/d";
    ASSERT_EQ(symlink(protectedDir.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 12345, 12345), 0);
    std::string refused;
    EXPECT_EQ(writeFileAtomically(link + "/ok.log", "log", NewFile::Private, &refused), kErrForeignLink);
    EXPECT_EQ(refused, link);
    EXPECT_EQ(listNames(protectedDir), Names{});
}

// A file another user made at the name in a directory both may write to does not get the log: the new
// file is the user's, made as a new one.
TEST(WriteFileAtomically, AFileAnotherUserPlantedIsNotHandedTheBytes) {
    TempTree tree;
    const std::string shared = tree.dir("tmp");
    chmod(shared.c_str(), 01777);
    const std::string planted = tree.file("tmp/ok.log", "");
    ASSERT_EQ(chown(planted.c_str(), 12345, 12345), 0);
    chmod(planted.c_str(), 0666);
    ASSERT_EQ(writeFileAtomically(planted, "secret log", NewFile::Private), kOk);
    struct stat st {};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(planted), "secret log");
}

// A log is the user's alone when the program makes it; a file it replaces keeps its bits.
TEST(WriteFileAtomically, ANewPrivateFileIsTheUsersAlone) {
    TempTree tree;
    const mode_t before = umask(0);
    EXPECT_EQ(writeFileAtomically(tree.path("new.log"), "log", NewFile::Private), kOk);
    const std::string kept = tree.file("kept.log", "old");
    chmod(kept.c_str(), 0644);
    EXPECT_EQ(writeFileAtomically(kept, "new", NewFile::Private), kOk);
    umask(before);
    EXPECT_EQ(modeOf(tree.path("new.log")) & 07777, 0600u);
    EXPECT_EQ(modeOf(kept) & 07777, 0644u);
}

TEST(WriteFileAtomically, WorksBeyondPathMax) {
    TempTree tree;
    // System calls refuse a path this long when given whole, so the read back uses a descriptor
    // reached component by component.
    const std::string deep = tree.deepDir("deep", PATH_MAX + 100);
    ASSERT_EQ(writeFileAtomically(deep + "/file", "deep bytes"), kOk);
    const int dir = fopa::test::openDirectoryByComponents(deep);
    ASSERT_GE(dir, 0);
    EXPECT_EQ(fopa::test::readFileAt(dir, "file"), "deep bytes");
    close(dir);
}

TEST(WriteFileAtomically, AnUnwritableDirectoryLeavesTheOldFileWhole) {
    // Access rights only bind an unprivileged user; the child reports each failed check as its exit code.
    const int result = fopa::test::runUnprivileged([] {
        TempTree tree;
        const std::string path = tree.file("ok.log", "old log\n");
        // Without write permission no entry can be added or renamed here, yet the file itself
        // stays writable: overwriting it in place would succeed and end in code 2.
        if (chmod(tree.root().c_str(), 0555) != 0) return 1;
        if (writeFileAtomically(path, "new log\n") != EACCES) return 2;
        if (readFile(path) != "old log\n") return 3;
        if (listNames(tree.root()) != Names{"ok.log"}) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
