// The typed fields and the catalogue that names them: every field is one control of its kind and every
// control one field, the rule groups follow the choice model's order, and a profile saved from the real
// controls loads every field it keeps back into fresh ones, the others left as they start.
#include "engine/Settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Catalogue.h"
#include "engine/Profiles.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

using catalogue::Kind;

template <typename Field>
void expectOneControlEach(std::size_t count, const std::set<Kind>& kinds, const char* what) {
    std::set<const catalogue::Control*> seen;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(i));
        const catalogue::Control& control = catalogue::of(Field(i));
        EXPECT_EQ(control.field, i);
        EXPECT_TRUE(kinds.count(control.kind));
        EXPECT_EQ(catalogue::nameOf(Field(i)), control.name);
        EXPECT_TRUE(seen.insert(&control).second) << control.name << " holds two fields";
    }
}

TEST(Settings, EveryFieldIsOneControlAndEveryControlOneField) {
    expectOneControlEach<Box>(kBoxCount, {Kind::Check}, "box");
    expectOneControlEach<Edit>(kEditCount, {Kind::Text, Kind::List}, "edit");
    expectOneControlEach<RuleGroup>(rules::kGroupCount, {Kind::Choice}, "group");
    EXPECT_EQ(catalogue::controls().size(), kBoxCount + kEditCount + rules::kGroupCount);
    std::set<std::string_view> names;
    for (const catalogue::Control& control : catalogue::controls())
        EXPECT_TRUE(names.insert(control.name).second) << control.name << " is in the catalogue twice";
}

// A group's field selects the group of the choice model with its code, and a target group writes into
// the directory named after it.
TEST(Settings, GroupsAndTargetsMatchTheirCodes) {
    for (std::size_t i = 0; i < rules::kGroupCount; ++i) {
        const auto group = RuleGroup(i);
        EXPECT_EQ(catalogue::nameOf(group), "rg" + std::string(groupCode(group)));
        EXPECT_EQ(catalogue::of(group).items.size(), rules::kGroups[i].items.size()) << groupCode(group);
    }
    for (const TargetGroup& target : kTargetGroups)
        EXPECT_EQ(catalogue::nameOf(target.directory), "edDossier" + std::string(groupCode(target.group)));
}

// Values unlike every initial one that the interlocks of the criteria leave as they are, in any order.
void setAwayFromTheInitialValues(SettingsWriter& settings) {
    for (std::size_t i = 0; i < kEditCount; ++i)
        settings.set(Edit(i), "/set/" + std::to_string(i));
    for (std::size_t i = 0; i < kBoxCount; ++i)
        settings.set(Box(i), !catalogue::initiallyChecked(catalogue::of(Box(i))));
    settings.set(Box::SameName, false);
    settings.set(Box::OtherName, true);
    settings.set(Box::SamePath, false);
    settings.set(Box::OtherPath, true);
    settings.set(Box::SameSize, true);
    settings.set(Box::Digest, true);
    settings.set(Box::ExportDirectories, true);
    settings.set(Box::ExportInterface, true);
    for (std::size_t i = 0; i < rules::kGroupCount; ++i)
        settings.set(RuleGroup(i), settings.itemCount(RuleGroup(i)) - 1);
}

TEST(Settings, AProfileOfEveryBlockLoadsBackEveryFieldItKeeps) {
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    CatalogueControls saved;
    SettingsWriter from(saved);
    setAwayFromTheInitialValues(from);
    ASSERT_EQ(profiles::saveProfile(store, "all", saved), "");

    CatalogueControls loaded;
    const CatalogueControls initial;
    ScriptedQuestions questions;
    ASSERT_EQ(profiles::loadProfile(store, "all", loaded, questions), "");
    EXPECT_TRUE(questions.asked.empty());
    const SettingsReader to(loaded);
    const SettingsReader untouched(initial);
    // The two boxes that say which blocks a profile holds are read from it, never set by a load.
    const auto expected = [](const catalogue::Control& control, const SettingsReader& kept,
                             const SettingsReader& otherwise) {
        const bool blockBox = &control == &catalogue::of(Box::ExportDirectories) ||
                              &control == &catalogue::of(Box::ExportInterface);
        return control.stored.saved == catalogue::Saved::Never || blockBox ? otherwise : kept;
    };
    for (std::size_t i = 0; i < kBoxCount; ++i)
        EXPECT_EQ(to.checked(Box(i)), expected(catalogue::of(Box(i)), from, untouched).checked(Box(i)))
            << catalogue::nameOf(Box(i));
    for (std::size_t i = 0; i < kEditCount; ++i)
        EXPECT_EQ(to.text(Edit(i)), expected(catalogue::of(Edit(i)), from, untouched).text(Edit(i)))
            << catalogue::nameOf(Edit(i));
    EXPECT_EQ(to.rules().items, from.rules().items);
}

}  // namespace
}  // namespace fopa::test
