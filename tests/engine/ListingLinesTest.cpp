// The lines of a listing page: one a directory or file, in inventory order, the front end let run after
// each.
#include "engine/ListingLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TabMain.h"
#include "tests/support/Pumps.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

TEST(ListingLines, EachEntryInInventoryOrderWithAPassOfThePumpAfterIt) {
    TempTree tree;
    tree.file("b.txt");
    tree.file("sub/a.txt");
    tree.file("sub/deeper/c.txt");
    ProgramState state;
    NoPump quiet;
    walkSide(state, Side::R1, tree.root(), "*.*", true, quiet, platform::systemFileOps());
    CountingPump pump;
    std::vector<std::pair<std::string, int>> shown;  // each line with the pumps that came before it
    const auto show = [&](const std::string& line) { shown.emplace_back(line, pump.count); };
    eachListingLine(state.r1.dirs, show, pump);
    eachListingLine(state.r1.files, show, pump);
    const std::vector<std::pair<std::string, int>> expected = {
        {"/sub", 0}, {"/sub/deeper", 1}, {"/b.txt", 2}, {"/sub/a.txt", 3}, {"/sub/deeper/c.txt", 4}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(pump.count, 5);
}

TEST(ListingLines, AnEmptyListShowsNothing) {
    CountingPump pump;
    int lines = 0;
    eachListingLine(
        static_cast<const rep*>(nullptr), [&](const std::string&) { ++lines; }, pump);
    eachListingLine(
        static_cast<const fic*>(nullptr), [&](const std::string&) { ++lines; }, pump);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(pump.count, 0);
}

}  // namespace
}  // namespace fopa::test
