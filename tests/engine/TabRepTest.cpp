/*
 * Checks how the directory search plans creations and removals for directories found in both
 * inventories, only in R1 or only in R2. Table cases set the group choices, run one pass over two
 * small fixed inventories and compare the lines sent to the view with the entries left in the
 * action lists. Later tests check the order of lines and entries, progress and pumping, and
 * controls that change during a pass. The last ones run the three passes together through
 * runDirectorySearch, which empties lists 1 and 3 before it refills them. No disk is touched:
 * paths are built from the text of the edits and the inventories' relative paths.
 */
#include "engine/TabRep.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/FakeChoices.h"
#include "tests/support/Pumps.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/RecordingView.h"

using namespace fopa;
using fopa::test::CountingPump;
using fopa::test::FakeChoices;
using fopa::test::RecordingProgress;
using fopa::test::RecordingView;

namespace {

using Lines = std::vector<std::string>;

// The roots and targets of the directory passes, and their one box: the filter, on. They read no other edit
// or box.
FakeChoices directoryChoices() {
    // No group item is set here. A group missing from items reads as 0, which is how the cases
    // with empty items come to expect the .00 lines.
    FakeChoices choices;
    // Each root has its own prefix, so an expected path shows which edit it came from. A relative
    // path already starts with a separator, so "/rac/" and "/a" give "/rac//a" in the AC cases.
    choices.texts = {
        {"edDossier1", "/r1"},   {"edDossier2", "/r2"},
        {"edDossierAB", "/rab"}, {"edDossierAC", "/rac/"},  // a trailing separator is kept as typed
        {"edDossierBB", "/rb"},  {"edDossierCB", "/rc"},
    };
    choices.boxes = {{"cbNRFRep", true}};
    choices.strict = true;
    return choices;
}

// Walks a list from its head: "MKDIR src" or "RMDIR src"; a target, if any, after "->".
Lines entriesOf(const act* list) {
    // A null list gives no lines, so an empty expectation also means that nothing was planned. The
    // order is that of the links from the head, which for list 3 is the reverse of the order in
    // which entries were added.
    Lines out;
    for (; list; list = list->next) {
        // The two directory kinds are spelled out and everything else becomes "OTHER", so an entry
        // of an unexpected kind shows up in the comparison instead of being skipped.
        std::string entry = (list->kind == ACT_MKDIR   ? "MKDIR "
                             : list->kind == ACT_RMDIR ? "RMDIR "
                                                       : "OTHER ");
        entry += list->src;
        if (!list->dst.empty()) entry += " -> " + list->dst;
        out.push_back(entry);
    }
    return out;
}

// Four directories per side: two shared, two only in R1 and two only in R2. The expected bar
// maximum of 4, the two lines per choice and the pump count at /Photos all depend on this content
// and on R1's order, so a directory added here changes expectations throughout the tests.
struct Inventories {
    Inventory r1;
    Inventory r2;
    Inventories() {
        // \a and \a\b on both sides (R2 in another order); Photos and PHOTOS are different directories here.
        for (const auto& [path, name] :
             {std::pair{"", "a"}, {"/a", "b"}, {"", "Photos"}, {"/Photos", "2024"}})
            addRep(r1, path, name);
        for (const auto& [path, name] :
             {std::pair{"", "PHOTOS"}, {"/a", "b"}, {"", "a"}, {"/PHOTOS", "2024"}})
            addRep(r2, path, name);
    }
};

using PassFunction = void (*)(const Inventory&, const Inventory&, SettingsReader, PlanView&, Progress&, Pump&,
                              ActionLists&);

// One row of a pass table: the controls to set, then everything the pass is expected to leave
// behind.
struct Case {
    const char* name;
    // Selected item by group name. A group left out counts as 0, "Ne Rien Faire", while -1 stands
    // for no selection at all.
    std::map<std::string, int> items;
    // Value for cbNRFRep: true leaves out the .00 lines, false shows them. It has no effect on the
    // planned entries.
    bool filter;
    Lines lines;
    // Creations are kept in the order they were found, so a parent comes before its child: /rab/a,
    // then /rab/a/b.
    Lines list1;  // from the head
    // Parents are walked before children, so putting each new removal at the head makes /r1/a/b
    // come before /r1/a. A directory is then emptied of its subdirectories before its own turn.
    Lines list3;  // from the head: the last removal found comes first
};

// Runs one pass per case with fresh inventories, controls, view and lists, so no entry or line
// carries over from one row to the next. The trace names the failing row.
void expectPass(PassFunction pass, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inventories inventories;
        FakeChoices choices = directoryChoices();
        choices.items = c.items;
        // Overrides the filter that directoryChoices switched on, so it has to come after that
        // call.
        choices.boxes["cbNRFRep"] = c.filter;
        RecordingView view;
        RecordingProgress progress;
        CountingPump pump;
        ActionLists lists;
        pass(inventories.r1, inventories.r2, choices, view, progress, pump, lists);
        EXPECT_EQ(view.texts(), c.lines);
        EXPECT_EQ(entriesOf(lists.actList1), c.list1);
        EXPECT_EQ(entriesOf(lists.actList3), c.list3);
        // A directory pass plans no copies: list 2 stays empty and the copy total stays at zero
        // whatever the choices.
        EXPECT_EQ(lists.actList2, nullptr);
        EXPECT_EQ(lists.copyTotalKB, 0);
    }
}

// Only /a and /a/b are on both sides, so each active group gives two lines. AA acts on the two
// roots, AB and AC on their own targets. With AA.01 the R1 entry is added before the R2 one, so
// list 3 reads from the head /r2/a/b, /r1/a/b, /r2/a, /r1/a. The last field of a line is 0 when
// nothing is planned, 1 for a creation and 3 for a removal. An unselected AA group gives no line
// even with the filter off, unlike item 0.
TEST(DirsInBoth, EveryChoiceOfItsGroups) {
    expectPass(
        findDirsInBoth,
        {
            {"all at 00, filtered", {}, true, {}, {}, {}},
            {"all at 00, shown",
             {},
             false,
             {"[AA.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AB.00]@R | Ne Rien Faire@K | @K | @K | 0",
              "[AC.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AA.00]@R | Ne Rien Faire@K | @K | @K | 0",
              "[AB.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AC.00]@R | Ne Rien Faire@K | @K | @K | 0"},
             {},
             {}},
            {"AA.01",
             {{"rgAA", 1}},
             true,
             {"[AA.01]@R | Supprimer doublons@K | /r1/a@R | /r2/a@R | 3",
              "[AA.01]@R | Supprimer doublons@K | /r1/a/b@R | /r2/a/b@R | 3"},
             {},
             {"RMDIR /r2/a/b", "RMDIR /r1/a/b", "RMDIR /r2/a", "RMDIR /r1/a"}},
            {"AA.02",
             {{"rgAA", 2}},
             true,
             {"[AA.02]@R | Supprimer@K | /r1/a@R | et conserver /r2/a@G | 3",
              "[AA.02]@R | Supprimer@K | /r1/a/b@R | et conserver /r2/a/b@G | 3"},
             {},
             {"RMDIR /r1/a/b", "RMDIR /r1/a"}},
            {"AA.03",
             {{"rgAA", 3}},
             true,
             {"[AA.03]@R | Supprimer@K | /r2/a@R | et conserver /r1/a@G | 3",
              "[AA.03]@R | Supprimer@K | /r2/a/b@R | et conserver /r1/a/b@G | 3"},
             {},
             {"RMDIR /r2/a/b", "RMDIR /r2/a"}},
            {"AB.01 with the other lines shown",
             {{"rgAB", 1}},
             false,
             {"[AA.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AB.01]@R | Créer    @K | /rab/a@B | @K | 1",
              "[AC.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AA.00]@R | Ne Rien Faire@K | @K | @K | 0",
              "[AB.01]@R | Créer    @K | /rab/a/b@B | @K | 1", "[AC.00]@R | Ne Rien Faire@K | @K | @K | 0"},
             {"MKDIR /rab/a", "MKDIR /rab/a/b"},
             {}},
            {"AB.02",
             {{"rgAB", 2}},
             true,
             {"[AB.02]@R | Supprimer@K | /rab/a@R | @K | 3", "[AB.02]@R | Supprimer@K | /rab/a/b@R | @K | 3"},
             {},
             {"RMDIR /rab/a/b", "RMDIR /rab/a"}},
            {"AC.01",
             {{"rgAC", 1}},
             true,
             {"[AC.01]@R | Créer    @K | /rac//a@B | @K | 1",
              "[AC.01]@R | Créer    @K | /rac//a/b@B | @K | 1"},
             {"MKDIR /rac//a", "MKDIR /rac//a/b"},
             {}},
            {"AC.02",
             {{"rgAC", 2}},
             true,
             {"[AC.02]@R | Supprimer@K | /rac//a@R | @K | 3",
              "[AC.02]@R | Supprimer@K | /rac//a/b@R | @K | 3"},
             {},
             {"RMDIR /rac//a/b", "RMDIR /rac//a"}},
            {"AA, AB, AC together, in that order per directory",
             {{"rgAA", 1}, {"rgAB", 2}, {"rgAC", 1}},
             true,
             {"[AA.01]@R | Supprimer doublons@K | /r1/a@R | /r2/a@R | 3",
              "[AB.02]@R | Supprimer@K | /rab/a@R | @K | 3", "[AC.01]@R | Créer    @K | /rac//a@B | @K | 1",
              "[AA.01]@R | Supprimer doublons@K | /r1/a/b@R | /r2/a/b@R | 3",
              "[AB.02]@R | Supprimer@K | /rab/a/b@R | @K | 3",
              "[AC.01]@R | Créer    @K | /rac//a/b@B | @K | 1"},
             {"MKDIR /rac//a", "MKDIR /rac//a/b"},
             {"RMDIR /rab/a/b", "RMDIR /r2/a/b", "RMDIR /r1/a/b", "RMDIR /rab/a", "RMDIR /r2/a",
              "RMDIR /r1/a"}},
            {"no item selected plans nothing",
             {{"rgAA", -1}},
             false,
             {"[AB.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AC.00]@R | Ne Rien Faire@K | @K | @K | 0",
              "[AB.00]@R | Ne Rien Faire@K | @K | @K | 0", "[AC.00]@R | Ne Rien Faire@K | @K | @K | 0"},
             {},
             {}},
        });
}

// Photos counts as missing from R2 because PHOTOS differs in case, so /Photos and /Photos/2024 are
// the two hits and /a and /a/b give nothing. BA.03 does the work of BA.01 and BA.02 together: for
// each directory a removal in R1, then a creation in R2, each with its own line. BB works on its
// own target only.
TEST(DirsOnlyInR1, EveryChoiceOfItsGroups) {
    expectPass(
        findDirsOnlyInR1,
        {
            {"all at 00, filtered", {}, true, {}, {}, {}},
            {"all at 00, shown",
             {},
             false,
             {"[BA.00]@B | Ne Rien Faire@K | @K | @K | 0", "[BB.00]@B | Ne Rien Faire@K | @K | @K | 0",
              "[BA.00]@B | Ne Rien Faire@K | @K | @K | 0", "[BB.00]@B | Ne Rien Faire@K | @K | @K | 0"},
             {},
             {}},
            {"BA.01",
             {{"rgBA", 1}},
             true,
             {"[BA.01]@B | Supprimer@K | /r1/Photos@R | @K | 3",
              "[BA.01]@B | Supprimer@K | /r1/Photos/2024@R | @K | 3"},
             {},
             {"RMDIR /r1/Photos/2024", "RMDIR /r1/Photos"}},
            {"BA.02",
             {{"rgBA", 2}},
             true,
             {"[BA.02]@B | Créer    @K | /r2/Photos@B | @K | 1",
              "[BA.02]@B | Créer    @K | /r2/Photos/2024@B | @K | 1"},
             {"MKDIR /r2/Photos", "MKDIR /r2/Photos/2024"},
             {}},
            {"BA.03",
             {{"rgBA", 3}},
             true,
             {"[BA.03]@B | Supprimer@K | /r1/Photos@R | @K | 3",
              "[BA.03]@B | Créer    @K | /r2/Photos@B | @K | 1",
              "[BA.03]@B | Supprimer@K | /r1/Photos/2024@R | @K | 3",
              "[BA.03]@B | Créer    @K | /r2/Photos/2024@B | @K | 1"},
             {"MKDIR /r2/Photos", "MKDIR /r2/Photos/2024"},
             {"RMDIR /r1/Photos/2024", "RMDIR /r1/Photos"}},
            {"BB.01 with the other line shown",
             {{"rgBB", 1}},
             false,
             {"[BA.00]@B | Ne Rien Faire@K | @K | @K | 0", "[BB.01]@B | Créer    @K | /rb/Photos@B | @K | 1",
              "[BA.00]@B | Ne Rien Faire@K | @K | @K | 0",
              "[BB.01]@B | Créer    @K | /rb/Photos/2024@B | @K | 1"},
             {"MKDIR /rb/Photos", "MKDIR /rb/Photos/2024"},
             {}},
            {"BB.02",
             {{"rgBB", 2}},
             true,
             {"[BB.02]@B | Supprimer@K | /rb/Photos@R | @K | 3",
              "[BB.02]@B | Supprimer@K | /rb/Photos/2024@R | @K | 3"},
             {},
             {"RMDIR /rb/Photos/2024", "RMDIR /rb/Photos"}},
        });
}

// The mirror of the R1 pass: CA.01 removes from R2, CA.02 creates in R1, CA.03 does both, and CB
// works on its own target. The expected paths keep R2's spelling, PHOTOS, including those created
// under /r1.
TEST(DirsOnlyInR2, EveryChoiceOfItsGroups) {
    expectPass(
        findDirsOnlyInR2,
        {
            {"all at 00, filtered", {}, true, {}, {}, {}},
            {"all at 00, shown",
             {},
             false,
             {"[CA.00]@G | Ne Rien Faire@K | @K | @K | 0", "[CB.00]@G | Ne Rien Faire@K | @K | @K | 0",
              "[CA.00]@G | Ne Rien Faire@K | @K | @K | 0", "[CB.00]@G | Ne Rien Faire@K | @K | @K | 0"},
             {},
             {}},
            {"CA.01",
             {{"rgCA", 1}},
             true,
             {"[CA.01]@G | Supprimer@K | /r2/PHOTOS@R | @K | 3",
              "[CA.01]@G | Supprimer@K | /r2/PHOTOS/2024@R | @K | 3"},
             {},
             {"RMDIR /r2/PHOTOS/2024", "RMDIR /r2/PHOTOS"}},
            {"CA.02",
             {{"rgCA", 2}},
             true,
             {"[CA.02]@G | Créer    @K | /r1/PHOTOS@B | @K | 1",
              "[CA.02]@G | Créer    @K | /r1/PHOTOS/2024@B | @K | 1"},
             {"MKDIR /r1/PHOTOS", "MKDIR /r1/PHOTOS/2024"},
             {}},
            {"CA.03",
             {{"rgCA", 3}},
             true,
             {"[CA.03]@G | Supprimer@K | /r2/PHOTOS@R | @K | 3",
              "[CA.03]@G | Créer    @K | /r1/PHOTOS@B | @K | 1",
              "[CA.03]@G | Supprimer@K | /r2/PHOTOS/2024@R | @K | 3",
              "[CA.03]@G | Créer    @K | /r1/PHOTOS/2024@B | @K | 1"},
             {"MKDIR /r1/PHOTOS", "MKDIR /r1/PHOTOS/2024"},
             {"RMDIR /r2/PHOTOS/2024", "RMDIR /r2/PHOTOS"}},
            {"CB.01 with the other line shown",
             {{"rgCB", 1}},
             false,
             {"[CA.00]@G | Ne Rien Faire@K | @K | @K | 0", "[CB.01]@G | Créer    @K | /rc/PHOTOS@B | @K | 1",
              "[CA.00]@G | Ne Rien Faire@K | @K | @K | 0",
              "[CB.01]@G | Créer    @K | /rc/PHOTOS/2024@B | @K | 1"},
             {"MKDIR /rc/PHOTOS", "MKDIR /rc/PHOTOS/2024"},
             {}},
            {"CB.02",
             {{"rgCB", 2}},
             true,
             {"[CB.02]@G | Supprimer@K | /rc/PHOTOS@R | @K | 3",
              "[CB.02]@G | Supprimer@K | /rc/PHOTOS/2024@R | @K | 3"},
             {},
             {"RMDIR /rc/PHOTOS/2024", "RMDIR /rc/PHOTOS"}},
        });
}

// Each line is written before the entries it announces.
TEST(DirectoryPasses, LinesComeBeforeTheirEntries) {
    // The view is given the lists, so it can note their lengths each time a line arrives. For
    // AA.01 with AB.01: the first line sees (0, 0); AA then adds two removals, so AB's line sees
    // (0, 2); AB adds one creation, so the line for /a/b sees (1, 2), and the last one (1, 4).
    struct OrderCase {
        const char* name;
        PassFunction pass;
        std::map<std::string, int> items;
        // Holds no count taken after the last line, so the entries which that line announces do
        // not appear here: the first case ends at (1, 4) although the lists finish at 2 and 4.
        std::vector<std::pair<int, int>> countsBefore;  // (list 1, list 3) at each line
    } const cases[] = {
        {"AA.01 then AB.01", findDirsInBoth, {{"rgAA", 1}, {"rgAB", 1}}, {{0, 0}, {0, 2}, {1, 2}, {1, 4}}},
        {"BA.03", findDirsOnlyInR1, {{"rgBA", 3}}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
        {"CA.03", findDirsOnlyInR2, {{"rgCA", 3}}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Inventories inventories;
        FakeChoices choices = directoryChoices();
        choices.items = c.items;
        ActionLists lists;
        RecordingView view;
        // Has to be set before the pass runs, since the counts are taken while lines are being
        // written.
        view.lists = &lists;
        RecordingProgress progress;
        CountingPump pump;
        c.pass(inventories.r1, inventories.r2, choices, view, progress, pump, lists);
        EXPECT_EQ(view.countsBefore, c.countsBefore);
    }
}

// The bar counts every walked directory, decided on or not, and the window is pumped after each one; a pass
// with nothing to show walks nothing.
TEST(DirectoryPasses, ProgressAndPumping) {
    // Sets the expected bar calls beside the expected pumps. Pass A takes four steps although only
    // two directories are shared, because the step belongs to the walk and not to a match. With
    // all groups at 0 and the filter on, the maximum is still set but there are no steps and no
    // pumps.
    struct ProgressCase {
        const char* name;
        PassFunction pass;
        bool filter;
        // Clears both sides, so whichever inventory the pass walks is empty. In that case not even
        // the maximum is set, and the bar keeps the one it had.
        bool emptyWalked;
        Lines calls;
        int pumps;
    } const cases[] = {
        {"pass A, shown",
         findDirsInBoth,
         false,
         false,
         {"max pbA 4", "step pbA", "step pbA", "step pbA", "step pbA"},
         4},
        {"pass A, nothing to show", findDirsInBoth, true, false, {"max pbA 4"}, 0},
        {"pass B, shown",
         findDirsOnlyInR1,
         false,
         false,
         {"max pbB 4", "step pbB", "step pbB", "step pbB", "step pbB"},
         4},
        {"pass C, shown",
         findDirsOnlyInR2,
         false,
         false,
         {"max pbC 4", "step pbC", "step pbC", "step pbC", "step pbC"},
         4},
        {"pass A, empty R1 keeps the maximum", findDirsInBoth, false, true, {}, 0},
        {"pass C, empty R2 keeps the maximum", findDirsOnlyInR2, false, true, {}, 0},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, unlike in the other tests, because the empty cases clear its directories.
        Inventories inventories;
        if (c.emptyWalked) {
            inventories.r1.dirs.clear();
            inventories.r2.dirs.clear();
        }
        FakeChoices choices = directoryChoices();
        choices.boxes["cbNRFRep"] = c.filter;
        ActionLists lists;
        RecordingView view;
        RecordingProgress progress;
        CountingPump pump;
        c.pass(inventories.r1, inventories.r2, choices, view, progress, pump, lists);
        EXPECT_EQ(progress.events, c.calls);
        EXPECT_EQ(pump.count, c.pumps);
    }
}

// A choice or a target changed while a pass pumps applies to the directories handled after it.
TEST(DirectoryPasses, ControlsAreReadForEachDirectory) {
    // The filter is on and only the two B groups are set, so /a and /a/b are walked and pumped
    // without a line. The change therefore falls between the lines for /Photos and those for
    // /Photos/2024.
    const Inventories inventories;
    FakeChoices choices = directoryChoices();
    choices.items = {{"rgBA", 1}, {"rgBB", 1}};
    RecordingView view;
    RecordingProgress progress;
    CountingPump pump;
    // Changes the controls from inside the pass, as a user could while the window is pumped. The
    // pump follows each directory, so the third call comes after /Photos has been handled with the
    // old values: only /Photos/2024 sees BA.02 and the new BB target. A pass that read its
    // settings once at the start would fail here.
    pump.onPump = [&choices](int count) {
        if (count != 3) return;  // after /Photos, the third directory of R1
        choices.items["rgBA"] = 2;
        choices.texts["edDossierBB"] = "/elsewhere";
    };
    ActionLists lists;
    findDirsOnlyInR1(inventories.r1, inventories.r2, choices, view, progress, pump, lists);
    EXPECT_EQ(view.texts(), (Lines{"[BA.01]@B | Supprimer@K | /r1/Photos@R | @K | 3",
                                   "[BB.01]@B | Créer    @K | /rb/Photos@B | @K | 1",
                                   "[BA.02]@B | Créer    @K | /r2/Photos/2024@B | @K | 1",
                                   "[BB.01]@B | Créer    @K | /elsewhere/Photos/2024@B | @K | 1"}));
}

// Starts from stale entries in lists 1 and 3 and a copy in list 2, then searches twice with the
// same lists. The stale "/old" entries have to go, and the second run must give the same result as
// the first rather than double it.
TEST(DirectorySearch, RebuildsListsOneAndThreeAcrossThePasses) {
    const Inventories inventories;
    FakeChoices choices = directoryChoices();
    choices.items = {{"rgAB", 1}, {"rgBA", 3}, {"rgCA", 3}};
    ActionLists lists;
    addAction(lists, lists.actList1, ACT_MKDIR, "/old", "", 0);
    addAction(lists, lists.actList3, ACT_RMDIR, "/old", "", 0);
    // A file copy already planned, which a directory search has to leave alone. Its 4096 bytes
    // count as 4 KB in the copy total checked after each run.
    addAction(lists, lists.actList2, ACT_COPY, "/f", "/g", 4096);
    // Creations follow the order of the passes: AB from the shared directories, then BA into R2,
    // then CA into R1.
    const Lines list1 = {"MKDIR /rab/a",          "MKDIR /rab/a/b",   "MKDIR /r2/Photos",
                         "MKDIR /r2/Photos/2024", "MKDIR /r1/PHOTOS", "MKDIR /r1/PHOTOS/2024"};
    // New removals go to the head, so those of the last pass, under /r2, come before those of the
    // R1 pass.
    const Lines list3 = {"RMDIR /r2/PHOTOS/2024", "RMDIR /r2/PHOTOS", "RMDIR /r1/Photos/2024",
                         "RMDIR /r1/Photos"};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RecordingView view;
        RecordingProgress progress;
        CountingPump pump;
        runDirectorySearch(inventories.r1, inventories.r2, choices, view, progress, pump, lists);
        EXPECT_EQ(entriesOf(lists.actList1), list1);
        EXPECT_EQ(entriesOf(lists.actList3), list3);
        EXPECT_EQ(entriesOf(lists.actList2), Lines{"OTHER /f -> /g"});
        EXPECT_EQ(lists.copyTotalKB, 4);
        // Two lines from AB.01, then four from BA.03 and four from CA.03, which write a removal
        // and a creation for each of their two directories. The filter hides the groups left at 0.
        EXPECT_EQ(view.lines.size(), 2u + 4u + 4u);
        // All three bars go back to 0 before the first pass starts. Each pass then sets its
        // maximum, and its bar is filled before the next pass begins.
        const Lines bars = {"pos pbA 0", "pos pbB 0", "pos pbC 0", "max pbA 4", "fill pbA",
                            "max pbB 4", "fill pbB",  "max pbC 4", "fill pbC"};
        // Steps are dropped because their number is checked in the progress test; what matters
        // here is the order of the calls around them.
        Lines withoutSteps;
        for (const std::string& call : progress.events)
            if (!call.starts_with("step ")) withoutSteps.push_back(call);
        EXPECT_EQ(withoutSteps, bars);
    }
}

// With the filter on and every group at 0 the passes skip their walk, so no step is recorded. The
// bars are still filled, which shows that filling does not depend on the steps having reached the
// maximum.
TEST(DirectorySearch, NothingChosenAndFilteredPlansNothingAndFillsTheBars) {
    const Inventories inventories;
    FakeChoices choices = directoryChoices();
    ActionLists lists;
    RecordingView view;
    RecordingProgress progress;
    CountingPump pump;
    runDirectorySearch(inventories.r1, inventories.r2, choices, view, progress, pump, lists);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(lists.actList1, nullptr);
    EXPECT_EQ(lists.actList3, nullptr);
    EXPECT_EQ(progress.events, (Lines{"pos pbA 0", "pos pbB 0", "pos pbC 0", "max pbA 4", "fill pbA",
                                      "max pbB 4", "fill pbB", "max pbC 4", "fill pbC"}));
}

// R1 and R2 one directory: everything is on both sides.
TEST(DirectorySearch, SameInventoryOnBothSides) {
    // Only r1 is used, passed as both sides. All four of its directories are then shared, so AA.01
    // gives four lines, and BA and CA find nothing although they are selected.
    const Inventories inventories;
    FakeChoices choices = directoryChoices();
    choices.items = {{"rgAA", 1}, {"rgBA", 1}, {"rgCA", 1}};
    // The inventories hold relative paths only, so the second root has to be changed here as well
    // for the R2 entries to be built under /r1.
    choices.texts["edDossier2"] = "/r1";
    ActionLists lists;
    RecordingView view;
    RecordingProgress progress;
    CountingPump pump;
    runDirectorySearch(inventories.r1, inventories.r1, choices, view, progress, pump, lists);
    EXPECT_EQ(view.lines.size(), 4u);
    // Each directory is listed twice, once per side, since equal paths are not merged: four
    // directories give eight entries, children still ahead of their parents.
    EXPECT_EQ(entriesOf(lists.actList3),
              (Lines{"RMDIR /r1/Photos/2024", "RMDIR /r1/Photos/2024", "RMDIR /r1/Photos", "RMDIR /r1/Photos",
                     "RMDIR /r1/a/b", "RMDIR /r1/a/b", "RMDIR /r1/a", "RMDIR /r1/a"}));
}

}  // namespace
