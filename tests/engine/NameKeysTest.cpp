/*
 * Checks how file names become comparable keys. Letters followed by combining marks are composed
 * into single UTF-8 letters, keys fold case on request, and names from two sides are paired when
 * their keys agree.
 */
#include "engine/NameKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fopa::test {
namespace {

struct Spelling {
    const char* what;
    std::string given;
    std::string composed;
};

// Decomposed letters of each script compose; what is already composed or has no composition is kept.
const Spelling kSpellings[] = {
    {"latin", "cafe\xcc\x81", "caf\xc3\xa9"},
    {"capital with diaeresis",
     "U\xcc\x88"
     "ber",
     "\xc3\x9c"
     "ber"},
    {"two marks, one step at a time", "e\xcc\xa3\xcc\x82", "\xe1\xbb\x87"},
    {"greek", "\xce\xb1\xcc\x81", "\xce\xac"},
    {"cyrillic", "\xd0\xb8\xcc\x86", "\xd0\xb9"},
    {"already composed", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"a mark alone", "\xcc\x81x", "\xcc\x81x"},
    {"malformed bytes kept", "a\xff\xc3", "a\xff\xc3"},
};

TEST(NameKeys, ComposesLatinGreekAndCyrillic) {
    for (const Spelling& s : kSpellings)
        EXPECT_EQ(names::composed(s.given), s.composed) << s.what;
}

TEST(NameKeys, CaselessKeysFoldEachScript) {
    EXPECT_EQ(names::nameKey("/D/A.TXT", true), "/d/a.txt");
    // A decomposed capital and a precomposed one give the same small letter, so composing and
    // folding both take part in a caseless key.
    EXPECT_EQ(names::nameKey("E\xcc\x81T\xc3\x89", true), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(names::nameKey("\xce\x91\xd0\x96", true), "\xce\xb1\xd0\xb6");
    EXPECT_EQ(names::nameKey("A.TXT", false), "A.TXT");
}

TEST(NameKeys, OnlyOneSpellingOnEachSideJoins) {
    const std::vector<std::string> one = {"/caf\xc3\xa9", "/b", "/B", "/same"};
    const std::vector<std::string> two = {"/cafe\xcc\x81", "/b", "/same"};
    // Without case, "/b" and "/B" share one key on the first side, so the "/b" of the second has
    // two candidates: the pair is reported apart, not joined. "/same" is spelled alike on both
    // sides and needs no entry.
    const names::Spellings s = names::pairSpellings(one, two, true);
    ASSERT_EQ(s.joined.size(), 1u);
    EXPECT_EQ(s.joined.at("/cafe\xcc\x81"), "/caf\xc3\xa9");
    EXPECT_EQ(s.apart, std::vector<std::string>{"/b, /B"});
    EXPECT_TRUE(names::pairSpellings(one, two, false).apart.empty());
}

}  // namespace
}  // namespace fopa::test
