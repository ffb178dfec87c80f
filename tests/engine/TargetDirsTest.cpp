// A search stops before planning when a group it applies would write into a target directory whose field is
// not an absolute path.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Catalogue.h"
#include "engine/Profiles.h"
#include "engine/TargetDirs.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using namespace fopa::test;

namespace {

// The check as a search makes it, from the groups and targets as the controls stand.
std::optional<RelativeTarget> relativeTargetIn(const Controls& controls, SearchKind kind) {
    // Reads the rules and the targets from the same controls, so a test only has to set fields and
    // items to describe a whole search.
    const SettingsReader settings(controls);
    return firstRelativeTarget(settings.rules(), settings.targets(), kind);
}

// Keeps only the field's name, so that a table can hold "no relative target" as nullopt beside the
// names it expects.
std::optional<std::string> fieldOf(const std::optional<RelativeTarget>& target) {
    if (!target) return std::nullopt;
    return target->field;
}

// Each row gives one group an item and its target a text, then names the field the check should
// report, or nullopt when the search may go on. Three things decide it: the item has to write, the
// group has to belong to the search asked for, and the text has to be relative. The text is taken
// as typed, so " /dir" with its leading space is not absolute.
TEST(TargetDirs, AGroupThatWritesNeedsAnAbsoluteField) {
    struct Case {
        std::string group;
        int item;
        std::string edit;
        std::string text;
        SearchKind search;
        std::optional<std::string> field;
    };
    const Case cases[] = {
        {"rgEB", 1, "edDossierEB", "", SearchKind::Files, "Répertoire EB"},
        {"rgEB", 2, "edDossierEB", "rel/dir", SearchKind::Files, "Répertoire EB"},
        {"rgEB", 3, "edDossierEB", "./dir", SearchKind::Both, "Répertoire EB"},
        {"rgEB", 1, "edDossierEB", " /dir", SearchKind::Files, "Répertoire EB"},
        {"rgEB", 1, "edDossierEB", "/", SearchKind::Files, std::nullopt},
        {"rgEB", 1, "edDossierEB", "/home/u/repE", SearchKind::Files, std::nullopt},
        {"rgEB", 0, "edDossierEB", "", SearchKind::Files, std::nullopt},   // "Ne Rien Faire" writes nothing
        {"rgEB", -1, "edDossierEB", "", SearchKind::Files, std::nullopt},  // nothing selected
        {"rgEB", 1, "edDossierEB", "", SearchKind::Directories, std::nullopt},  // another search's group
        {"rgAB", 2, "edDossierAB", "", SearchKind::Directories, "Répertoire AB"},
        {"rgAB", 1, "edDossierAB", "x", SearchKind::Both, "Répertoire AB"},
        {"rgAB", 1, "edDossierAB", "", SearchKind::Files, std::nullopt},
        {"rgCB", 1, "edDossierCB", "rel", SearchKind::Directories, "Répertoire CB"},
        {"rgDB", 2, "edDossierDB", "", SearchKind::Files, "Répertoire DB"},
        {"rgDC", 3, "edDossierDC", "rel", SearchKind::Files, "Répertoire DC"},
        {"rgGC", 1, "edDossierGC", "", SearchKind::Both, "Répertoire GC"},
        {"rgGB", 1, "edDossierGB", "", SearchKind::Files, "Répertoire GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group + "=" + std::to_string(c.item) + " \"" + c.text + "\"");
        FakeChoices choices;
        // Gives every target an absolute path first, so that only the edit of the current row can
        // be reported. The row's own text has to be set after this loop or it would be
        // overwritten.
        for (const char* edit : {"edDossierAB", "edDossierAC", "edDossierBB", "edDossierCB", "edDossierDB",
                                 "edDossierDC", "edDossierEB", "edDossierFB", "edDossierGB", "edDossierGC"})
            choices.texts[edit] = "/fine";
        choices.texts[c.edit] = c.text;
        choices.items[c.group] = c.item;
        EXPECT_EQ(fieldOf(relativeTargetIn(choices, c.search)), c.field);
    }
}

// All three groups write and all three fields are relative, so only the order of the groups
// decides which is named. BB wins when directories are searched too; a search for files alone
// passes over it and reports FB, ahead of GC.
TEST(TargetDirs, TheFirstFieldInGroupOrderIsNamedWithItsText) {
    FakeChoices choices;
    choices.items = {{"rgGC", 1}, {"rgBB", 1}, {"rgFB", 1}};
    choices.texts = {{"edDossierBB", "b"}, {"edDossierFB", "f"}, {"edDossierGC", ""}};
    const auto target = relativeTargetIn(choices, SearchKind::Both);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->field, "Répertoire BB");
    EXPECT_EQ(relativeTargetMessage(*target),
              "Répertoire BB : chemin absolu attendu -> Recherche annulée \"b\"");
    EXPECT_EQ(fieldOf(relativeTargetIn(choices, SearchKind::Files)), "Répertoire FB");
}

// Controls a profile sets and a search reads (the catalogue's): the key a profile leaves out loads as an
// empty field.
TEST(TargetDirs, AProfileWithoutTheKeyStopsTheSearch) {
    struct Case {
        std::string line;  // the profile's dirEB line, "" for none
        std::optional<std::string> field;
    };
    const Case cases[] = {
        {"", "Répertoire EB"},     {"dirEB=", "Répertoire EB"},       {"dirEB=repE", "Répertoire EB"},
        {"dirEB=/", std::nullopt}, {"dirEB=/srv/repE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempTree tree;
        // EB=1 selects an item that writes, so the outcome rests on the dirEB line alone. An empty
        // line stands in the store when the case has none.
        const std::string store = tree.file("fopa.ini", "[P]\nisSaveDir=1\nEB=1\n" + c.line + "\n");
        CatalogueControls controls;
        ScriptedQuestions questions;
        // An absolute text from before the load. If a missing key left the field untouched, the
        // first case would pass the check, so its expected "Répertoire EB" shows that loading
        // empties the field.
        controls.setText("edDossierEB", "/before");
        ASSERT_EQ(profiles::loadProfile(store, "P", controls, questions), "");
        // Makes sure the group was really loaded: with an item that writes nothing, the rows
        // expecting nullopt would succeed whatever the path.
        ASSERT_EQ(controls.itemIndex("rgEB"), 1);
        EXPECT_EQ(fieldOf(relativeTargetIn(controls, SearchKind::Files)), c.field);
    }
}

}  // namespace
