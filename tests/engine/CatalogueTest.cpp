// The catalogue's controls as the console holds them: initial values, kinds that are checked, interlocks,
// and every name the passes read.
#include "engine/Catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/RuleGroups.h"
#include "engine/TabFic.h"
#include "engine/TabMain.h"
#include "engine/TabRep.h"
#include "tests/support/QuietPorts.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/Scoped.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

TEST(CatalogueControls, StartFromTheInitialValues) {
    TempTree home;
    // HOME points at the temporary tree before the controls exist, so the default directories are
    // expected below that tree and not below the real home of whoever runs the test.
    const ScopedEnv homeEnv("HOME", home.root());
    const CatalogueControls controls;
    EXPECT_EQ(controls.text("edDossier1"), home.path("rep1"));
    EXPECT_EQ(controls.text("edDossierGC"), home.path("repGc"));
    EXPECT_EQ(controls.text("EditFiltre2"), "*.*");
    EXPECT_EQ(controls.text("cbProfil"), "");
    EXPECT_TRUE(controls.checked("cbStopRun"));
    EXPECT_FALSE(controls.checked("cbDblMD5"));
    EXPECT_EQ(controls.itemIndex("rgGA"), 0);
    // Fourteen items means valid indexes 0 to 13; a rule added to or taken from this group changes
    // the number.
    EXPECT_EQ(controls.itemCount("rgGA"), 14);
}

// Two kinds of mistake end in std::logic_error: a name that is absent, even by one letter
// (cbDblNon for cbDblNom), and a name that exists but is used through the accessor of another
// kind, for reading as for writing.
TEST(CatalogueControls, AnUnknownNameOrAnotherKindFailsLoudly) {
    CatalogueControls controls;
    EXPECT_THROW(controls.checked("cbDblNon"), std::logic_error);
    EXPECT_THROW(controls.text("edDossier3"), std::logic_error);
    EXPECT_THROW(controls.itemIndex("rgZZ"), std::logic_error);
    EXPECT_THROW(controls.checked("edDossier1"), std::logic_error);
    EXPECT_THROW(controls.setText("rgAA", "1"), std::logic_error);
    EXPECT_THROW(controls.setItemIndex("cbStopRun", 1), std::logic_error);
    EXPECT_THROW(catalogue::named("Memo1"), std::logic_error);
}

// Index 2 is the last one rgAB accepts. Setting 3 neither keeps the earlier 2 nor clamps to it:
// the index becomes -1, which the table engine takes as no row selected.
TEST(CatalogueControls, OutOfRangeIndexesSelectNothing) {
    CatalogueControls controls;
    controls.setItemIndex("rgAB", 2);
    EXPECT_EQ(controls.itemIndex("rgAB"), 2);
    controls.setItemIndex("rgAB", 3);
    EXPECT_EQ(controls.itemIndex("rgAB"), -1);
}

// The same rules as the window's boxes: each change runs the rules of the box it changes, in a chain.
TEST(CatalogueControls, TheDuplicateCriteriaInterlock) {
    const struct {
        const char* box;
        bool state;
        const char* expected;  // cbDblNom, cbDblNomDiff, cbDblRep, cbDblRepDiff, cbDblTaille, cbDblMD5
    } cases[] = {
        {"cbDblNomDiff", true, "011010"}, {"cbDblNom", true, "101010"},     {"cbDblRepDiff", true, "100110"},
        {"cbDblMD5", true, "101011"},     {"cbDblTaille", false, "101000"},
    };
    // The order of this array is the order of the digits in expected, so the two must change
    // together.
    const char* names[] = {"cbDblNom", "cbDblNomDiff", "cbDblRep", "cbDblRepDiff", "cbDblTaille", "cbDblMD5"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        CatalogueControls controls;
        // Name and directory both start checked, except that a "Diff" case starts with its
        // counterpart off. The std::string makes this a comparison of text; two const char* would
        // compare addresses.
        controls.setChecked("cbDblNom", c.box != std::string("cbDblNomDiff"));
        controls.setChecked("cbDblRep", c.box != std::string("cbDblRepDiff"));
        // MD5 is checked first so that unchecking the size has something to undo: the expected
        // "101000" ends with both size and MD5 off.
        if (c.box == std::string("cbDblTaille")) controls.setChecked("cbDblMD5", true);
        controls.setChecked(c.box, c.state);
        std::string states;
        for (const char* name : names)
            states += controls.checked(name) ? '1' : '0';
        EXPECT_EQ(states, c.expected);
    }
}

// Every item of every rule group, every criterion checked: the passes read only names of the catalogue
// (an unknown one would throw).
TEST(CatalogueControls, ThePassesReadOnlyNamesOfTheCatalogue) {
    // One directory on both sides, holding a file of 1 byte against 2, and one directory on each
    // side alone, so the passes meet pairs as well as entries without a counterpart.
    TempTree tree;
    tree.file("r1/both/a.txt", "a");
    tree.file("r1/only1/b.txt", "b");
    tree.file("r2/both/a.txt", "aa");
    tree.file("r2/only2/c.txt", "c");
    ProgramState state;
    NoPump pump;
    walkSide(state, Side::R1, tree.path("r1"), "*.*", true, pump, platform::systemFileOps());
    walkSide(state, Side::R2, tree.path("r2"), "*.*", true, pump, platform::systemFileOps());
    // The two scans are made once and serve all the items; the controls, plan and progress are new
    // for each item, so one group at a time leaves its initial value.
    for (const catalogue::Control& group : catalogue::controls()) {
        if (group.kind != catalogue::Kind::Choice) continue;
        for (int item = 0; item < int(group.items.size()); ++item) {
            CatalogueControls controls;
            for (const char* box : {"cbDblNom", "cbDblRep", "cbDblTaille", "cbDblDate", "cbDblMD5"})
                controls.setChecked(box, true);
            controls.setItemIndex(std::string(group.name), item);
            QuietPlan plan;
            RecordingProgress progress;
            // A throw is reported with the group and item that caused it, and the loop goes on to
            // the next ones.
            EXPECT_NO_THROW(
                runDirectorySearch(state.r1, state.r2, controls, plan, progress, pump, state.actions))
                << group.name << " " << item;
            EXPECT_NO_THROW(runFileSearch(state.r1, state.r2, controls, plan, progress, pump, state.actions))
                << group.name << " " << item;
        }
    }
}

}  // namespace
}  // namespace fopa::test
