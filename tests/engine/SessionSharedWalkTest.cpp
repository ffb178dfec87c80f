// One directory on both sides, scanned in one step with one filter, is walked once: the second side shares
// the first side's entries. The searches plan what two walks planned, and each side still rescans, imports
// and frees on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/TabMain.h"
#include "tests/support/SessionPorts.h"

namespace fopa::test {
namespace {

// Keeps each planned action as one line of text so that whole plans can be compared. Colours are
// dropped; the order of the calls is kept.
struct LinesPlan : PlanView {
    std::vector<std::string> lines;
    void showPlannedAction(const std::string& piece1, Colour, const std::string& piece2, Colour,
                           const std::string& piece3, Colour, const std::string& piece4, Colour,
                           int kind) override {
        lines.push_back(piece1 + "|" + piece2 + "|" + piece3 + "|" + piece4 + "|" + std::to_string(kind));
    }
};

using Action = std::tuple<std::int32_t, std::string, std::string>;

// Flattens the three lists in order into values that no longer point into the session, so the
// plans of two sessions can be compared.
std::vector<Action> actionsOf(const ActionLists& lists) {
    std::vector<Action> actions;
    for (const ActList* list : {&lists.actList1, &lists.actList2, &lists.actList3})
        for (const act* a = *list; a; a = a->next)
            actions.emplace_back(a->kind, a->src, a->dst);
    return actions;
}

// Directories come first, then files with their size added: a one-byte only.txt at the root gives
// "/only.txt 1". The result is a copy, so it can serve as a snapshot while the inventory changes.
std::vector<std::string> linesOf(const Inventory& inventory) {
    std::vector<std::string> lines;
    for (const rep* r = inventory.dirs; r; r = r->next)
        lines.push_back(listingLine(*r));
    for (const fic* f = inventory.files; f; f = f->next)
        lines.push_back(listingLine(*f) + " " + std::to_string(f->size));
    return lines;
}

class SharedWalk : public testing::Test {
protected:
    // Four files hold "twin", one of them under another name. The own.txt files of t/a and t/b are
    // both three bytes long but differ in content, so size alone would pair them and only the
    // digest keeps them apart.
    SharedWalk() {
        for (const char* dir : {"t/a", "t/b", "t/b/c"}) {
            tree.file(std::string(dir) + "/same.txt", "twin");
            tree.file(std::string(dir) + "/own.txt", dir);
        }
        tree.file("t/b/c/other.bin", "twin");
    }

    // A session over t on both sides that looks for copies by size and digest and deletes F2.
    struct Run : SessionPorts {
        explicit Run(const TempTree& tree) : session(ports(), tree.path("fopa.ini")) {
            controls.setText("edDossier1", tree.path("t"));
            controls.setText("edDossier2", tree.path("t"));
            // The other criteria are switched off, so size and digest alone decide what counts as
            // a copy.
            for (const char* box : {"cbDblNom", "cbDblNomDiff", "cbDblRep", "cbDblRepDiff", "cbDblDate"})
                controls.setChecked(box, false);
            controls.setChecked("cbDblTaille", true);
            controls.setChecked("cbDblMD5", true);
            controls.setItemIndex("rgDA", 2);
            // The journal lies beside t, not in it, so it never turns up in a walk.
            session.setJournalDirectory(tree.path("journal"));
        }
        Session::Ports ports() { return {controls, questions, lines, progress, report, pages, screen, pump}; }
        const Inventory& side(Side s) const {
            return s == Side::R1 ? session.state().r1 : session.state().r2;
        }
        // Compares the addresses of the first entries, not their content: two walks of the same
        // directory give equal lists made of different entries. This needs a side with files,
        // since two empty lists would look shared.
        bool shared() const { return side(Side::R1).files.head() == side(Side::R2).files.head(); }

        // Must stay declared before the session, whose constructor is handed this plan through
        // ports().
        LinesPlan lines;
        Session session;
    };

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
};

TEST_F(SharedWalk, ASameDirectorySearchPlansWhatTwoWalksPlanned) {
    Run walkedTwice(tree);
    walkedTwice.session.scan(Side::R1);
    walkedTwice.session.scan(Side::R2);  // a scan of its own: walked again
    ASSERT_FALSE(walkedTwice.shared());
    ASSERT_TRUE(walkedTwice.session.searchBoth());

    Run walkedOnce(tree);
    ASSERT_TRUE(walkedOnce.session.searchBoth());  // both sides stale: scanned in one step
    EXPECT_TRUE(walkedOnce.shared());

    // The shared side has to look like one that was walked: same entries, same report, same
    // directory.
    EXPECT_EQ(linesOf(walkedOnce.side(Side::R2)), linesOf(walkedTwice.side(Side::R2)));
    EXPECT_EQ(walkedOnce.session.sideScan(Side::R2).report, walkedTwice.session.sideScan(Side::R2).report);
    EXPECT_EQ(walkedOnce.session.sideScan(Side::R2).directory, tree.path("t"));
    // Two empty plans would be equal as well, so both the lines and the actions are checked not to
    // be empty.
    EXPECT_FALSE(walkedOnce.lines.lines.empty());
    EXPECT_EQ(walkedOnce.lines.lines, walkedTwice.lines.lines);
    EXPECT_FALSE(actionsOf(walkedOnce.session.state().actions).empty());
    EXPECT_EQ(actionsOf(walkedOnce.session.state().actions), actionsOf(walkedTwice.session.state().actions));
}

// Anything that tells the two sides' walks apart walks the second side again.
TEST_F(SharedWalk, AnotherFilterOrSubFolderChoiceWalksAgain) {
    struct Case {
        const char* control;
        const char* text;  // for an edit; nullptr: the box is unticked
    };
    // Each control belongs to the second side only, so the directory stays the same and just one
    // setting differs.
    const Case cases[] = {{"EditFiltre2", "*.txt"}, {"edTailleMin2", "1"}, {"CBSousDossier2", nullptr}};
    for (const Case& c : cases) {
        Run run(tree);
        if (c.text)
            run.controls.setText(c.control, c.text);
        else
            run.controls.setChecked(c.control, false);
        ASSERT_TRUE(run.session.rescanStaleSides()) << c.control;
        EXPECT_FALSE(run.shared()) << c.control;
    }
}

TEST_F(SharedWalk, ARescanOfOneSideLeavesTheOtherItsEntries) {
    for (const Side rescanned : {Side::R1, Side::R2}) {
        Run run(tree);
        ASSERT_TRUE(run.session.rescanStaleSides());
        ASSERT_TRUE(run.shared());
        // Taken while the entries are shared, so it stands for both sides, whichever one is kept.
        const std::vector<std::string> before = linesOf(run.side(Side::R1));
        const Side kept = rescanned == Side::R1 ? Side::R2 : Side::R1;
        tree.file("t/late.txt", "late");
        run.session.scan(rescanned);
        EXPECT_FALSE(run.shared());
        EXPECT_EQ(linesOf(run.side(kept)), before);
        // The new file lies directly in t, so it adds one line and no directory.
        EXPECT_EQ(linesOf(run.side(rescanned)).size(), before.size() + 1);
        // Removed so that the second pass starts from the same tree as the first.
        std::filesystem::remove(tree.path("t/late.txt"));
    }
}

TEST_F(SharedWalk, AListingImportedIntoOneSideLeavesTheOtherItsEntries) {
    tree.file("elsewhere/only.txt", "x");
    {
        // A separate session writes the listing, so the one under test has never scanned that
        // directory.
        Run writer(tree);
        writer.controls.setText("edDossier1", tree.path("elsewhere"));
        writer.session.scan(Side::R1);
        writer.questions.answers = {Answer::No};
        writer.session.exportListing(Side::R1, tree.path("elsewhere.fp0"));
    }
    Run run(tree);
    ASSERT_TRUE(run.session.rescanStaleSides());
    ASSERT_TRUE(run.shared());
    const std::vector<std::string> before = linesOf(run.side(Side::R1));

    run.session.importListing(Side::R2, tree.path("elsewhere.fp0"));
    EXPECT_EQ(linesOf(run.side(Side::R1)), before);
    EXPECT_EQ(linesOf(run.side(Side::R2)), (std::vector<std::string>{"/only.txt 1"}));
    // The imported side is no walk of t: a scan of R1 alone walks again and leaves R2 as imported.
    run.session.scan(Side::R1);
    EXPECT_EQ(linesOf(run.side(Side::R1)), before);
    EXPECT_EQ(linesOf(run.side(Side::R2)), (std::vector<std::string>{"/only.txt 1"}));
}

TEST(SharedInventory, FreeingOrGrowingOneSideLeavesTheOtherAsItWas) {
    TempTree tree;
    tree.file("t/a.txt", "a");
    tree.file("t/sub/b.txt", "bb");
    // Both orders are tried: the side that was walked is either freed while the other still uses
    // the entries, or grown and freed last.
    for (const bool freeFirst : {true, false}) {
        ProgramState state;
        NoPump pump;
        walkSide(state, Side::R1, tree.path("t"), "*.*", true, pump, platform::systemFileOps());
        const std::vector<std::string> walked = linesOf(state.r1);
        state.r2 = state.r1.shared();
        if (freeFirst) {
            freeSide(state, Side::R1);
            EXPECT_EQ(countOf(state.r1.files), 0);
        } else {
            // Growing must give this side entries of its own. Appending to the shared ones would
            // make both new entries appear in R2 as well.
            addFic(state.r1, "", "added.txt", 3, 0, "0", false);
            addRep(state.r1, "", "added");
            EXPECT_EQ(countOf(state.r1.files), 3);
            EXPECT_EQ(state.r1.files.tail()->name, "added.txt");
        }
        EXPECT_EQ(linesOf(state.r2), walked);
        EXPECT_EQ(countOf(state.r2.files), 2);
        // The tail must still end the list: a file added to R1 may not hang behind R2's last
        // entry.
        EXPECT_EQ(state.r2.files.tail()->next, nullptr);
        freeSide(state, Side::R2);
        if (!freeFirst) {
            // R1 must outlive the freeing of R2 with the walked entries plus one file and one
            // directory.
            EXPECT_EQ(linesOf(state.r1).size(), walked.size() + 2);
        }
    }
}

}  // namespace
}  // namespace fopa::test
