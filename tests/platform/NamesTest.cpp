// Wildcards, the directory-search mask rule and name equality.
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/posix/TemporaryFile.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcard, FollowsTheDirectorySearchRules) {
    const WildcardCase cases[] = {
        // every name, nothing
        {"*", "notes.txt", true},
        {"*", ".profile", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"", "a", false},
        {"", "", false},
        // extensions, letter case of ASCII only
        {"*.txt", "notes.txt", true},
        {"*.txt", "NOTES.TXT", true},
        {"*.TxT", "notes.txt", true},
        {"*.txt", ".txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", "txt", false},
        {"CAF\xC3\xA9", "caf\xC3\xA9", true},
        {"caf\xC3\xA9", "caf\xC3\x89", false},
        // a trailing ".*" also matches a name without extension, a trailing "." only such names
        {"a.*", "a", true},
        {"a.*", "A.b", true},
        {"a.*", "ab", false},
        {"*.", "README", true},
        {"*.", "read.me", false},
        {"*.", "ends.", true},
        {"a.", "a", true},
        {"a.", "ab", false},
        // '?' is one character, even one written with several UTF-8 bytes
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"??.txt", "ab.txt", true},
        {"caf?", "caf\xC3\xA9", true},
        {"??", "\xC3\xA9", false},
        // stars anywhere, with backtracking
        {"a*c", "abbbc", true},
        {"a*c", "abcd", false},
        {"*a*a*", "banana", true},
        {"*n?n*", "banana", true},
        {"a**b", "ab", true},
        {"*x", "banana", false},
        // blanks, quotes, percent signs and apostrophes are ordinary characters
        {"my file*", "my file (1).txt", true},
        {"a b", "a  b", false},
        {"*'s*", "John's notes", true},
        {"\"*\"", "\"quoted\"", true},
        {"100%*", "100% done", true},
        {"*%*", "plain", false},
    };
    // The message quotes both texts, so that blanks and the empty pattern can be seen in it.
    for (const WildcardCase& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches)
            << '"' << c.pattern << "\" on \"" << c.name << '"';
}

struct MaskCase {
    std::uint32_t attr;
    // Names what may be let through, not what is wanted: an entry is reported when each of its
    // hidden, system, label and directory bits is also in the mask. A hidden directory (both bits)
    // under a mask of kAttrDirectory therefore stays out, while a plain file passes any mask, even
    // 0.
    std::uint32_t mask;
    bool reported;
};

TEST(SearchMatches, MaskLeavesOutOnlyHiddenSystemLabelAndDirectoryEntries) {
    const MaskCase cases[] = {
        {kAttrArchive, 0, true},  // read-only and archive are never masked out
        {kAttrArchive | kAttrReadOnly, 0, true},
        {kAttrDirectory, 0, false},
        {kAttrDirectory, kAttrDirectory, true},
        {kAttrDirectory | kAttrReadOnly, kAttrDirectory, true},
        {kAttrDirectory, kAttrArchive, false},
        {kAttrHidden, kAttrDirectory, false},
        {kAttrSystem | kAttrArchive, kAttrDirectory, false},
        {kAttrVolumeLabel, kAttrDirectory, false},
        {kAttrHidden | kAttrDirectory, kAttrDirectory, false},
        {kAttrHidden | kAttrDirectory, kAttrAny, true},
        {kAttrSystem | kAttrVolumeLabel | kAttrArchive, kAttrAny, true},
    };
    for (const MaskCase& c : cases) {
        // "name.txt" always fits "*.*", so the mask alone decides the result.
        const DirEntry entry{"name.txt", c.attr, 0, 0};
        EXPECT_EQ(searchMatches(entry, "*.*", c.mask), c.reported) << "attr " << c.attr << " mask " << c.mask;
    }
}

TEST(SearchMatches, NameMustMatchTheWildcardToo) {
    // With kAttrAny the attributes cannot stand in the way, so here it is the name alone that
    // decides. The empty pattern matches no name.
    const DirEntry directory{"sub", kAttrDirectory, 0, 0};
    EXPECT_FALSE(searchMatches(directory, "*.txt", kAttrAny));
    EXPECT_TRUE(searchMatches(directory, "s*", kAttrAny));
    EXPECT_FALSE(searchMatches(directory, "", kAttrAny));
}

TEST(SameName, ComparesExactBytesAndHashAgrees) {
    EXPECT_TRUE(sameName("a.txt", "a.txt"));
    // Stricter than the wildcards, which fold ASCII letters: two names differing only in case are
    // two files here.
    EXPECT_FALSE(sameName("a.txt", "A.txt"));
    EXPECT_FALSE(sameName("caf\xC3\xA9", "cafe"));
    // Equal bytes must hash alike whether they come from a literal or a string put together at run
    // time, or a hashed lookup would miss a name that sameName calls equal.
    EXPECT_EQ(nameHash("dir/a.txt"), nameHash(std::string("dir/") + "a.txt"));
}

}  // namespace

// The whole name has to fit: ".fopa-", then exactly six ASCII letters or digits, then ".tmp", with
// letter case counting in the fixed parts. Five or seven characters, an underscore among them or a
// "~" behind the end all make it somebody else's file.
TEST(TemporaryNames, TheNamesOurTemporaryFilesGetAndNoOther) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".fopa-Ab12Cd.tmp", true},   {".fopa-000000.tmp", true},
        {".fopa-Ab12C.tmp", false},   {".fopa-Ab12Cde.tmp", false},
        {".fopa-Ab_2Cd.tmp", false},  {"fopa-Ab12Cd.tmp", false},
        {".fopa-Ab12Cd.tmp~", false}, {".FOPA-Ab12Cd.tmp", false},
        {".fopa-Ab12Cd.TMP", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isOurTemporaryName(c.name), c.ours) << c.name;

    // The names a copy takes while it waits hidden beside its target (where it cannot stay unnamed).
    for (int i = 0; i < 100; ++i) {
        // The names are random, so one draw could miss a character that the check refuses. A
        // hundred draws give 600 characters and make it likely that any disagreement between maker
        // and checker shows.
        const std::string name = platform::posix::randomTemporaryName();
        EXPECT_TRUE(platform::isOurTemporaryName(name)) << name;
    }
}
