// The scan steps below the window: the written-back text, the walk into one side, the listing lines, the
// texts of the counts and labels, and the message naming what a scan could not read.
#include "engine/TabMain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

// One text as the user may leave it in a directory box, and the text expected back from
// `withoutTrailingSeparator`.
struct TextCase {
    const char* typed;
    const char* scanned;
};

TEST(TabMainScan, DropsOneTrailingSeparatorButKeepsTheRoot) {
    // One separator goes, not the whole run: "/home/u/rep1//" comes back as "/home/u/rep1/". "/"
    // is left whole, since cutting it would leave an empty text that no longer names the root.
    const TextCase cases[] = {
        {"/home/u/rep1/", "/home/u/rep1"},
        {"/home/u/rep1", "/home/u/rep1"},
        {"/home/u/rep1//", "/home/u/rep1/"},
        {"/", "/"},
        {"", ""},
        {"rep/", "rep"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(withoutTrailingSeparator(c.typed), c.scanned) << c.typed;
}

// Follows the `next` links without sorting, so a comparison with the result also checks the order
// in which the walk linked the directories.
std::vector<std::string> dirLines(const Inventory& inventory) {
    std::vector<std::string> lines;
    for (const rep* entry = inventory.dirs; entry; entry = entry->next)
        lines.push_back(listingLine(*entry));
    return lines;
}

// The same for files. Each line is relative to the scanned directory and starts with a separator:
// g.txt at the root reads "/g.txt".
std::vector<std::string> fileLines(const Inventory& inventory) {
    std::vector<std::string> lines;
    for (const fic* entry = inventory.files; entry; entry = entry->next)
        lines.push_back(listingLine(*entry));
    return lines;
}

// Each test gets a fresh fixture, so both sides of `state` start empty. Within one test the walks
// share that state, which lets a test check that work on one side leaves the other alone.
class SideWalk : public testing::Test {
protected:
    // The defaults take every file and go down into sub-directories; tests of the filter or of the
    // box pass their own values.
    SideScan walk(Side side, const std::string& directory, const std::string& filter = "*.*",
                  bool subDirs = true) {
        return walkSide(state, side, directory, filter, subDirs, pump, platform::systemFileOps());
    }

    TempTree tree;
    ProgramState state;
    NoPump pump;
};

TEST_F(SideWalk, ListsRootFilesFirstThenEachSubDirectoryInWalkOrder) {
    // The deeper file is created first, so the expected order cannot come from the order of
    // creation.
    tree.file("sub1/f.txt");
    tree.file("g.txt");
    const SideScan scan = walk(Side::R1, tree.root());
    EXPECT_TRUE(scan.done);
    EXPECT_FALSE(scan.incomplete());
    EXPECT_EQ(scan.directory, tree.root());
    EXPECT_EQ(dirLines(state.r1), std::vector<std::string>{"/sub1"});
    EXPECT_EQ(fileLines(state.r1), (std::vector<std::string>{"/g.txt", "/sub1/f.txt"}));
    EXPECT_EQ(state.r2.files, nullptr);
}

TEST_F(SideWalk, FillsOnlyItsOwnSideAndFollowsFilterAndSubDirectoryBox) {
    tree.file("a.txt");
    tree.file("b.log");
    // This name passes the filter, so its absence below is due to the sub-directory box alone.
    // With the box off, "sub" itself is not listed either.
    tree.file("sub/c.txt");
    walk(Side::R2, tree.root(), "*.txt", false);
    EXPECT_EQ(fileLines(state.r2), std::vector<std::string>{"/a.txt"});
    EXPECT_EQ(dirLines(state.r2), std::vector<std::string>{});
    EXPECT_EQ(state.r1.files, nullptr);
}

TEST_F(SideWalk, FreeingOneSideLeavesTheOther) {
    tree.file("a.txt");
    walk(Side::R1, tree.root());
    walk(Side::R2, tree.root());
    freeSide(state, Side::R1);
    EXPECT_EQ(state.r1.files, nullptr);
    EXPECT_EQ(countOf(state.r2.files), 1);
}

TEST_F(SideWalk, MissingDirectoryIsRecordedAndWalksNothing) {
    // An empty text counts as a missing directory, just like a path that names nothing.
    for (const std::string& missing : {tree.path("nope"), std::string()}) {
        const SideScan scan = walk(Side::R1, missing);
        EXPECT_TRUE(scan.missing) << missing;
        EXPECT_TRUE(scan.failed());
        EXPECT_EQ(state.r1.files, nullptr);
        // The missing directory has a message of its own.
        EXPECT_EQ(scanProblemsMessage(Side::R1, scan), "");
        EXPECT_EQ(missingDirectoryMessage(missing), "Ce répertoire n'existe pas !\n\r=> " + missing);
    }
}

TEST_F(SideWalk, RootOfTheFileSystemIsWalkedAsItIs) {
    // "/" with sub-directories excluded: only the root's own entries, each one separator deep.
    const SideScan scan = walk(Side::R1, "/", "*.*", false);
    EXPECT_FALSE(scan.missing);
    // Without at least one directory the loop below would check nothing and pass.
    ASSERT_NE(state.r1.dirs, nullptr);
    // The last separator must also be the first character. "/bin" gives 0; a root joined with a
    // second separator, "//bin", would give 1 and fail.
    for (const std::string& line : dirLines(state.r1))
        EXPECT_EQ(line.rfind('/'), 0u) << line;
}

TEST_F(SideWalk, SymbolicLinksAloneAreCountedButAskForNoMessage) {
    tree.file("a.txt");
    ASSERT_EQ(symlink(tree.path("a.txt").c_str(), tree.path("link").c_str()), 0);
    SideScan scan = walk(Side::R1, tree.root());
    EXPECT_EQ(scan.report.symlinksSkipped, 1);
    EXPECT_FALSE(scan.incomplete());
    EXPECT_EQ(scanProblemsMessage(Side::R1, scan), "");
    // Beside a real failure they are counted in the same message.
    scan.report.unreadableDirs.push_back(tree.path("locked"));
    // The message takes its reasons from these pairs, while the report holds the paths; a failure
    // made by hand has to be entered in both.
    scan.namedUnreadable.emplace_back(tree.path("locked"), EACCES);
    EXPECT_NE(scanProblemsMessage(Side::R1, scan)
                  .find("\n=> 1 lien symbolique ignoré (les liens ne sont jamais suivis)"),
              std::string::npos);
}

// Run as an unprivileged user: root reads every directory.
TEST_F(SideWalk, UnreadableSubDirectoriesAreNamedWithTheirReason) {
    tree.file("ok/a.txt");
    // Two more than the message names one by one. The texts expected below, "7" in all and "... 2
    // autres", hold for a limit of 5 and must change with it.
    for (int i = 0; i < int(kNamedUnreadable) + 2; ++i) {
        const std::string locked = tree.dir("locked" + std::to_string(i));
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    }
    // Lets other users enter the tree, so that only the locked directories stop the walk and not
    // its root.
    ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
    // The verdict comes back as a number: 0 when everything held, 1 when something did not. 125 is
    // kept apart for a failure to drop privileges, which says nothing about the walk.
    const int result = runUnprivileged([&] {
        ProgramState own;
        NoPump noPump;
        const SideScan scan =
            walkSide(own, Side::R2, tree.root(), "*.*", true, noPump, platform::systemFileOps());
        const std::string message = scanProblemsMessage(Side::R2, scan);
        // Unreadable sub-directories make the scan incomplete but not failed: the file in "ok" is
        // still recorded. The report lists all of them, whereas the named ones stop at the limit.
        const bool named = scan.report.unreadableDirs.size() == kNamedUnreadable + 2 &&
                           scan.namedUnreadable.size() == kNamedUnreadable && !scan.failed() &&
                           scan.incomplete() && countOf(own.r2.files) == 1 &&
                           message.find("7 sous-répertoires n'ont pas pu être lus :") != std::string::npos &&
                           message.find(scan.namedUnreadable[0].first + " : " +
                                        platform::errorText(EACCES)) != std::string::npos &&
                           message.find("... 2 autres") != std::string::npos;
        // Empties the lists only after `named` has been worked out, since that count reads them.
        own = {};
        return named ? 0 : 1;
    });
    ASSERT_NE(result, 125) << "could not drop privileges";
    EXPECT_EQ(result, 0);
}

TEST_F(SideWalk, UnreadableRootFailsWithTheSystemReason) {
    const std::string root = tree.dir("closed");
    ASSERT_EQ(chmod(root.c_str(), 0), 0);
    // Looking up "closed" needs search permission on its parent. With it, the directory is found
    // but cannot be read, which is the case wanted here: failed, yet not missing.
    ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
    const int result = runUnprivileged([&] {
        ProgramState own;
        NoPump noPump;
        const SideScan scan = walkSide(own, Side::R1, root, "*.*", true, noPump, platform::systemFileOps());
        // The whole message is compared, so a root failure must bring no list of sub-directories
        // after it.
        const bool failed = !scan.missing && scan.failed() &&
                            scanProblemsMessage(Side::R1, scan) ==
                                "Parcours de R1 incomplet : " + root +
                                    "\n=> ce répertoire n'a pas pu être lu : " + platform::errorText(EACCES);
        return failed ? 0 : 1;
    });
    ASSERT_NE(result, 125) << "could not drop privileges";
    EXPECT_EQ(result, 0);
}

// Our own temporaries are passed over by the scan; beside a real failure the message counts them too.
TEST_F(SideWalk, OurTemporariesAreCountedButNeverListed) {
    tree.file("a.txt");
    tree.file(".fopa-Zx81Qw.tmp", "a copy cut short");
    SideScan scan = walk(Side::R1, tree.root());
    // The one file counted is a.txt; the temporary goes into the report's own count instead.
    EXPECT_EQ(countOf(state.r1.files), 1);
    EXPECT_EQ(scan.report.temporariesSkipped, 1);
    EXPECT_EQ(scanProblemsMessage(Side::R1, scan), "");
    // Changes the finished scan by hand, which gives a failure to report without locking a
    // directory or dropping privileges.
    scan.report.addUnreadable(tree.path("locked"), EACCES);
    scan.namedUnreadable.emplace_back(tree.path("locked"), EACCES);
    EXPECT_NE(scanProblemsMessage(Side::R1, scan)
                  .find("\n=> 1 fichier temporaire ignoré (restes d'une copie interrompue)"),
              std::string::npos);
}

TEST(TabMainTexts, CountsLabelsAndSameDirectory) {
    EXPECT_EQ(dirCountText(0), "Répertoires trouvés : 0");
    EXPECT_EQ(fileCountText(1234), "Fichiers trouvés : 1234");
    EXPECT_EQ(lastScannedText(Side::R1, "/data"), "Répertoire R1 : /data");
    EXPECT_EQ(lastScannedText(Side::R2, ""), "Répertoire R2 : ");
    EXPECT_TRUE(sameWorkingDirectory("/data", "/data"));
    // Directories are compared as exact texts: another case or a trailing separator makes them
    // different.
    EXPECT_FALSE(sameWorkingDirectory("/Data", "/data"));
    EXPECT_FALSE(sameWorkingDirectory("/data", "/data/"));
}

// French counts: the singular for nothing and for one.
TEST(TabMainTexts, ScanProgress) {
    EXPECT_EQ(scanProgressText(0, "/data"), "0 élément trouvé — lecture de /data");
    EXPECT_EQ(scanProgressText(1, "/data"), "1 élément trouvé — lecture de /data");
    // The plural touches both the noun and the participle, and the number has no thousands
    // separator.
    EXPECT_EQ(scanProgressText(1234, "/data/b"), "1234 éléments trouvés — lecture de /data/b");
}

}  // namespace
}  // namespace fopa::test
