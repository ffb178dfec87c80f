// A whole backup, from the scans to the execution: once carried out, planning again finds nothing to do.
#include <gtest/gtest.h>

#include <string>

#include "core/Func.h"
#include "engine/TabAction.h"
#include "engine/TabFic.h"
#include "engine/TabRep.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/TabFicFakes.h"

namespace {

using namespace fopa;
using fopa::test::kContentsOnly;
using fopa::test::localTime;
using fopa::test::TempTree;
using fopa::test::treeOf;

struct Backup {
    // Declared first because the initialisers of r1 and r2 create their directories in it, and
    // members are initialised in declaration order.
    TempTree tree;
    std::string r1 = tree.dir("r1");
    std::string r2 = tree.dir("r2");
    ProgramState state;
    fopa::test::FakeChoices choices;
    fopa::test::RecordingView view;
    fopa::test::RecordingProgress progress;
    NoPump pump;

    // R2 backed up into R1: [BA.01] [CA.02] [EA.01] [FA.02] [GA.08], the filters of "Ne Rien Faire" on.
    Backup() {
        // Each number is the one after the dot in the codes above: 8 for rgGA is [GA.08].
        choices.items = {{"rgBA", 1}, {"rgCA", 2}, {"rgEA", 1}, {"rgFA", 2}, {"rgGA", 8}};
        choices.texts = {{"edDossier1", r1}, {"edDossier2", r2}};
        choices.boxes = {{"cbDblNom", true},  {"cbDblRep", true}, {"cbDblTaille", true},
                         {"cbDblDate", true}, {"cbNRFRep", true}, {"cbNRFFic", true}};
    }
    void plan() {
        // Drops the trees and actions of the previous plan, so that a second call sees just what
        // is on the disk now.
        state = {};
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
        walkTree(ctx, kWalkR1, r1, "*.*", "", true, platform::kAttrAny);
        walkTree(ctx, kWalkR2, r2, "*.*", "", true, platform::kAttrAny);
        // Both walks must be done by now, since the searches compare the two trees; both searches
        // add to the same actions.
        runDirectorySearch(state.r1, state.r2, choices, view, progress, pump, state.actions);
        runFileSearch(state.r1, state.r2, choices, view, progress, pump, state.actions);
    }
};

TEST(Backup, OnceExecutedThePlanLeavesNothingToDoTheNextTime) {
    Backup backup;
    TempTree& tree = backup.tree;
    const std::time_t older = localTime(2020, 5, 1, 12);
    const std::time_t newer = localTime(2021, 5, 1, 12);
    tree.file("r2/a.txt", "a", older);
    tree.file("r2/sub/b.txt", "b", older);
    tree.file("r2/sub/deep/c.txt", "c", older);
    // No file copy would create this directory, so it needs an action of its own.
    tree.dir("r2/empty");
    tree.file("r2/changed.txt", "new in R2", newer);
    tree.file("r1/changed.txt", "old", older);
    // The reverse of changed.txt: here R1 holds the later date, and the two trees must still end
    // up equal.
    tree.file("r1/newer-in-r1.txt", "new in R1", newer);
    tree.file("r2/newer-in-r1.txt", "old", older);
    tree.file("r1/only-in-r1.txt", "goes");
    tree.file("r1/old/deeper/only.txt", "goes with its directories");

    backup.plan();
    // Guards against an empty plan, which would make the later checks for nothing to do
    // meaningless.
    EXPECT_GT(countOf(backup.state.actions.actList2), 0);
    fopa::test::RecordingReport report;
    EXPECT_TRUE(runAll(backup.state.actions, platform::systemFileOps(), report, backup.pump));
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(report.bad.empty()) << report.bad.front();
    EXPECT_EQ(treeOf(backup.r1, kContentsOnly), treeOf(backup.r2, kContentsOnly));

    // Scans the disk again, so an action that reported success without taking effect would be
    // planned once more.
    backup.plan();
    EXPECT_EQ(countOf(backup.state.actions.actList1), 0);
    EXPECT_EQ(countOf(backup.state.actions.actList2), 0);
    EXPECT_EQ(countOf(backup.state.actions.actList3), 0);
    EXPECT_EQ(backup.state.actions.copyTotalKB, 0);
}

}  // namespace
