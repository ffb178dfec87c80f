// Renames in place of copies over real trees: a mirror of a tree whose files and one directory were renamed
// moves them instead of copying them again, executes, undoes and exports as such; the pairs that are not the
// same file stay a copy and a deletion.
#include "engine/Renames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Journal.h"
#include "engine/Session.h"
#include "engine/TabAction.h"
#include "engine/Undo.h"
#include "platform/Platform.h"
#include "platform/TrashingFileOps.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/UndoSupport.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/RecordingView.h"
#include "tests/support/SessionPorts.h"
#include "tests/support/TempTree.h"
#include "tests/support/TrashSupport.h"

namespace fopa::test {
namespace {

constexpr std::time_t kWhen = 1700000000;
constexpr int kRenamedFiles = 3;
constexpr int kDirectoryFiles = 1000;

std::vector<std::int32_t> kindsOf(const act* list) {
    std::vector<std::int32_t> kinds;
    for (const act* entry = list; entry; entry = entry->next)
        kinds.push_back(entry->kind);
    return kinds;
}

// R2 mirrors R1 (files only in R1 copied over, files only in R2 deleted, directories likewise), and R1 was
// the mirror of R2 until some of its files and one directory were renamed.
class RenamesTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        controls.setItemIndex("rgFA", 1);  // delete what is only in R2
        controls.setItemIndex("rgBA", 2);  // create in R2 the directories only in R1
        controls.setItemIndex("rgCA", 1);  // remove the directories only in R2
        for (const char* side : {"r1", "r2"}) {
            tree.file(std::string(side) + "/kept.txt", "kept", kWhen);
            for (int i = 0; i < kRenamedFiles; ++i)
                tree.file(std::string(side) + "/sub/old" + std::to_string(i) + ".txt",
                          patterned(5000 + i, char(i)), kWhen);
            for (int i = 0; i < kDirectoryFiles; ++i)
                tree.file(std::string(side) + "/album/photo" + std::to_string(i) + ".jpg",
                          patterned(100 + i, char(i)), kWhen);
        }
        for (int i = 0; i < kRenamedFiles; ++i)
            std::filesystem::rename(tree.path("r1/sub/old" + std::to_string(i) + ".txt"),
                                    tree.path("r1/sub/new" + std::to_string(i) + ".txt"));
        std::filesystem::rename(tree.path("r1/album"), tree.path("r1/album 2024"));
        before_ = treeOf(tree.path("r2"));
    }

    const ActionLists& lists() const { return session.state().actions; }
    // What the run sent to the trash of the tree's volume.
    std::vector<std::string> trashed() const {
        const std::string files = home.path("data/Trash/files");
        return exists(files) ? listNames(files) : std::vector<std::string>{};
    }

    ScopedEnv dataHome_{"XDG_DATA_HOME", home.dir("data")};
    Tree before_;
};

TEST_F(RenamesTest, RenamedFilesAndADirectoryAreRenamedNotCopied) {
    ASSERT_TRUE(session.searchBoth());
    EXPECT_EQ(kindsOf(lists().actList1), std::vector<std::int32_t>{});
    EXPECT_EQ(kindsOf(lists().actList3), std::vector<std::int32_t>{});
    EXPECT_EQ(kindsOf(lists().actList2), std::vector<std::int32_t>(kRenamedFiles + 1, ACT_MOVE));
    EXPECT_EQ(lists().copyTotalKB, 0);
    const act* last = lists().actList2->last;
    EXPECT_EQ(last->src, tree.path("r2/album"));
    EXPECT_EQ(last->dst, tree.path("r2/album 2024"));

    session.executeAll();
    EXPECT_EQ(session.failureLines(), 0);
    EXPECT_EQ(session.executionCounts().done[1], kRenamedFiles + 1);
    EXPECT_EQ(session.executionCounts().copiedBytes, 0);
    EXPECT_EQ(treeOf(tree.path("r2")), treeOf(tree.path("r1")));
    // Nothing was deleted, so nothing waits in the trash: the old files live on under their new names.
    EXPECT_EQ(trashed(), std::vector<std::string>{});

    session.undoLastRun();
    ASSERT_TRUE(session.lastUndo().has_value());
    EXPECT_EQ(session.lastUndo()->undone, kRenamedFiles + 1);
    EXPECT_EQ(treeOf(tree.path("r2")), before_);
}

// A search of one kind alone after "Lancer Recherche" starts again from what the other one planned, not from
// what the rewrite left of it: the plan stays whole and the same.
TEST_F(RenamesTest, EachSearchAloneGivesTheSamePlan) {
    ASSERT_TRUE(session.searchBoth());
    const std::vector<std::int32_t> first = kindsOf(lists().actList2);
    ASSERT_TRUE(session.searchFiles());
    EXPECT_EQ(kindsOf(lists().actList2), first);
    EXPECT_EQ(kindsOf(lists().actList1), std::vector<std::int32_t>{});
    ASSERT_TRUE(session.searchDirectories());
    EXPECT_EQ(kindsOf(lists().actList2), first);
    EXPECT_EQ(kindsOf(lists().actList1), std::vector<std::int32_t>{});
    EXPECT_EQ(kindsOf(lists().actList3), std::vector<std::int32_t>{});

    session.executeAll();
    EXPECT_EQ(session.failureLines(), 0);
    EXPECT_EQ(treeOf(tree.path("r2")), treeOf(tree.path("r1")));
}

// A file put into the old directory after "Lancer Recherche" would move along with it: the next directory
// search alone takes the directory rename back to renames of its files, and page 2 is filled again.
TEST_F(RenamesTest, ADirectorySearchAloneRewritesTheFilePlanWhenARenameNoLongerHolds) {
    ASSERT_TRUE(session.searchBoth());
    session.showActionPages();
    ASSERT_FALSE(session.refreshFlags().fileActions);
    tree.file("r2/album/late.txt", "late");
    ASSERT_TRUE(session.searchDirectories());
    EXPECT_TRUE(session.refreshFlags().fileActions);
    EXPECT_EQ(countOf(lists().actList1), 1);
    EXPECT_EQ(countOf(lists().actList3), 1);
    EXPECT_EQ(kindsOf(lists().actList2),
              std::vector<std::int32_t>(kRenamedFiles + kDirectoryFiles, ACT_MOVE));

    // What execution cannot remove stays, and nothing is lost.
    session.executeAll();
    EXPECT_EQ(session.failureLines(), 1);
    EXPECT_EQ(readFile(tree.path("r2/album/late.txt")), "late");
    EXPECT_EQ(listNames(tree.path("r2/album 2024")).size(), std::size_t(kDirectoryFiles));
}

// A file in the old directory that the plan does not rename (excluded, changed): the directory stays, its
// matching files are renamed one by one and the other is copied and deleted as planned.
TEST_F(RenamesTest, APartlyMatchingDirectoryFallsBackToFileRenames) {
    tree.file("r2/album/photo7.jpg", patterned(107, 'x'), kWhen);  // same size, other bytes
    ASSERT_TRUE(session.searchBoth());
    int moves = 0;
    int copies = 0;
    int deletions = 0;
    for (const act* entry = lists().actList2; entry; entry = entry->next) {
        moves += entry->kind == ACT_MOVE;
        copies += entry->kind == ACT_COPY;
        deletions += entry->kind == ACT_DEL;
    }
    EXPECT_EQ(moves, kRenamedFiles + kDirectoryFiles - 1);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(countOf(lists().actList1), 1);
    EXPECT_EQ(countOf(lists().actList3), 1);

    session.executeAll();
    EXPECT_EQ(session.failureLines(), 0);
    EXPECT_EQ(session.executionCounts().copiedBytes, 107);
    EXPECT_EQ(treeOf(tree.path("r2")), treeOf(tree.path("r1")));
    // Only the file that was deleted went to the trash.
    EXPECT_EQ(trashed(), std::vector<std::string>{"photo7.jpg"});
}

// The exported scripts carry the renames as moves and leave the tree the execution would have left.
TEST_F(RenamesTest, TheScriptsRenameToo) {
    ASSERT_TRUE(session.searchBoth());
    for (int list = 1; list <= 3; ++list) {
        controls.setText("edBAT" + std::to_string(list), tree.path("actions" + std::to_string(list) + ".sh"));
        session.exportScript(list);
    }
    const std::string script = readFile(tree.path("actions2.sh"));
    EXPECT_EQ(script.find("fopa_copy '"), std::string::npos);
    EXPECT_NE(script.find("fopa_move '" + tree.path("r2/album") + "' '" + tree.path("r2/album 2024") + "'"),
              std::string::npos);
    for (int list = 1; list <= 3; ++list) {
        const std::string command =
            "sh '" + tree.path("actions" + std::to_string(list) + ".sh") + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << list;
    }
    EXPECT_EQ(treeOf(tree.path("r2")), treeOf(tree.path("r1")));
}

// ---- Pairs that are not the same file ----

// One copy into R2 and one deletion in R2, whatever else the case sets up; the rewrite then runs alone.
struct PairCase {
    const char* what;
    bool renamed;
    void (*setUp)(TempTree& tree, Plan& plan);
};

void sameFile(TempTree& tree, Plan& /*plan*/) {
    tree.file("r2/old.txt", "same bytes", kWhen);
}
void otherBytes(TempTree& tree, Plan& /*plan*/) {
    tree.file("r2/old.txt", "SAME BYTES", kWhen);
}
void otherTime(TempTree& tree, Plan& /*plan*/) {
    tree.file("r2/old.txt", "same bytes", kWhen + 1);
}
void otherMode(TempTree& tree, Plan& /*plan*/) {
    tree.file("r2/old.txt", "same bytes", kWhen);
    chmod(tree.path("r2/old.txt").c_str(), 0600);
}
void oldAlsoCopied(TempTree& tree, Plan& plan) {
    tree.file("r2/old.txt", "same bytes", kWhen);
    plan.add(2, ACT_COPY, tree.path("r2/old.txt"), tree.path("r1/back.txt"), 10, tree.path("r2").size(),
             tree.path("r1").size());
}
void targetTaken(TempTree& tree, Plan& /*plan*/) {
    tree.file("r2/old.txt", "same bytes", kWhen);
    tree.file("r2/new.txt", "in the way", kWhen);
}
void oldIsALink(TempTree& tree, Plan& /*plan*/) {
    tree.file("r2/twin.txt", "same bytes", kWhen);
    symlink(tree.path("r2/twin.txt").c_str(), tree.path("r2/old.txt").c_str());
}

const PairCase kPairCases[] = {
    {"the same file under another name", true, sameFile},
    {"same size, other bytes", false, otherBytes},
    {"another modification time", false, otherTime},
    {"other permission bits", false, otherMode},
    {"the old file is also copied elsewhere", false, oldAlsoCopied},
    {"something already at the new name", false, targetTaken},
    {"the old name is a link", false, oldIsALink},
};

TEST(RenamePairsTest, OnlyTheSameFileOnTheSameVolumeIsRenamed) {
    for (const PairCase& pair : kPairCases) {
        SCOPED_TRACE(pair.what);
        TempTree tree;
        tree.file("r1/new.txt", "same bytes", kWhen);
        const std::size_t r1 = tree.path("r1").size();
        const std::size_t r2 = tree.path("r2").size();
        Plan plan;
        pair.setUp(tree, plan);
        plan.add(2, ACT_COPY, tree.path("r1/new.txt"), tree.path("r2/new.txt"), 10, r1, r2);
        plan.add(2, ACT_DEL, tree.path("r2/old.txt"), "", 0, r2);
        const std::int64_t copies = countOf(plan.lists.actList2);
        RenamePlanner planner;
        RecordingView view;
        NoPump pump;
        planner.directoriesPlanned(plan.lists);
        const RenameCount count = planner.rewrite(plan.lists, view, pump);
        EXPECT_EQ(count.files, pair.renamed ? 1 : 0);
        EXPECT_EQ(countOf(plan.lists.actList2), pair.renamed ? copies - 1 : copies);
        if (pair.renamed) {
            const act* rename = plan.lists.actList2->last;
            EXPECT_EQ(rename->kind, ACT_MOVE);
            EXPECT_EQ(rename->src, tree.path("r2/old.txt"));
            EXPECT_EQ(rename->dst, tree.path("r2/new.txt"));
            ASSERT_EQ(view.lines.size(), 1u);
            EXPECT_EQ(view.lines[0].piece2, kRenameVerb);
        }
    }
}

// Files larger than the block compared first: one that differs only further on is no rename.
TEST(RenamePairsTest, BytesPastTheFirstBlockTellTheFilesApart) {
    const std::string content = patterned(10000, 'a');
    std::string changedLate = content;
    changedLate[9000] ^= 1;
    struct Case {
        const char* what;
        std::string old;
        bool renamed;
    } const cases[] = {{"the same bytes throughout", content, true},
                       {"other bytes after the first block", changedLate, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        tree.file("r1/new.bin", content, kWhen);
        tree.file("r2/old.bin", c.old, kWhen);
        const std::size_t r1 = tree.path("r1").size();
        const std::size_t r2 = tree.path("r2").size();
        Plan plan;
        const auto size = static_cast<std::int64_t>(content.size());
        plan.add(2, ACT_COPY, tree.path("r1/new.bin"), tree.path("r2/new.bin"), size, r1, r2);
        plan.add(2, ACT_DEL, tree.path("r2/old.bin"), "", 0, r2);
        RenamePlanner planner;
        RecordingView view;
        NoPump pump;
        planner.directoriesPlanned(plan.lists);
        EXPECT_EQ(planner.rewrite(plan.lists, view, pump).files, c.renamed ? 1 : 0);
    }
}

// The old file lies under the same root but on a volume mounted below it: a rename cannot reach it.
TEST(RenamePairsTest, AnotherVolumeIsNoRename) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    const std::string r2 = std::filesystem::path(volume.root()).parent_path().string();
    TempTree tree;
    tree.file("r1/new.txt", "same bytes", kWhen);
    const std::string old = volume.root() + "/old.txt";
    const std::string renamed = r2 + "/new.txt";
    {
        TempTree writer(volume.root());
        std::filesystem::rename(writer.file("old.txt", "same bytes", kWhen), old);
    }
    Plan plan;
    plan.add(2, ACT_COPY, tree.path("r1/new.txt"), renamed, 10, tree.path("r1").size(), r2.size());
    plan.add(2, ACT_DEL, old, "", 0, r2.size());
    RenamePlanner planner;
    RecordingView view;
    NoPump pump;
    EXPECT_EQ(planner.rewrite(plan.lists, view, pump).files, 0);
    EXPECT_EQ(countOf(plan.lists.actList2), 2);
}

// The old file rewritten after the search (its size and time kept): the rename refuses it, and the new name
// gets nothing rather than a file that is no longer the copy's twin.
TEST(RenamePairsTest, AnOldFileChangedSinceTheSearchIsNotRenamed) {
    TempTree tree;
    tree.file("r1/new.txt", "same bytes", kWhen);
    tree.file("r2/old.txt", "same bytes", kWhen);
    Plan plan;
    plan.add(2, ACT_COPY, tree.path("r1/new.txt"), tree.path("r2/new.txt"), 10, tree.path("r1").size(),
             tree.path("r2").size());
    plan.add(2, ACT_DEL, tree.path("r2/old.txt"), "", 0, tree.path("r2").size());
    RenamePlanner planner;
    RecordingView view;
    NoPump pump;
    ASSERT_EQ(planner.rewrite(plan.lists, view, pump).files, 1);
    tree.file("r2/old.txt", "SAME BYTES", kWhen);

    RecordingReport report;
    runActList2(plan.lists, platform::systemFileOps(), report, pump);
    ASSERT_EQ(report.bad.size(), 1u);
    EXPECT_NE(report.bad[0].find(platform::errorText(platform::kErrSourceChanged)), std::string::npos);
    EXPECT_EQ(readFile(tree.path("r2/old.txt")), "SAME BYTES");
    EXPECT_FALSE(exists(tree.path("r2/new.txt")));
}

// ---- A run cut short ----

// The mirror's plan rewritten into one directory rename and one file rename, run in a child that dies before
// or after the nth rename with the trash on and the journal kept; the child's exit status (0 when the run
// never got there).
int crashedRenames(const std::string& journalDir, const ActionLists& lists, int nth, bool after) {
    const pid_t child = fork();
    if (child == 0) {
        FaultyFileOps inner;
        inner.crashAt(FaultyFileOps::Op::RenameFile, nth, after);
        platform::TrashingFileOps trashing(inner, true);
        JournalWriter journal(journalDir);
        RecordingReport recorded;
        JournalingReport report(recorded, journal, trashing, true);
        NoPump pump;
        fopa::runAll(lists, trashing, report, pump);
        std::_Exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Whatever the instant the run dies at, undo puts R2 back as it was, directory times included.
TEST(RenameCrashTest, ARunCutShortAroundItsRenamesIsUndoneExactly) {
    int crashes = 0;
    for (const bool after : {false, true}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(after ? "after" : "before") + " rename " + std::to_string(nth));
            TestHome home;
            TempTree tree;
            for (const char* side : {"r1/", "r2/"})
                tree.file(std::string(side) + "keep.txt", "kept", kWhen);
            tree.file("r1/b.txt", "file", kWhen);
            tree.file("r2/a.txt", "file", kWhen);
            for (int i = 0; i < 3; ++i) {
                tree.file("r1/new/" + std::to_string(i), patterned(10 + i), kWhen);
                tree.file("r2/old/" + std::to_string(i), patterned(10 + i), kWhen);
            }
            const std::size_t r1 = tree.path("r1").size();
            const std::size_t r2 = tree.path("r2").size();
            Plan plan;
            plan.add(1, ACT_MKDIR, tree.path("r2/new"), "", 0, r2);
            plan.add(2, ACT_COPY, tree.path("r1/b.txt"), tree.path("r2/b.txt"), 4, r1, r2);
            for (int i = 0; i < 3; ++i)
                plan.add(2, ACT_COPY, tree.path("r1/new/" + std::to_string(i)),
                         tree.path("r2/new/" + std::to_string(i)), 10 + i, r1, r2);
            plan.add(2, ACT_DEL, tree.path("r2/a.txt"), "", 0, r2);
            for (int i = 0; i < 3; ++i)
                plan.add(2, ACT_DEL, tree.path("r2/old/" + std::to_string(i)), "", 0, r2);
            plan.add(3, ACT_RMDIR, tree.path("r2/old"), "", 0, r2);
            RenamePlanner planner;
            RecordingView view;
            NoPump pump;
            planner.directoriesPlanned(plan.lists);
            const RenameCount count = planner.rewrite(plan.lists, view, pump);
            ASSERT_EQ(count.files, 1);
            ASSERT_EQ(count.directories, 1);
            const Tree before = treeWithTimesOf(tree.path("r2"));
            const int status = crashedRenames(home.journalDir(), plan.lists, nth, after);
            if (status == 0) break;  // no such rename
            ASSERT_EQ(status, FaultyFileOps::kCrashed);
            ++crashes;
            RecordingReport undone;
            undoLastRun(home.journalDir(), platform::systemFileOps(), undone, pump);
            EXPECT_EQ(undone.bad, std::vector<std::string>{});
            EXPECT_EQ(treeWithTimesOf(tree.path("r2")), before);
        }
    }
    EXPECT_EQ(crashes, 4);
}

}  // namespace
}  // namespace fopa::test
