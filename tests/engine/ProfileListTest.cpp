// The profile list read from a store's section names: the names in file order, and in the order the list
// shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Profiles.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

// The name becomes the end of the test's name, so it must be unique in the list and hold only
// characters GoogleTest accepts there. The sections are in file order, while shown holds the same
// names sorted.
struct StoreCase {
    const char* name;
    const char* content;  // nullptr: no store at all
    std::vector<std::string> sections;
    std::vector<std::string> shown;
    friend void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }
};

class ProfileList : public testing::TestWithParam<StoreCase> {};

TEST_P(ProfileList, ListsTheSectionsSortedIgnoringCase) {
    const StoreCase& c = GetParam();
    TempTree tree;
    // A null content only builds the path and writes no file, which keeps a missing store distinct
    // from an empty one.
    const std::string store = c.content ? tree.file("fopa.ini", c.content) : tree.path("fopa.ini");
    EXPECT_EQ(profiles::storedNames(store), c.sections);
    EXPECT_EQ(profiles::sortedNames(store), c.shown);
}

// Bracketed text after an equals sign starts no section. A section repeated in another case is
// listed once, under its first spelling. In the case with blanks, byte order would put "Zeta"
// first, so "alpha", "full", "Zeta" shows that case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Stores, ProfileList,
    testing::Values(StoreCase{"missing", nullptr, {}, {}}, StoreCase{"empty", "", {}, {}},
                    StoreCase{"bThenA", "[b]\r\nAA=1\r\n[A]\r\nAA=2\r\n", {"b", "A"}, {"A", "b"}},
                    StoreCase{
                        "keysAreNoSections", "x=[y]\r\n[nightly]\r\ndirR1=[z]\r\n", {"nightly"}, {"nightly"}},
                    StoreCase{"sameNameOtherCase",
                              "[Nightly]\r\n[nightly]\r\n[Weekly]\r\n",
                              {"Nightly", "Weekly"},
                              {"Nightly", "Weekly"}},
                    StoreCase{"blanksAroundAndLf",
                              "  [ full ]  \n[Zeta]\n[alpha]\n",
                              {"full", "Zeta", "alpha"},
                              {"alpha", "full", "Zeta"}},
                    StoreCase{"keylessSectionListed", "[empty]\r\n", {"empty"}, {"empty"}}),
    [](const testing::TestParamInfo<StoreCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace fopa::test
