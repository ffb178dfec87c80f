// The desktop trash: where a file goes on each kind of volume, what its .trashinfo says, and that no failure
// ever loses the file (it stays in place or is whole in the trash).
#include "platform/Trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "tests/support/TempTree.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace platform;
using fopa::test::exists;
using fopa::test::kEverything;
using fopa::test::listNames;
using fopa::test::PrivateVolume;
using fopa::test::readFile;
using fopa::test::runUnprivileged;
using fopa::test::ScopedEnvironment;
using fopa::test::statOf;
using fopa::test::TempTree;
using fopa::test::TestHome;
using fopa::test::Tree;
using fopa::test::treeOf;
using Names = std::vector<std::string>;

// Trashes, links, restores and swaps files under a throwaway home or on a privately mounted
// volume, then reads the outcome back from disk. A TrashEntry ties the steps together: moveToTrash
// or linkIntoTrash fills it, its filePath() and infoPath() lead to the two files in the trash, and
// the restore functions take it back. Tables of cases prepare or alter the trash around these
// steps, and snapshots of the tree show that a refusal left it alone. TestHome has to be made
// before the first trash call, because its environment decides where the home trash lies.
const std::string kUid = std::to_string(geteuid());
constexpr uid_t kStranger = 12345;  // another local user: the tests run as root and can give files away

// lchown changes a link itself, not its target. A failure is recorded but does not stop the
// calling test.
void giveAway(const std::string& path) {
    if (lchown(path.c_str(), kStranger, kStranger) != 0) ADD_FAILURE() << "cannot give " << path << " away";
}

// Opening with "w" truncates an existing file in place, so the file keeps its inode and only its
// bytes change. The ASSERT leaves this function only; the caller goes on.
void writeText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

// The .trashinfo's three lines, and the original path its Path= gives back.
void expectTrashInfo(const TrashEntry& entry, const std::string& originalPath) {
    // regex_match has to cover the whole text, so an extra line before or after the three makes it
    // fail. The single group catches the encoded path.
    const std::string info = readFile(entry.infoPath());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        info, match,
        std::regex(
            "\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
    EXPECT_EQ(percentDecodePath(match[1].str()), originalPath);
    for (const char c : match[1].str())  // nothing but letters, digits, "/-._~" and escapes
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                    std::string("/-._~%").find(c) != std::string::npos)
            << match[1].str();
}

TEST(TrashTest, AFileOnTheHomeVolumeIsRenamedIntoTheHomeTrashWithItsInfo) {
    // With XDG_DATA_HOME set and without it: the default is ~/.local/share/Trash.
    for (const bool withDataHome : {true, false}) {
        SCOPED_TRACE(withDataHome ? "XDG_DATA_HOME" : "default");
        TestHome home;
        // Has to come before the first trash call, which reads the environment to find the home
        // trash.
        if (!withDataHome) home.env.unset("XDG_DATA_HOME");
        const std::string trash = withDataHome ? home.trashDir() : home.tree.path("home/.local/share/Trash");
        TempTree tree;
        // The blank, percent sign, accent and tab need escapes in Path=, yet the name under files/
        // must keep them as they are.
        const std::string name = "a b%é\t.txt";
        const std::string path = tree.file("dir/" + name, "content", 1000000000);
        // Taken before the move, when the path still leads to the file; the same number afterwards
        // proves a rename.
        const ino_t inode = statOf(path).st_ino;

        TrashEntry entry;
        ASSERT_EQ(moveToTrash(path, entry), kOk);
        EXPECT_EQ(entry.dir, trash);
        EXPECT_EQ(entry.name, name);
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(readFile(entry.filePath()), "content");
        EXPECT_EQ(statOf(entry.filePath()).st_ino, inode);  // renamed, not copied
        EXPECT_EQ(statOf(entry.filePath()).st_mtime, 1000000000);
        expectTrashInfo(entry, path);
        EXPECT_EQ(statOf(trash).st_mode & 0777, 0700u);
        // The entry knows its file and the .trashinfo it wrote, and the trash is searched back to the same.
        EXPECT_EQ(entry.id, fileState(entry.filePath())->id);
        EXPECT_EQ(entry.info, readFile(entry.infoPath()));
        EXPECT_EQ(findInTrash(path, entry.id), entry);
    }
}

TEST(TrashTest, NamesThatClashGetACounterBeforeTheExtension) {
    TestHome home;
    TempTree tree;
    // A file left in files/ without its .trashinfo keeps its name too.
    tree.dir("x");
    std::string trashDir;
    // The orphan is written straight into files/ below, so this call must already have created
    // that directory and not just named it.
    ASSERT_EQ(trashDirectoryFor(tree.path("x"), trashDir), kOk);
    const std::string orphan = trashDir + "/files/same.3.txt";
    {
        std::FILE* file = std::fopen(orphan.c_str(), "w");
        std::fputs("orphan", file);
        std::fclose(file);
    }
    Names names;
    for (int i = 0; i < 3; ++i) {
        const std::string path = tree.file("d" + std::to_string(i) + "/same.txt", std::to_string(i));
        TrashEntry entry;
        ASSERT_EQ(moveToTrash(path, entry), kOk);
        EXPECT_EQ(readFile(entry.filePath()), std::to_string(i));
        expectTrashInfo(entry, path);
        names.push_back(entry.name);
    }
    // File 0 finds same.txt free. File 1 finds it taken and becomes same.2.txt. File 2 would be
    // same.3.txt, but the orphan holds that name in files/, so it gets same.4.txt. Looking at
    // info/ alone would have overwritten the orphan.
    EXPECT_EQ(names, (Names{"same.txt", "same.2.txt", "same.4.txt"}));
    EXPECT_EQ(readFile(orphan), "orphan");
    const std::string noExtension = tree.file("e/README", "r");
    TrashEntry first, second;
    ASSERT_EQ(moveToTrash(noExtension, first), kOk);
    ASSERT_EQ(moveToTrash(tree.file("f/README", "r2"), second), kOk);
    // With no extension to go before, the counter ends the name.
    EXPECT_EQ(second.name, "README.2");
}

TEST(TrashTest, ManyFilesOfOneNameGetNamesOfTheirOwnQuickly) {
    TestHome home;
    TempTree tree;
    std::set<std::string> names;
    for (int i = 0; i < 40; ++i) {
        TrashEntry entry;
        ASSERT_EQ(moveToTrash(tree.file("d" + std::to_string(i) + "/index.html", std::to_string(i)), entry),
                  kOk);
        EXPECT_EQ(readFile(entry.filePath()), std::to_string(i));
        EXPECT_TRUE(entry.name.ends_with(".html")) << entry.name;
        names.insert(entry.name);
    }
    // A set drops duplicates, so 40 names here mean that no two files shared one. Of the counters
    // only 9 is asked for by name below; the form of the later ones is left open apart from the
    // .html ending.
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(listNames(home.trashDir() + "/files").size(), 40u);
    EXPECT_TRUE(names.count("index.9.html"));
}

TEST(TrashTest, ATrashRemovedWhileTheProgramRunsIsMadeAgain) {
    TestHome home;
    TempTree tree;
    TrashEntry entry;
    ASSERT_EQ(moveToTrash(tree.file("a", "1"), entry), kOk);
    // Emptied by removing its directories, then a new one in its place.
    std::filesystem::remove_all(home.trashDir());
    // The first move left the library with a trash it had already found. The removed directory
    // must not be used again, so the file has to turn up under the path itself.
    ASSERT_EQ(moveToTrash(tree.file("b", "2"), entry), kOk);
    EXPECT_EQ(readFile(home.trashDir() + "/files/b"), "2");
    std::filesystem::remove_all(home.trashDir());
    // This time another directory stands at the same path, made by someone other than the library,
    // with the modes the umask leaves. It has to be taken up in place of the one known before.
    std::filesystem::create_directories(home.trashDir() + "/files");
    std::filesystem::create_directories(home.trashDir() + "/info");
    ASSERT_EQ(moveToTrash(tree.file("c", "3"), entry), kOk);
    EXPECT_EQ(readFile(home.trashDir() + "/files/c"), "3");
    expectTrashInfo(entry, tree.path("c"));
}

TEST(TrashTest, ALongNameIsShortenedSoItsInfoFitsWithoutCuttingACharacter) {
    TestHome home;
    TempTree tree;
    std::string name;
    // Stops at 250 bytes, 125 characters. That is a legal file name, but with the 10 bytes of
    // ".trashinfo" it would be 260, over the limit of 255. The trash name may therefore have 245
    // bytes at most, and as each character takes two, 244 is the longest that cuts none.
    while (name.size() < 250)
        name += "é";  // two bytes each
    const std::string path = tree.file(name, "long");
    TrashEntry entry;
    ASSERT_EQ(moveToTrash(path, entry), kOk);
    EXPECT_LE(entry.name.size() + std::string(".trashinfo").size(), 255u);
    // An odd size would mean that half a character was left at the end.
    EXPECT_EQ(entry.name.size() % 2, 0u);
    EXPECT_EQ(readFile(entry.filePath()), "long");
    // Only the name in the trash is shortened; Path= still holds the full original, or the file
    // could not go back under its own name.
    expectTrashInfo(entry, path);
}

TEST(TrashTest, DirectoriesMissingFilesAndOtherKindsAreRefusedAndLeftAlone) {
    TestHome home;
    TempTree tree;
    tree.dir("dir");
    mkfifo(tree.path("fifo").c_str(), 0600);
    TrashEntry entry;
    EXPECT_EQ(moveToTrash(tree.path("dir"), entry), EISDIR);
    EXPECT_EQ(moveToTrash(tree.path("missing"), entry), ENOENT);
    EXPECT_EQ(moveToTrash(tree.path("fifo"), entry), kErrNotRegular);
    // None of the three refusals may leave anything in the entry, since a filled one would claim
    // that a file is in the trash.
    EXPECT_TRUE(entry.empty());
    EXPECT_TRUE(exists(tree.path("dir")) && exists(tree.path("fifo")));
    // A link goes to the trash as a link: what it points to stays.
    tree.file("target", "t");
    symlink("target", tree.path("link").c_str());
    ASSERT_EQ(moveToTrash(tree.path("link"), entry), kOk);
    EXPECT_TRUE(S_ISLNK(statOf(entry.filePath()).st_mode));
    EXPECT_EQ(readFile(tree.path("target")), "t");
}

TEST(TrashTest, RestoreRefusesAnOccupiedPlaceAndAnEntryThatIsGone) {
    TestHome home;
    TempTree tree;
    const std::string path = tree.file("f", "old", 1200000000);
    TrashEntry entry;
    ASSERT_EQ(moveToTrash(path, entry), kOk);

    tree.file("f", "new");
    // Restoring never replaces a file: the new one keeps its place and the old one stays whole in
    // the trash. Replacing is the work of restoreFromTrashOver.
    EXPECT_EQ(restoreFromTrash(entry, path), EEXIST);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(entry.filePath()), "old");

    unlink(path.c_str());
    ASSERT_EQ(restoreFromTrash(entry, path), kOk);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(statOf(path).st_mtime, 1200000000);
    EXPECT_FALSE(exists(entry.filePath()));
    EXPECT_FALSE(exists(entry.infoPath()));
    // The place is occupied again at this point, by the file just restored, yet the answer is that
    // the entry is gone and not EEXIST: the missing entry takes precedence.
    EXPECT_EQ(restoreFromTrash(entry, path), kErrTrashEntryGone);
    EXPECT_EQ(readFile(path), "old");
}

TEST(TrashTest, RestoreOverKeepsTheDisplacedFileInTheTrashUnderItsNewOrigin) {
    TestHome home;
    TempTree tree;
    // Trashed from one place, brought back over a file at another: the .trashinfo must follow.
    const std::string from = tree.file("a/f", "old");
    const std::string path = tree.file("b/f", "copy");
    TrashEntry entry;
    ASSERT_EQ(moveToTrash(from, entry), kOk);
    // Read before the swap, after which the path leads to the other file.
    const FileId copyId = fileState(path)->id;

    TrashEntry displaced;
    // The two files change places: "old" goes to b/f and "copy" takes over the trash name "f". The
    // displaced entry therefore has the same directory and name as the old one, but another file
    // id and a .trashinfo that names b/f.
    ASSERT_EQ(restoreFromTrashOver(entry, path, &displaced), kOk);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(fileState(path)->id, entry.id);
    EXPECT_EQ(displaced.dir, entry.dir);
    EXPECT_EQ(displaced.name, entry.name);
    EXPECT_EQ(displaced.id, copyId);
    EXPECT_EQ(readFile(displaced.filePath()), "copy");
    EXPECT_EQ(displaced.info, readFile(displaced.infoPath()));
    expectTrashInfo(displaced, path);
    EXPECT_EQ(listNames(entry.dir + "/files"), Names{"f"});
    EXPECT_EQ(listNames(entry.dir + "/info"), Names{"f.trashinfo"});  // no temporary left behind
    // The old entry is now another file with another origin: refused, and the displaced one comes back.
    EXPECT_EQ(restoreFromTrashOver(entry, path), kErrTrashEntryChanged);
    EXPECT_EQ(checkTrashEntry(displaced), kOk);
    TrashEntry again;
    ASSERT_EQ(restoreFromTrashOver(displaced, path, &again), kOk);
    EXPECT_EQ(readFile(path), "copy");
    EXPECT_EQ(readFile(again.filePath()), "old");
    // A second swap undoes the first, so the trash holds the very file it held at the start, by
    // its id and not just by its bytes.
    EXPECT_EQ(again.id, entry.id);
}

TEST(TrashTest, ALinkIntoTheTrashKeepsTheFileInPlaceUntilDropped) {
    TestHome home;
    TempTree tree;
    const std::string path = tree.file("f", "bytes");
    TrashEntry entry;
    ASSERT_EQ(linkIntoTrash(path, entry), kOk);
    EXPECT_EQ(readFile(path), "bytes");
    // One inode under two names: the trash gets a hard link, so no bytes are copied and the file
    // never leaves its place.
    EXPECT_EQ(statOf(entry.filePath()).st_ino, statOf(path).st_ino);
    EXPECT_EQ(entry.id, fileState(path)->id);
    expectTrashInfo(entry, path);
    EXPECT_EQ(entry.info, readFile(entry.infoPath()));
    dropTrashLink(entry);
    EXPECT_FALSE(exists(entry.filePath()));
    EXPECT_FALSE(exists(entry.infoPath()));
    EXPECT_EQ(readFile(path), "bytes");

    // Once the file is gone from its place the trash holds its only name: dropping must not remove it.
    ASSERT_EQ(linkIntoTrash(path, entry), kOk);
    unlink(path.c_str());
    dropTrashLink(entry);
    EXPECT_EQ(readFile(entry.filePath()), "bytes");
}

// ---- Trusting what is in the trash ----

struct EntryCase {
    const char* name;
    // The entry is passed by reference that allows changes, because a case may alter what the
    // entry remembers as well as what is on disk.
    std::function<void(TrashEntry& entry)> change;  // what happens to the entry between the run and its undo
    OsError expected;
};

const EntryCase kEntryCases[] = {
    {"as the run left it", [](TrashEntry&) {}, kOk},
    {"its file replaced by another of the same name",
     [](TrashEntry& entry) {
         // Written beside it first: the new file cannot get the inode of the one it replaces.
         writeText(entry.dir + "/files/other", "forged");
         rename((entry.dir + "/files/other").c_str(), entry.filePath().c_str());
     },
     kErrTrashEntryChanged},
    {"its .trashinfo rewritten",
     [](TrashEntry& entry) { writeText(entry.infoPath(), entry.info + "Path=/etc/passwd\n"); },
     kErrTrashEntryChanged},
    {"its .trashinfo made a link to the same bytes",
     [](TrashEntry& entry) {
         // The bytes read through the link are the recorded ones, so comparing content alone would
         // accept it; the link itself must be noticed.
         writeText(entry.dir + "/elsewhere", entry.info);
         unlink(entry.infoPath().c_str());
         symlink((entry.dir + "/elsewhere").c_str(), entry.infoPath().c_str());
     },
     kErrTrashEntryChanged},
    {"files/ writable by the group", [](TrashEntry& entry) { chmod((entry.dir + "/files").c_str(), 0770); },
     kErrNotPrivate},
    {"the trash directory given to another user", [](TrashEntry& entry) { giveAway(entry.dir); },
     kErrNotPrivate},
    {"its file gone", [](TrashEntry& entry) { unlink(entry.filePath().c_str()); }, kErrTrashEntryGone},
    {"the whole trash emptied", [](TrashEntry& entry) { std::filesystem::remove_all(entry.dir); },
     kErrTrashEntryGone},
    // A journal of an older version knew neither the file nor its .trashinfo: the name is all it can check.
    {"from an older journal, its file replaced",
     [](TrashEntry& entry) {
         // An empty id and an empty info stand for "not recorded", and checkTrashEntry then has
         // nothing to compare the file with.
         entry.id = {};
         entry.info.clear();
         writeText(entry.dir + "/files/other", "forged");
         rename((entry.dir + "/files/other").c_str(), entry.filePath().c_str());
     },
     kOk},
};

TEST(TrashTest, AnEntryIsRestoredOnlyAsTheRunLeftIt) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        TempTree tree;
        const std::string path = tree.file("f", "trashed");
        TrashEntry entry;
        ASSERT_EQ(moveToTrash(path, entry), kOk);
        c.change(entry);
        EXPECT_EQ(checkTrashEntry(entry), c.expected);
        // An accepted entry has no refusal to examine, and the rest of the loop is about refusals.
        if (c.expected == kOk) continue;

        // Refused before anything moves, whether the place is free or holds the file to swap.
        const Tree before = treeOf(home.tree.root(), kEverything);
        EXPECT_EQ(restoreFromTrash(entry, path), c.expected);
        EXPECT_FALSE(exists(path));
        // The place now holds a file, as restoreFromTrashOver expects. It lies in a tree apart
        // from the home, so writing it does not disturb the snapshot compared at the end.
        tree.file("f", "copy");
        EXPECT_EQ(restoreFromTrashOver(entry, path), c.expected);
        EXPECT_EQ(readFile(path), "copy");
        EXPECT_EQ(treeOf(home.tree.root(), kEverything), before);
    }
}

// The home trash is the user's own or not used at all: a file is not sent where others could take it.
struct HomeCase {
    const char* name;
    // Called with the path of a trash that does not exist yet, before any trash call is made.
    std::function<void(const std::string& trash)> prepare;
};

const HomeCase kHomeCases[] = {
    {"the trash writable by the group",
     [](const std::string& trash) {
         mkdir(trash.c_str(), 0700);
         // A chmod of its own, since the usual umask of 022 would take the group's write bit out
         // of mkdir's mode and leave nothing to refuse.
         chmod(trash.c_str(), 0770);
     }},
    {"info/ writable by everyone",
     [](const std::string& trash) {
         mkdir(trash.c_str(), 0700);
         mkdir((trash + "/files").c_str(), 0700);
         mkdir((trash + "/info").c_str(), 0700);
         // The trash itself and files/ are private here; one open subdirectory is enough for the
         // whole trash to be refused.
         chmod((trash + "/info").c_str(), 0777);
     }},
    {"the trash owned by another user",
     [](const std::string& trash) {
         mkdir(trash.c_str(), 0700);
         giveAway(trash);
     }},
    {"the trash a link to a private directory",
     [](const std::string& trash) {
         // The real directory would be accepted under its own name, which leaves the link as the
         // only reason to refuse.
         const std::string real = trash + "-real";
         mkdir(real.c_str(), 0700);
         symlink(real.c_str(), trash.c_str());
     }},
};

TEST(TrashTest, AHomeTrashOthersCouldWriteToIsRefused) {
    for (const HomeCase& c : kHomeCases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        c.prepare(home.trashDir());
        TempTree tree;
        const std::string path = tree.file("f", "kept");
        const Tree before = treeOf(home.tree.root(), kEverything);
        TrashEntry entry;
        EXPECT_EQ(moveToTrash(path, entry), kErrNotPrivate);
        // The three ways into the trash must agree, or a file refused by one could still get there
        // through another. There is no second choice for the home trash, so the file simply stays
        // where it is.
        EXPECT_EQ(linkIntoTrash(path, entry), kErrNotPrivate);
        std::string trashDir;
        EXPECT_EQ(trashDirectoryFor(path, trashDir), kErrNotPrivate);
        EXPECT_TRUE(entry.empty());
        EXPECT_EQ(readFile(path), "kept");
        EXPECT_EQ(treeOf(home.tree.root(), kEverything), before);
    }
}

TEST(TrashTest, ATrashOpenedToOthersWhileTheProgramRunsIsRefusedFromThenOn) {
    TestHome home;
    TempTree tree;
    TrashEntry entry;
    ASSERT_EQ(moveToTrash(tree.file("a", "1"), entry), kOk);
    // Done after a first move has succeeded, so the trash is already known to the library. The
    // refusal below shows that it is checked again and not accepted for good.
    chmod((home.trashDir() + "/files").c_str(), 0777);
    // The trash found once is held open and looked at again at most once a second.
    usleep(1100000);
    EXPECT_EQ(moveToTrash(tree.file("b", "2"), entry), kErrNotPrivate);
    EXPECT_EQ(readFile(tree.path("b")), "2");
}

TEST(TrashTest, AFileStateTellsItsOwnerGroupAndLastStatusChange) {
    TempTree tree;
    const std::string path = tree.file("f", "x");
    // User and group get different numbers, so a mix-up of the two fields would show.
    ASSERT_EQ(chown(path.c_str(), kStranger, kStranger + 1), 0);
    const auto before = fileState(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->owner, kStranger);
    EXPECT_EQ(before->group, kStranger + 1);
    const struct stat st = statOf(path);
    // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits.
    // As an example, 12 s and 5 ns make 12000000005.
    EXPECT_EQ(before->ctimeNs, std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec);
    // A chmod leaves the bytes and the modification time as they were, not the status change time.
    usleep(20000);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const auto after = fileState(path);
    EXPECT_EQ(after->mtimeNs, before->mtimeNs);
    // A strict comparison works because of the pause before the chmod: file times follow a clock
    // that moves in ticks of some milliseconds, and two changes within one tick could carry the
    // same time.
    EXPECT_GT(after->ctimeNs, before->ctimeNs);
}

// ---- Another volume ----

struct VolumeCase {
    const char* name;
    std::function<void(const std::string& top)> prepare;
    const char* expectedTrash;  // below the top directory; nullptr: refused with `refusal`
    // Read only when expectedTrash is null, so rows that expect a trash leave it out.
    OsError refusal = kOk;
};

// A sticky .Trash as root makes it: the tests run as root, so one they make themselves is the trusted kind.
void makeSharedTrash(const std::string& top) {
    // The umask would take write bits out of mkdir's mode, so the chmod sets the exact one, sticky
    // bit included.
    mkdir((top + "/.Trash").c_str(), 0777);
    chmod((top + "/.Trash").c_str(), 01777);
}

// The rows follow two steps. A .Trash/$uid is used if .Trash and the user's directory in it pass
// their checks; if either fails, the choice falls to .Trash-$uid. That one is the last resort:
// when it fails its own checks the move is refused.
const VolumeCase kVolumeCases[] = {
    {"nothing yet: .Trash-$uid is created", [](const std::string&) {}, ".Trash-$uid"},
    {"a sticky .Trash of root: .Trash/$uid", makeSharedTrash, ".Trash/$uid"},
    {"a .Trash without the sticky bit is not used",
     [](const std::string& top) { mkdir((top + "/.Trash").c_str(), 0777); }, ".Trash-$uid"},
    {"a sticky .Trash of another user is not used: they could swap our directory in it",
     [](const std::string& top) {
         makeSharedTrash(top);
         giveAway(top + "/.Trash");
     },
     ".Trash-$uid"},
    {"a .Trash/$uid others may read is not used",
     [](const std::string& top) {
         makeSharedTrash(top);
         // Reading is enough to rule this one out: the group can list the directory but not write
         // to it.
         mkdir((top + "/.Trash/" + kUid).c_str(), 0750);
     },
     ".Trash-$uid"},
    {"a .Trash/$uid of another user is not used",
     [](const std::string& top) {
         makeSharedTrash(top);
         mkdir((top + "/.Trash/" + kUid).c_str(), 0700);
         giveAway(top + "/.Trash/" + kUid);
     },
     ".Trash-$uid"},
    {"a .Trash that is a link is not followed",
     [](const std::string& top) {
         mkdir((top + "/elsewhere").c_str(), 0777);
         chmod((top + "/elsewhere").c_str(), 01777);
         symlink("elsewhere", (top + "/.Trash").c_str());
     },
     ".Trash-$uid"},
    {"a .Trash-$uid that is a link: refused",
     [](const std::string& top) {
         mkdir((top + "/elsewhere").c_str(), 0700);
         symlink("elsewhere", (top + "/.Trash-" + kUid).c_str());
     },
     nullptr, kErrNotPrivate},
    {"a .Trash-$uid owned by someone else: refused",
     [](const std::string& top) {
         mkdir((top + "/.Trash-" + kUid).c_str(), 0700);
         giveAway(top + "/.Trash-" + kUid);
     },
     nullptr, kErrNotPrivate},
    {"a .Trash-$uid writable by the group: refused",
     [](const std::string& top) {
         mkdir((top + "/.Trash-" + kUid).c_str(), 0700);
         chmod((top + "/.Trash-" + kUid).c_str(), 0770);
     },
     nullptr, kErrNotPrivate},
    {"a .Trash-$uid whose files/ others may write to: refused",
     [](const std::string& top) {
         mkdir((top + "/.Trash-" + kUid).c_str(), 0700);
         mkdir((top + "/.Trash-" + kUid + "/files").c_str(), 0700);
         // Mode 0703 lets others write and enter but gives the group nothing, so a check of the
         // group's bits alone would miss it.
         chmod((top + "/.Trash-" + kUid + "/files").c_str(), 0703);
     },
     nullptr, kErrNotPrivate},
    {"a file where .Trash-$uid/files should be: refused",
     [](const std::string& top) {
         mkdir((top + "/.Trash-" + kUid).c_str(), 0700);
         std::fclose(std::fopen((top + "/.Trash-" + kUid + "/files").c_str(), "w"));
     },
     nullptr, kErrNotPrivate},
};

// Puts the user's number in place of the first "$uid"; for root ".Trash/$uid" becomes ".Trash/0".
// Text without the mark comes back unchanged.
std::string expand(std::string text) {
    const std::size_t at = text.find("$uid");
    if (at != std::string::npos) text.replace(at, 4, kUid);
    return text;
}

TEST(TrashTest, OnAnotherVolumeTheTrashIsInItsTopDirectoryAfterItsChecks) {
    for (const VolumeCase& c : kVolumeCases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        PrivateVolume volume;
        // The skip leaves the whole test, not just this round, as no other case could get a volume
        // either.
        if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
        c.prepare(volume.root());
        // The file lies two levels down, so a trash made beside it instead of in the top directory
        // would be noticed.
        mkdir((volume.root() + "/deep").c_str(), 0755);
        mkdir((volume.root() + "/deep/er").c_str(), 0755);
        const std::string path = volume.root() + "/deep/er/f.txt";
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fputs("on the volume", file);
        std::fclose(file);

        TrashEntry entry;
        const OsError error = moveToTrash(path, entry);
        if (!c.expectedTrash) {
            EXPECT_EQ(error, c.refusal);
            EXPECT_EQ(readFile(path), "on the volume");
            // Falling back on the home trash would mean copying the file to another volume; a
            // refusal must not turn into that.
            EXPECT_EQ(listNames(home.tree.path("home/data")), Names{});  // nothing went to the home trash
            continue;
        }
        ASSERT_EQ(error, kOk);
        EXPECT_EQ(entry.dir, volume.root() + "/" + expand(c.expectedTrash));
        EXPECT_EQ(readFile(entry.filePath()), "on the volume");
        EXPECT_FALSE(exists(path));
        expectTrashInfo(entry, path);
        // The mask covers the special bits too, so the user's directory must not carry a sticky or
        // setgid bit.
        EXPECT_EQ(statOf(entry.dir).st_mode & 07777, 0700u);
        ASSERT_EQ(restoreFromTrash(entry, path), kOk);
        EXPECT_EQ(readFile(path), "on the volume");
    }
}

TEST(TrashTest, AVolumeWhereTheUserCannotMakeATrashFailsAndKeepsTheFile) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    // The top directory belongs to root; the user owns only the directory of the file.
    const std::string above = volume.root().substr(0, volume.root().rfind('/'));
    // Others may pass through the directory above the volume but not list it; the unprivileged
    // user needs that to reach its file by path.
    chmod(above.c_str(), 0711);
    const std::string dir = volume.root() + "/mine";
    mkdir(dir.c_str(), 0755);
    chown(dir.c_str(), 65534, 65534);
    const std::string path = dir + "/f";
    // Each outcome has its own number, so the check below tells them apart: 10 when the file could
    // not be made, 11 when the trash gave another answer than kErrNoTrash, 12 when the file lost
    // its bytes, 0 when all is well.
    const int result = runUnprivileged([&] {
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (!file) return 10;
        std::fputs("keep", file);
        std::fclose(file);
        TrashEntry entry;
        if (moveToTrash(path, entry) != kErrNoTrash) return 11;
        return readFile(path) == "keep" ? 0 : 12;
    });
    EXPECT_EQ(result, 0);
    // Seen from outside, the failed attempt left no .Trash-$uid or other remains in the top
    // directory.
    EXPECT_EQ(listNames(volume.root()), Names{"mine"});
}

TEST(TrashTest, PathsArePercentEncodedAndDecodedBack) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"/plain/a-b_c.d~e", "/plain/a-b_c.d~e"},
        {"/with space/100%", "/with%20space/100%25"},
        {"/é/\t\n#?", "/%C3%A9/%09%0A%23%3F"},
    };
    for (const auto& c : cases) {
        // Encoding goes byte by byte: "é" is C3 A9 in UTF-8 and becomes %C3%A9. The separators
        // stay, so the result still reads as a path, and the percent sign is escaped itself,
        // without which decoding would be ambiguous.
        EXPECT_EQ(percentEncodePath(c.path), c.encoded);
        EXPECT_EQ(percentDecodePath(c.encoded), c.path);
    }
    // In "%zz" the digits are not hexadecimal, and "%4" ends one digit short; decoding must not
    // read past the end of the text to complete it.
    EXPECT_EQ(percentDecodePath("%zz%4"), "%zz%4");  // not an escape: kept as it is
}

}  // namespace
