// The executor with the trash setting and its journal, then the undo of what it did, over real trees: what a
// run deletes or replaces waits in the trash of its volume, a volume without a usable trash fails the
// action, and whatever stopped the run (a No, a stop, a crash) its journal brings the tree back exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pages/Journal.h"
#include "pages/Outcome.h"
#include "pages/TabAction.h"
#include "pages/Undo.h"
#include "platform/Trash.h"
#include "platform/TrashingFileOps.h"
#include "tests/pages/TabActionSupport.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace fopa;
using fopa::test::FaultyFileOps;
using fopa::test::listNames;
using fopa::test::Plan;
using fopa::test::PrivateVolume;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::StoppingPump;
using fopa::test::TempTree;
using fopa::test::TestHome;
using fopa::test::Tree;
using fopa::test::treeOf;
using Names = std::vector<std::string>;
using Op = FaultyFileOps::Op;

// A run as the window and the command line make it: the trashing operations, the journal outermost.
struct SafeRun {
    // The effects callback is keyed by source path: when the journal needs to know what an action
    // put in the trash, it asks ops for what was noted under entry.src. It captures this, so a
    // SafeRun must stay where it was built; a copy or a move would leave the callback pointing at
    // the old object.
    SafeRun(platform::FileOps& inner, bool trash, const std::string& journalDir)
        : ops(inner, trash),
          journal(journalDir),
          report(recorded, journal, [this](const act& entry) { return ops.takeEffects(entry.src); }) {}

    // The qualified name is needed: inside the struct this member hides the free function, and a
    // plain runAll would look for itself.
    bool runAll(const ActionLists& lists, Pump& pump) { return fopa::runAll(lists, ops, report, pump); }

    // Declaration order is construction order. The report is built from recorded and journal and
    // its callback reaches into ops, so it has to stay last.
    platform::TrashingFileOps ops;
    JournalWriter journal;
    RecordingReport recorded;
    JournalingReport report;
};

// A mirror of R1 into R2 with something of every kind.
struct Mirror {
    TestHome home;
    TempTree tree;
    Plan plan;

    // Ten actions in all: one directory made, four copies, two moves, two deletions and one
    // directory removed. The tests count on that 10, and on four files going to the trash: the
    // deleted extra and inside, the replaced newer and target2. A change here has to be carried
    // into those counts and name lists.
    Mirror() {
        tree.file("r1/new", "new file", 1500000000);
        tree.file("r1/newer", "newer content", 1500000100);
        tree.file("r1/ro", "read-only", 1500000200);
        chmod(tree.path("r1/ro").c_str(), 0444);
        tree.file("r1/sub/deep", "deep", 1500000300);
        tree.file("r2/newer", "old content", 1400000000);
        chmod(tree.path("r2/newer").c_str(), 0600);
        tree.file("r2/extra", "extra", 1400000100);
        tree.file("r2/gone/inside", "inside", 1400000200);
        chmod(tree.path("r2/gone").c_str(), 0750);
        tree.file("r2/misplaced", "misplaced", 1400000300);
        tree.file("r2/far", "moved by copying", 1400000400);
        tree.file("r2/target2", "replaced by a move", 1400000500);
        tree.dir("r2/keep");
        // r2/sub must exist before sub/deep can be copied into it, just as r2/gone must lose its
        // only file before it can be removed. Undo meets both dependencies the other way round.
        plan.mkdir(p("r2/sub"));
        plan.copy(p("r1/new"), p("r2/new"));
        plan.copy(p("r1/newer"), p("r2/newer"));
        plan.copy(p("r1/ro"), p("r2/ro"));
        plan.copy(p("r1/sub/deep"), p("r2/sub/deep"));
        plan.move(p("r2/misplaced"), p("r2/keep/misplaced"));
        // The target already exists, so this move also replaces a file, and undoing it means
        // restoring two files: far at its old place and the former target2.
        plan.move2(p("r2/far"), p("r2/target2"));
        plan.del(p("r2/extra"));
        plan.del(p("r2/gone/inside"));
        plan.rmdir(p("r2/gone"));
    }
    std::string p(const std::string& relative) const { return tree.path(relative); }
    // The trash directory may not exist when nothing was ever trashed; that counts as an empty
    // trash, not as an error.
    Names trash() const {
        return fopa::test::exists(home.trashDir()) ? listNames(home.trashDir() + "/files") : Names{};
    }
    // Undo is given only the journal directory, nothing from the SafeRun that did the work. That
    // is what lets it take back a run whose process has died. It works through the plain system
    // operations, so what it removes is not trashed in turn.
    UndoResult undo(RecordingReport& report) {
        NoPump pump;
        return undoLastRun(home.journalDir(), platform::systemFileOps(), report, pump);
    }
};

TEST(ExecutionUndoTest, AMirrorWithTheTrashIsUndoneExactly) {
    Mirror m;
    // The snapshot has to come after the whole setup, the chmod calls included, and before the
    // run, as it is the state undo must give back.
    const Tree before = treeOf(m.tree.root());
    SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
    NoPump pump;
    EXPECT_TRUE(run.runAll(m.plan.lists, pump));
    EXPECT_EQ(run.recorded.bad, Names{});
    EXPECT_EQ(run.recorded.ok.size(), 10u);
    // Deleted and replaced files wait in the trash with their bytes and their .trashinfo.
    EXPECT_EQ(m.trash(), (Names{"extra", "inside", "newer", "target2"}));
    EXPECT_EQ(readFile(m.home.trashDir() + "/files/newer"), "old content");
    EXPECT_EQ(readFile(m.home.trashDir() + "/files/target2"), "replaced by a move");
    EXPECT_EQ(listNames(m.home.trashDir() + "/info"),
              (Names{"extra.trashinfo", "inside.trashinfo", "newer.trashinfo", "target2.trashinfo"}));
    // The .trashinfo holds the original path percent-encoded, so the expected line is built with
    // the same encoder; the temporary root may hold characters that need it.
    EXPECT_NE(readFile(m.home.trashDir() + "/info/newer.trashinfo")
                  .find("Path=" + platform::percentEncodePath(m.p("r2/newer")) + "\n"),
              std::string::npos);
    EXPECT_EQ(readFile(m.p("r2/newer")), "newer content");

    RecordingReport undone;
    const UndoResult result = m.undo(undone);
    EXPECT_EQ(undone.bad, Names{});
    EXPECT_EQ(undone.ok.size(), 10u);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(treeOf(m.tree.root()), before);
    // An empty trash shows that the files were taken back out of it, not merely copied from it.
    EXPECT_EQ(m.trash(), Names{});
}

TEST(ExecutionUndoTest, WithTheTrashOffDeletionsAreFinalAndUndoSaysSo) {
    Mirror m;
    SafeRun run(platform::systemFileOps(), false, m.home.journalDir());
    NoPump pump;
    EXPECT_TRUE(run.runAll(m.plan.lists, pump));
    EXPECT_EQ(m.trash(), Names{});
    EXPECT_FALSE(fopa::test::exists(m.p("r2/extra")));
    RecordingReport undone;
    m.undo(undone);
    // Two deletions and two replacements cannot come back; everything else did.
    EXPECT_EQ(undone.bad.size(), 4u);
    // The four failures are extra, gone/inside, newer and target2. The move of far counts as
    // failed because of the target2 it replaced, yet its source still comes back.
    EXPECT_EQ(readFile(m.p("r2/misplaced")), "misplaced");
    EXPECT_EQ(readFile(m.p("r2/far")), "moved by copying");
    EXPECT_EQ(readFile(m.p("r2/newer")), "newer content");  // the copy stays: nothing else is left there
    // Nothing stood at r2/new before the run, so removing the copy restores the old state. That is
    // the difference with r2/newer, where removal would leave no file at all.
    EXPECT_FALSE(fopa::test::exists(m.p("r2/new")));
}

TEST(ExecutionUndoTest, AVolumeWithoutAUsableTrashFailsTheActionAndKeepsTheFile) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    const std::string top = volume.root();
    // The trash of the volume is a link planted by someone: not usable.
    mkdir((top + "/elsewhere").c_str(), 0700);
    // The name is the one the executor looks for at the top of a volume, .Trash- and the user id.
    // The link is relative, so it leads to a real, writable directory on the same volume: the
    // refusal comes from its being a link, not from a failed write.
    symlink("elsewhere", (top + "/.Trash-" + std::to_string(geteuid())).c_str());
    TempTree source;
    source.file("f", "new");
    const auto write = [](const std::string& path, const char* content) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(content, file);
        std::fclose(file);
    };
    write(top + "/old", "old");
    write(top + "/del", "del");
    Plan plan;
    plan.copy(source.path("f"), top + "/old");
    plan.del(top + "/del");
    SafeRun run(platform::systemFileOps(), true, home.journalDir());
    NoPump pump;
    run.runAll(plan.lists, pump);
    // The reason is fetched by its code so that a new wording of the message does not break the
    // test. Both lines being there shows that the first refusal did not keep the second action
    // from being tried.
    const std::string reason = platform::errorText(platform::kErrNoTrash);
    EXPECT_EQ(run.recorded.bad, (Names{reason + " -> Copie \"" + source.path("f") + "\" \"" + top + "/old\"",
                                       reason + " -> Suppression \"" + top + "/del\""}));
    EXPECT_EQ(readFile(top + "/old"), "old");
    EXPECT_EQ(readFile(top + "/del"), "del");
    // The full listing also proves that no half-made copy stayed beside old, and the next check
    // that nothing was put in the trash through the link.
    EXPECT_EQ(listNames(top), (Names{".Trash-" + std::to_string(geteuid()), "del", "elsewhere", "old"}));
    EXPECT_EQ(listNames(top + "/elsewhere"), Names{});
}

TEST(ExecutionUndoTest, AMoveAcrossVolumesReplacingATargetIsUndoneByCopyingBack) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    TempTree tree;
    tree.file("f", "moving", 1500000000);
    // The target lies on another mount, where a rename cannot reach, so the move has to copy the
    // file and then delete its source.
    const std::string target = volume.root() + "/f";
    {
        std::FILE* file = std::fopen(target.c_str(), "w");
        std::fputs("replaced", file);
        std::fclose(file);
    }
    // Each volume gets its own snapshot, because the move changes both: one loses f, the other has
    // its f replaced.
    const Tree here = treeOf(tree.root());
    const Tree there = treeOf(volume.root());
    Plan plan;
    plan.move2(tree.path("f"), target);
    SafeRun run(platform::systemFileOps(), true, home.journalDir());
    NoPump pump;
    ASSERT_TRUE(run.runAll(plan.lists, pump));
    ASSERT_EQ(run.recorded.bad, Names{});
    // The replaced file goes to the trash at the top of its own volume, not to the one in the
    // home.
    const std::string trash = volume.root() + "/.Trash-" + std::to_string(geteuid());
    EXPECT_EQ(readFile(trash + "/files/f"), "replaced");

    RecordingReport undone;
    NoPump undoPump;
    undoLastRun(home.journalDir(), platform::systemFileOps(), undone, undoPump);
    EXPECT_EQ(undone.bad, Names{});
    EXPECT_EQ(treeOf(tree.root()), here);
    Tree after = treeOf(volume.root());
    // The run created these three directories and undo leaves them, while the earlier snapshot has
    // none of them. Only the directories are dropped from the comparison: a file left inside files
    // or info would still make it fail.
    after.erase(".Trash-" + std::to_string(geteuid()));
    after.erase(".Trash-" + std::to_string(geteuid()) + "/files");
    after.erase(".Trash-" + std::to_string(geteuid()) + "/info");
    EXPECT_EQ(after, there);
}

// After the run, a directory below R2 is swapped for a link to another tree holding a file that looks like
// the copy (same size and time): undo follows no link below the root and removes nothing there.
TEST(ExecutionUndoTest, UndoFollowsNoLinkBelowTheRootOfARecordedPath) {
    TestHome home;
    TempTree tree;
    const std::string r1 = tree.dir("r1");
    const std::string r2 = tree.dir("r2");
    tree.file("r1/sub/f", "copied", 1500000000);
    tree.dir("r2/sub");
    Plan plan;
    // The two root lengths tell how much of each path is its root. In the target, what follows r2
    // is /sub/f, so sub lies below the root, where links must not be followed.
    plan.add(2, ACT_COPY, tree.path("r1/sub/f"), tree.path("r2/sub/f"), 6, r1.size(), r2.size());
    SafeRun run(platform::systemFileOps(), true, home.journalDir());
    NoPump pump;
    ASSERT_TRUE(run.runAll(plan.lists, pump));
    // Renaming keeps the real copy within reach, so the end of the test can check that it was left
    // alone too.
    std::filesystem::rename(tree.path("r2/sub"), tree.path("moved-away"));
    tree.file("elsewhere/f", "copied", 1500000000);
    symlink(tree.path("elsewhere").c_str(), tree.path("r2/sub").c_str());

    RecordingReport undone;
    NoPump undoPump;
    undoLastRun(home.journalDir(), platform::systemFileOps(), undone, undoPump);
    // One action was recorded, and its undo must be refused: with a matching size and time in
    // elsewhere, only the link gives the swap away.
    ASSERT_EQ(undone.bad.size(), 1u);
    EXPECT_EQ(readFile(tree.path("elsewhere/f")), "copied");
    EXPECT_EQ(readFile(tree.path("moved-away/f")), "copied");
}

struct CutShort {
    const char* name;
    std::function<Names(Mirror&)> run;  // runs part of the plan, one way or another; the trash it leaves
};

const std::vector<CutShort>& cutShortRuns() {
    static const std::vector<CutShort> cases = {
        {"a failure answered No",
         [](Mirror& m) {
             // Declared before run because the trashing operations work through it until run is
             // destroyed.
             FaultyFileOps faulty;
             faulty.fail(Op::MoveFile, 1, EIO);
             SafeRun run(faulty, true, m.home.journalDir());
             run.recorded.answers = {Answer::No};
             NoPump pump;
             EXPECT_FALSE(run.runAll(m.plan.lists, pump));
             // The first move is the one that fails, so the directory and the four copies are
             // done: 1 + 4 = 5. The old newer is in the trash at that point, and undo takes it out
             // again, hence the empty list returned.
             EXPECT_EQ(run.recorded.ok.size(), 5u);
             return Names{};
         }},
        {"a stop by the user",
         [](Mirror& m) {
             SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
             StoppingPump pump(9);
             EXPECT_FALSE(run.runAll(m.plan.lists, pump));
             EXPECT_EQ(run.recorded.bad, Names{stoppedLine(StoppedWork::Execution)});
             // Bounds instead of an exact count: at least two actions done and at least one left
             // is enough for a partial run, wherever exactly the stop falls.
             EXPECT_LT(run.recorded.ok.size(), 10u);
             EXPECT_GT(run.recorded.ok.size(), 1u);
             return Names{};
         }},
        {"a crash before a replacement",
         [](Mirror& m) {
             // The crash ends its process, so it happens in a child working on the same
             // directories. The child must leave by the crash or by _exit: a normal return would
             // destroy its copy of m and go on with the rest of the tests.
             const pid_t child = fork();
             if (child == 0) {
                 FaultyFileOps faulty;
                 // The first file placed is r2/new and the second r2/newer, the first copy that
                 // has something to replace.
                 faulty.crashAt(Op::PlaceStaged, 2);
                 SafeRun run(faulty, true, m.home.journalDir());
                 NoPump pump;
                 run.runAll(m.plan.lists, pump);
                 _exit(0);
             }
             int status = 0;
             waitpid(child, &status, 0);
             // The special status proves that the crash point was reached; a run that went through
             // to its end would give 0.
             EXPECT_EQ(WEXITSTATUS(status), FaultyFileOps::kCrashed);
             // The target about to be replaced already had its second name in the trash: it stays there, a
             // name of the file still in place, nothing lost.
             return Names{"newer"};
         }},
    };
    return cases;
}

TEST(ExecutionUndoTest, ARunCutShortIsUndoneFromItsJournal) {
    for (const CutShort& c : cutShortRuns()) {
        SCOPED_TRACE(c.name);
        // A new Mirror for each case, since every run alters the tree and leaves its own journal.
        Mirror m;
        const Tree before = treeOf(m.tree.root());
        const Names leftInTrash = c.run(m);
        // Without this check a run that did nothing would pass, as there would be nothing to undo.
        ASSERT_NE(treeOf(m.tree.root()), before);
        RecordingReport undone;
        m.undo(undone);
        EXPECT_EQ(undone.bad, Names{});
        EXPECT_EQ(treeOf(m.tree.root()), before);
        EXPECT_EQ(m.trash(), leftInTrash);
        // The path is rebuilt from the trash name, which works for files directly in r2 that kept
        // their name in the trash.
        for (const std::string& name : leftInTrash)
            EXPECT_EQ(fopa::test::readFile(m.home.trashDir() + "/files/" + name),
                      readFile(m.p("r2/" + name)));
    }
}

TEST(ExecutionUndoTest, AJournalThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
    Mirror m;
    // The parent must exist, or the file meant to block the journal directory could not be
    // created.
    std::filesystem::create_directories(m.home.tree.path("home/state"));
    {
        std::FILE* file = std::fopen(m.home.journalDir().c_str(), "w");
        std::fclose(file);
    }  // a file in the way
    SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
    run.recorded.stopRun = false;
    NoPump pump;
    EXPECT_TRUE(run.runAll(m.plan.lists, pump));
    EXPECT_EQ(run.recorded.ok.size(), 10u);
    // Ten actions were done and none could be recorded, yet a single failure is reported, and it
    // names the journal, not an action.
    ASSERT_EQ(run.recorded.bad.size(), 1u);
    EXPECT_NE(run.recorded.bad[0].find(" -> Journal \"" + m.home.journalDir() + "\""), std::string::npos);
}

}  // namespace
