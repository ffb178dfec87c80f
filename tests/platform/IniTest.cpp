// The initialization-file rules of the profile store: reading, writing in place, erasing, listing, junk
// files, and whole-file saves through a temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ini.h"
#include "tests/support/TempTree.h"

namespace {

using namespace std::string_literals;
using namespace platform;
using namespace platform::ini;
using fopa::test::readFile;
using fopa::test::TempTree;

// ---- Reading ----

struct ReadCase {
    const char* what;
    // A std::string rather than a pointer, because some rows contain NUL bytes and need their full
    // length.
    std::string file;
    const char* section;
    const char* key;
    // std::nullopt means that no such key was found; an empty string means that the key is there
    // with an empty value.
    std::optional<std::string> expected;
};

// Two tests read this table, once from memory as a whole file and once from disk through
// loadSection, so a new row must hold for both. Case folding covers ASCII only: in "éTÉ" the T
// would match the t of "Été", but é and É are different bytes, so the section is not found.
const ReadCase kReadCases[] = {
    {"names ignore letter case", "[Profil]\r\nDirR1=/a\r\n", "PROFIL", "dirr1", "/a"},
    {"missing key", "[p]\r\na=1\r\n", "p", "b", std::nullopt},
    {"missing section", "[p]\r\na=1\r\n", "q", "a", std::nullopt},
    {"empty value is a value", "[p]\r\na=\r\n", "p", "a", ""},
    {"blanks around names and =", "  [ p ]  \r\n\t a \t= \t v w \t\r\n", "p", "a", "v w"},
    {"quotes keep blanks", "[p]\r\na=\"  v \"\r\n", "p", "a", "  v "},
    {"first = splits", "[p]\r\na=b=c\r\n", "p", "a", "b=c"},
    {"first of a repeated key", "[p]\r\na=1\r\na=2\r\n", "p", "a", "1"},
    {"a repeated section reads as one", "[p]\r\na=1\r\n[q]\r\nb=2\r\n[P]\r\nb=3\r\n", "p", "b", "3"},
    {"keys before any section belong to none", "a=1\r\n[p]\r\n", "p", "a", std::nullopt},
    {"comment line", "[p]\r\n;a=1\r\n  ; a=2\r\n", "p", "a", std::nullopt},
    {"line without =", "[p]\r\na\r\n", "p", "a", std::nullopt},
    {"line with an empty key", "[p]\r\n=1\r\n", "p", "", std::nullopt},
    {"LF endings", "[p]\na=1\nb=2\n", "p", "b", "2"},
    {"CR endings", "[p]\ra=1\rb=2\r", "p", "b", "2"},
    {"no final newline", "[p]\r\na=1", "p", "a", "1"},
    {"NUL ends the line's meaning", "[p]\r\na=xy\0zz\r\nb=2\r\n"s, "p", "a", "xy"},
    {"NUL in a header", "[p]\r\n[q\0]\r\na=1\r\n"s, "p", "a", std::nullopt},
    {"header followed by a comment", "[p] ; mine\r\na=1\r\n", "p", "a", "1"},
    {"an unclosed header ends the section before it", "[p]\r\n[q\r\na=1\r\n", "p", "a", std::nullopt},
    {"UTF-8 names match by bytes", "[Été]\r\nclé=v\r\n", "Été", "clé", "v"},
    {"only ASCII letters fold", "[Été]\r\nclé=v\r\n", "éTÉ", "clé", std::nullopt},
};

TEST(IniRead, FindsValuesAsTheStoreRulesSay) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniFile::fromBytes(c.file).value(c.section, c.key), c.expected);
    }
}

// Leading blanks, one sign and a 0x prefix are accepted, then digits are read up to the first
// character that is none. The result wraps at 32 bits and is taken as signed: 4294967295 becomes
// -1 and 4294967296 becomes 0. "0x" gives 0 because its zero already counts as a digit, while "-
// 5" has no digit right after the sign and is no number.
TEST(IniRead, IntegersAsTheWindowsFunctionReadsThem) {
    const struct {
        const char* text;
        // Keeps "no number" apart from 0, so that callers can use their fallback for the first and
        // not for the second.
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {" 5", 5},
        {"0x1F", 31},
        {"0X03", 3},
        {"0x03", 3},
        {"-0x10", -16},
        {"12ab", 12},
        {"0x", 0},
        {"0xg", 0},
        {"4294967295", -1},
        {"0xFFFFFFFF", -1},
        {"4294967296", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"x12", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInteger(c.text), c.expected);
    }
}

TEST(IniRead, NumbersAndBooleansFallBackWhenMissingOrNoNumber) {
    // A boolean is read as an integer and is true for anything but 0, so -1 is true and 0x0 is
    // false. "oui" is no number, which is why it yields the fallback in both directions.
    const IniFile file = IniFile::fromBytes(
        "[p]\r\ntwo=2\r\nzero=0\r\nneg=-1\r\nhex=0x0\r\nword=oui\r\nempty=\r\ncode=99\r\nhexCode=0x03\r\n");
    const struct {
        const char* key;
        bool fallback;
        bool expected;
    } booleans[] = {
        {"two", false, true},  {"zero", true, false},   {"neg", false, true},
        {"hex", true, false},  {"word", true, true},    {"word", false, false},
        {"empty", true, true}, {"missing", true, true}, {"missing", false, false},
    };
    for (const auto& c : booleans) {
        SCOPED_TRACE(std::string(c.key) + (c.fallback ? " fallback true" : " fallback false"));
        EXPECT_EQ(file.readBool("P", c.key, c.fallback), c.expected);
    }
    EXPECT_EQ(file.readInt("p", "code", 0), 99);
    EXPECT_EQ(file.readInt("p", "hexcode", 0), 3);
    EXPECT_EQ(file.readInt("p", "word", 4), 4);
    EXPECT_EQ(file.readInt("p", "missing", 4), 4);
    EXPECT_EQ(file.readText("p", "missing", "dflt"), "dflt");
    // An empty value is present as text, so the fallback is not used. Read as a boolean, the same
    // key does fall back, as the table above shows.
    EXPECT_EQ(file.readText("p", "empty", "dflt"), "");
}

TEST(IniRead, SectionsInFileOrderAndOnlyThoseWithKeysExist) {
    const IniFile file = IniFile::fromBytes(
        "top=1\r\n[b]\r\nk=1\r\n[a]\r\n[Empty]\r\n; note\r\njunk\r\n[]\r\n[ x ]\r\nk=\r\n[a[b]\r\n[open\r\n"
        "[A]\r\nk=2\r\n[c]\r\n");
    // "[ x ]" is listed without its blanks, and "[A]" is merged into "a" under the spelling met
    // first. The empty header, "[a[b]" and the unclosed "[open" give no section.
    EXPECT_EQ(file.sections(), (std::vector<std::string>{"b", "a", "Empty", "x", "c"}));
    const struct {
        const char* section;
        bool expected;
    } cases[] = {
        {"b", true},  {"a", true}, {"EMPTY", false},   {"x", true},
        {"c", false}, {"", false}, {"missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        // "a" has keys only through the later "[A]", and "x" counts because a key with an empty
        // value is still a key. "Empty" and "c" are listed as sections but hold no key.
        EXPECT_EQ(file.hasKeys(c.section), c.expected);
    }
}

// Reading one section or the list of sections passes over the rest of the file without taking it apart:
// what it reads must be what the whole file reads.
TEST(IniRead, OneSectionOrTheHeadersReadAsTheWholeFile) {
    // The s suffix keeps the text whole past the NUL in "[q\0]". This sample extends the one above
    // with a second "[ b ]", whose K repeats a key of the first.
    const std::string junk =
        "top=1\r\n[b]\r\nk=1\r\n[a]\r\n[Empty]\r\n; note\r\njunk\r\n[]\r\n[ x ]\r\nk=\r\n[a[b]\r\n[open\r\n"
        "[A]\r\nk=2\r\n[c]\r\n  [ b ]  \r\nK=3\r\n[q\0]\r\nk=4\r\n"s;
    TempTree tree;
    const std::string path = tree.file("fopa.ini", junk);
    const IniFile whole = IniFile::fromBytes(junk);
    EXPECT_EQ(sectionNames(path), whole.sections());
    // Besides real sections the list holds the empty name and pieces of malformed headers, where a
    // shortcut that skips lines could most easily differ from the full parse.
    for (const char* section : {"b", "a", "A", "EMPTY", "x", "c", "", "missing", "q", "open", "a[b"}) {
        SCOPED_TRACE(section);
        EXPECT_EQ(sectionHasKeys(path, section), whole.hasKeys(section));
        // The fallback is a text that no key holds, so a missing key cannot be mistaken for the
        // empty k of section "x".
        for (const char* key : {"k", "K", "top", "junk"})
            EXPECT_EQ(readText(path, section, key, "<none>"), whole.readText(section, key, "<none>")) << key;
    }
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        const std::string file = tree.file("case.ini", c.file);
        // Goes through the partial load with the same rows, so the rules for repeated sections,
        // NUL bytes and odd line endings are checked there too.
        EXPECT_EQ(IniFile::loadSection(file, c.section).value(c.section, c.key), c.expected);
    }
    // Such a file is never saved: it would lose what it passed over.
    const IniFile part = IniFile::loadSection(path, "b");
    EXPECT_EQ(part.save(path), EINVAL);
    EXPECT_EQ(IniFile::loadHeaders(path).save(path), EINVAL);
    EXPECT_EQ(readFile(path), junk);
}

// ---- Writing ----

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct WriteCase {
    const char* what;
    std::string before;
    // Applied in order to one IniFile, so a later write sees what the earlier ones added: in the
    // first case the second write finds "[p]" already there.
    std::vector<Write> writes;
    // The exact bytes expected, line endings included.
    std::string after;
};

// A replaced line is rebuilt from the stored key and the new value, so "  Key = old" becomes
// "Key=new": the spelling stays, the blanks go. A new key goes right after the section's last key
// and not at the section's end, so the blank line and the comment above "[b]" stay next to "[b]".
// New lines take the ending the file already uses, and CRLF if the file is empty.
TEST(IniWrite, ReplacesInPlaceOrAppendsToTheSectionOrTheFile) {
    const WriteCase cases[] = {
        {"new file", "", {{"p", "a", "1"}, {"p", "b", "2"}}, "[p]\r\na=1\r\nb=2\r\n"},
        {"replace in place, order kept",
         "[p]\r\na=1\r\nb=2\r\nc=3\r\n",
         {{"P", "B", "9"}},
         "[p]\r\na=1\r\nb=9\r\nc=3\r\n"},
        {"the stored spellings stay",
         "[Profil]\r\n  Key = old\r\n",
         {{"PROFIL", "key", "new"}},
         "[Profil]\r\nKey=new\r\n"},
        {"only the first of a repeated key",
         "[p]\r\na=1\r\na=2\r\n",
         {{"p", "a", "3"}},
         "[p]\r\na=3\r\na=2\r\n"},
        {"append after the section's last key",
         "[a]\r\nx=1\r\n\r\n; about b\r\n[b]\r\ny=2\r\n",
         {{"a", "z", "3"}},
         "[a]\r\nx=1\r\nz=3\r\n\r\n; about b\r\n[b]\r\ny=2\r\n"},
        {"append right after a header without keys",
         "[a]\r\n[b]\r\ny=2\r\n",
         {{"a", "k", "v"}},
         "[a]\r\nk=v\r\n[b]\r\ny=2\r\n"},
        {"new section at the end", "[a]\r\nx=1\r\n", {{"b", "k", "v"}}, "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        {"a missing final newline is added", "[a]\r\nx=1", {{"b", "k", "v"}}, "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        {"the file's own line endings",
         "[a]\nx=1\n",
         {{"a", "y", "2"}, {"b", "k", "v"}},
         "[a]\nx=1\ny=2\n[b]\nk=v\n"},
        {"a key before any section is not the section's",
         "k=1\r\n",
         {{"p", "k", "2"}},
         "k=1\r\n[p]\r\nk=2\r\n"},
        {"blanks and quotes survive",
         "",
         {{"p", "k", " v "}, {"p", "q", "\"x\""}},
         "[p]\r\nk=\" v \"\r\nq=\"\"x\"\"\r\n"},
        {"an empty value", "[p]\r\nk=1\r\n", {{"p", "k", ""}}, "[p]\r\nk=\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile file = IniFile::fromBytes(c.before);
        for (const Write& w : c.writes)
            ASSERT_EQ(file.writeText(w.section, w.key, w.value), kOk);
        EXPECT_EQ(file.bytes(), c.after);
    }
}

TEST(IniWrite, NumbersAndBooleans) {
    // An IniFile that was never loaded starts out empty and can be written to.
    IniFile file;
    ASSERT_EQ(file.writeBool("p", "yes", true), kOk);
    ASSERT_EQ(file.writeBool("p", "no", false), kOk);
    ASSERT_EQ(file.writeInt("p", "neg", -12), kOk);
    // Booleans are stored as 1 and 0, which the integer rule of readBool turns back into true and
    // false.
    EXPECT_EQ(file.bytes(), "[p]\r\nyes=1\r\nno=0\r\nneg=-12\r\n");
}

TEST(IniWrite, EveryValidNameAndValueReadsBackAsWritten) {
    // Reading trims outer blanks and strips one pair of quotes, so such values need a pair added
    // when written: "x" in quotes is stored with two quotes on each side, and reading takes only
    // the outer pair off.
    const std::vector<std::string> texts = {
        "", " lead", "trail\t", "\"quoted\"", "\"", "a=b", "[x]", ";c", "Été ü", "C:\\rep", "x]y",
    };
    for (const std::string& value : texts) {
        SCOPED_TRACE("value " + value);
        ASSERT_TRUE(validValue(value));
        IniFile file;
        ASSERT_EQ(file.writeText("p", "k", value), kOk);
        // Parses the produced bytes afresh, so the value has to survive the file format and not
        // just stay in memory.
        EXPECT_EQ(IniFile::fromBytes(file.bytes()).value("p", "k"), value);
    }
    // "a=b" and ";x" are fine between brackets, although a key may not contain = or start with a
    // semicolon.
    for (const std::string& name : {"a=b"s, "Été"s, ";x"s, "a b"s, R"("q")"s}) {
        SCOPED_TRACE("section " + name);
        IniFile file;
        ASSERT_EQ(file.writeText(name, "k", "v"), kOk);
        const IniFile back = IniFile::fromBytes(file.bytes());
        EXPECT_EQ(back.sections(), std::vector<std::string>{name});
        EXPECT_EQ(back.value(name, "k"), "v");
    }
    // Brackets are allowed in a key as long as it does not start with "[", which would make the
    // line a header. A section name may not contain them anywhere.
    for (const std::string& key : {"x]"s, "k[1]"s, "clé"s, "a b"s}) {
        SCOPED_TRACE("key " + key);
        IniFile file;
        ASSERT_EQ(file.writeText("p", key, "v"), kOk);
        EXPECT_EQ(IniFile::fromBytes(file.bytes()).value("p", key), "v");
    }
}

// A line break would start a new line, and a NUL would cut the line short. Outer blanks in a name
// are trimmed on reading, so the name would not be found again. In a key, = would split the line
// too early, and a leading semicolon or "[" would make it a comment or a header. Values with outer
// blanks are not refused, because quotes keep them.
TEST(IniWrite, RefusesWhatWouldBreakTheFile) {
    const std::vector<std::string> sections = {"",     "a[b",   "a]b", "[a]", "a\rb",
                                               "a\nb", "a\0b"s, " a",  "a ",  "\ta"};
    const std::vector<std::string> keys = {"", "a=b", "a\rb", "a\nb", "a\0b"s, " a", "a\t", ";a", "[a"};
    const std::vector<std::string> values = {"a\rb", "a\nb", "a\0b"s, "\r\n"};
    const std::string before = "[p]\r\nk=1\r\n";
    // The section and key exist already, so a bad value that got through would replace the 1 and
    // be noticed.
    IniFile file = IniFile::fromBytes(before);
    for (const std::string& section : sections) {
        SCOPED_TRACE("section " + section);
        EXPECT_FALSE(validSectionName(section));
        EXPECT_EQ(file.writeText(section, "k", "v"), EINVAL);
    }
    for (const std::string& key : keys) {
        SCOPED_TRACE("key " + key);
        EXPECT_FALSE(validKeyName(key));
        EXPECT_EQ(file.writeText("p", key, "v"), EINVAL);
    }
    for (const std::string& value : values) {
        SCOPED_TRACE("value " + value);
        EXPECT_FALSE(validValue(value));
        EXPECT_EQ(file.writeText("p", "k", value), EINVAL);
    }
    // Checked after all the refusals: none may leave a trace, not even the header of a section
    // that then got no key.
    EXPECT_EQ(file.bytes(), before);
}

// ---- Erasing ----

TEST(IniErase, RemovesTheSectionWithAllItsLines) {
    // A section runs from its header to the next header, so comments and blank lines in between go
    // with it, as "; b's note" does. Lines before the first header belong to no section and stay.
    const struct {
        const char* what;
        std::string before;
        const char* section;
        // True when at least one header matched, even if the section had no keys; false when the
        // file is unchanged.
        bool erased;
        std::string after;
    } cases[] = {
        {"a middle section", "top=1\r\n[a]\r\nx=1\r\n[b]\r\ny=2\r\n; b's note\r\n\r\n[c]\r\nz=3\r\n", "B",
         true, "top=1\r\n[a]\r\nx=1\r\n[c]\r\nz=3\r\n"},
        {"the last section, no final newline", "[a]\r\nx=1\r\n[b]\r\ny=2", "b", true, "[a]\r\nx=1\r\n"},
        {"every spelling of a repeated section", "[a]\r\nx=1\r\n[b]\r\n[A]\r\ny=2\r\n", "a", true, "[b]\r\n"},
        {"a section without keys", "[a]\r\n[b]\r\ny=2\r\n", "a", true, "[b]\r\ny=2\r\n"},
        {"a missing section", "[a]\r\nx=1\r\n", "b", false, "[a]\r\nx=1\r\n"},
        {"the empty name erases nothing", "[]\r\nx=1\r\n[a]\r\ny=2\r\n", "", false,
         "[]\r\nx=1\r\n[a]\r\ny=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile file = IniFile::fromBytes(c.before);
        // All sections of that name go in one call: erasing "a" from a file with "[a]", "[b]" and
        // "[A]" leaves just "[b]".
        EXPECT_EQ(file.erase(c.section), c.erased);
        EXPECT_EQ(file.bytes(), c.after);
    }
}

// ---- Files it cannot read line by line ----

std::string binaryJunk() {
    std::string junk;
    // 8192 bytes are 32 rows of 256. As 37 is odd, each row contains every byte value once, among
    // them NUL, CR, LF and brackets. i / 256 shifts each row by one, so row 0 starts with 0 and
    // row 1 with 1. The result is the same on every run.
    for (int i = 0; i < 8192; ++i)
        junk += static_cast<char>((i * 37 + i / 256) % 256);
    return junk;
}

TEST(IniJunk, IsReadAsFarAsItMakesSenseAndKeptWhenWritten) {
    const std::string megabyte(std::size_t{1} << 20, 'x');
    const struct {
        const char* what;
        std::string junk;
    } cases[] = {
        {"binary", binaryJunk()},
        {"NUL bytes", "\0\0\0[p\0]\0k=\0\r\n\0"s},
        {"a 1 MiB line", megabyte},
        {"a 1 MiB header", "[" + megabyte},
        {"a 1 MiB value", "[big]\r\nk=" + megabyte + "\r\n"},
        {"a 1 MiB key", "[big]\r\n" + megabyte + "=v\r\n"},
        {"lines without =", "one\r\ntwo\nthree\rfour"},
        {"stray brackets", "]]\r\n[[\r\n[]]\r\n[\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Junk around a real section, which must still be found.
        const std::string before = c.junk + "\r\n[keep]\r\nk=v\r\n" + c.junk;
        IniFile file = IniFile::fromBytes(before);
        // Parsing alone must not change anything: mixed line endings, NUL bytes and a missing
        // final newline all come back as they were.
        EXPECT_EQ(file.bytes(), before);
        EXPECT_EQ(file.value("keep", "k"), "v");
        // The new value is as long as the old one, so the offsets used below hold before and after
        // the write.
        ASSERT_EQ(file.writeText("keep", "k", "w"), kOk);
        ASSERT_EQ(file.writeText("new", "n", "1"), kOk);
        const std::string after = file.bytes();
        // 15 is the length of the part between the two pieces of junk: 2 for the line break, 6 for
        // "[keep]", 2, 3 for "k=w" and 2.
        EXPECT_EQ(after.substr(0, c.junk.size() + 15), c.junk + "\r\n[keep]\r\nk=w\r\n");
        // The second copy of the junk follows at once, byte for byte; the section "new" can only
        // come after it.
        EXPECT_EQ(after.substr(c.junk.size() + 15, c.junk.size()), c.junk);
        const IniFile back = IniFile::fromBytes(after);
        EXPECT_EQ(back.value("keep", "k"), "w");
        // The new header must start on its own line even where the junk before it has no final
        // newline, or it would not be found here.
        EXPECT_EQ(back.value("new", "n"), "1");
    }
}

// ---- The file on disk ----

mode_t permissionBits(const std::string& path) {
    // Zeroed first, so that the returned bits are defined even if stat fails; the expectation
    // below only records the failure and goes on.
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(IniStore, OneCallFunctionsCreateReadAndEraseTheFile) {
    TempTree tree;
    const std::string path = tree.path("fopa.ini");
    // A file that does not exist reads as an empty one: no sections, and fallbacks for all values.
    EXPECT_TRUE(sectionNames(path).empty());
    EXPECT_EQ(readText(path, "p", "k", "dflt"), "dflt");
    EXPECT_EQ(eraseSection(path, "p"), kOk);
    EXPECT_FALSE(fopa::test::exists(path));  // erasing nothing creates nothing

    // The first write creates the file. These functions take the path on each call, so what one of
    // them wrote reaches the next only through the disk.
    ASSERT_EQ(writeText(path, "Zed", "dirR1", "/home/me"), kOk);
    ASSERT_EQ(writeBool(path, "Zed", "isSaveDir", true), kOk);
    ASSERT_EQ(writeInt(path, "Alpha", "AA", 3), kOk);
    EXPECT_EQ(fopa::test::readFile(path), "[Zed]\r\ndirR1=/home/me\r\nisSaveDir=1\r\n[Alpha]\r\nAA=3\r\n");
    EXPECT_EQ(sectionNames(path), (std::vector<std::string>{"Zed", "Alpha"}));
    EXPECT_TRUE(sectionHasKeys(path, "zed"));
    // Section and key are found in another letter case, while the file above keeps the spelling of
    // the first write.
    EXPECT_EQ(readText(path, "zed", "DIRR1", ""), "/home/me");
    EXPECT_TRUE(readBool(path, "zed", "issavedir", false));
    EXPECT_EQ(readInt(path, "alpha", "aa", 0), 3);

    ASSERT_EQ(eraseSection(path, "ZED"), kOk);
    EXPECT_EQ(fopa::test::readFile(path), "[Alpha]\r\nAA=3\r\n");
    EXPECT_EQ(fopa::test::listNames(tree.root()), std::vector<std::string>{"fopa.ini"});  // no temporary left
}

TEST(IniStore, LoadOnceSaveOnceKeepsJunkAndPermissionBits) {
    TempTree tree;
    const std::string junk = binaryJunk();
    const std::string path = tree.file("fopa.ini", junk);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Unlike the one-call functions, this loads once, collects the changes in memory and touches
    // the disk again only in save.
    IniFile file = IniFile::load(path);
    // Checked before writing, because a failed load also yields an object without sections.
    ASSERT_EQ(file.loadError(), kOk);
    for (const char* key : {"a", "b", "c"})
        ASSERT_EQ(file.writeText("p", key, key), kOk);
    ASSERT_EQ(file.save(path), kOk);
    const std::string saved = fopa::test::readFile(path);
    // Only the front is compared, as the new section is added behind the junk.
    EXPECT_EQ(saved.substr(0, junk.size()), junk);
    EXPECT_EQ(IniFile::load(path).readText("p", "c", ""), "c");
    // The save puts a new file in the old one's place, so the permission bits have to be carried
    // over; otherwise 0640 would give way to the temporary file's own mode.
    EXPECT_EQ(permissionBits(path), mode_t{0640});
}

TEST(IniStore, SavesThroughALinkAndKeepsIt) {
    TempTree tree;
    const std::string real = tree.file("real.ini", "[p]\r\nk=1\r\n");
    const std::string link = tree.path("fopa.ini");
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    // Renaming a temporary file onto this path would replace the link itself. The save has to find
    // the file behind the link and replace that one.
    ASSERT_EQ(writeText(link, "p", "k", "2"), kOk);
    struct stat st {};
    // lstat looks at the link itself, where stat would report on "real.ini" and hide its loss.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fopa::test::readFile(real), "[p]\r\nk=2\r\n");
}

TEST(IniStore, AReadOnlyFileIsRefusedAndLeftAlone) {
    TempTree tree;
    const std::string before = "[p]\r\nk=1\r\n";
    const std::string path = tree.file("fopa.ini", before);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Replacing a file by rename needs write access to the directory only, so this refusal has to
    // come from the mode of the file itself.
    EXPECT_EQ(writeText(path, "p", "k", "2"), EACCES);
    EXPECT_EQ(eraseSection(path, "p"), EACCES);
    EXPECT_EQ(fopa::test::readFile(path), before);
    // The refusal must not leave a temporary file next to the original either.
    EXPECT_EQ(fopa::test::listNames(tree.root()), std::vector<std::string>{"fopa.ini"});
}

TEST(IniStore, AFileThatCannotBeReadIsNeverOverwritten) {
    TempTree tree;
    const std::string path = tree.dir("fopa.ini");  // a directory where the file should be
    const IniFile file = IniFile::load(path);
    // A missing file can be written to, but one that is there and cannot be read must report an
    // error. The two cases have to stay distinct, since both show no sections.
    EXPECT_NE(file.loadError(), kOk);
    EXPECT_TRUE(file.sections().empty());
    // If the failed load were taken for an empty file, the save would replace the unread content
    // with this single key. The test asks for some error, not for a particular one.
    EXPECT_NE(writeText(path, "p", "k", "v"), kOk);
    // path is a directory here, so this shows that nothing was put inside it.
    EXPECT_TRUE(fopa::test::listNames(path).empty());
}

TEST(IniStore, AReadOnlyDirectoryLeavesNoPartialFile) {
    // Access rights only bind an unprivileged user; the child reports each failed check as its exit code.
    const int result = fopa::test::runUnprivileged([] {
        // Created inside the child, so the tree belongs to the unprivileged user and its access
        // rights apply to that user.
        TempTree tree;
        const std::string before = "[p]\r\nk=1\r\n";
        const std::string path = tree.file("fopa.ini", before);
        // 0555 takes away the right to add or rename entries in the directory, while the file in
        // it keeps its own mode.
        if (chmod(tree.root().c_str(), 0555) != 0) return 1;
        // The save fails although the file itself was not made read-only, because it needs a
        // temporary file in the same directory and does not fall back on writing in place.
        if (writeText(path, "p", "k", "2") != EACCES) return 2;
        // The same refusal for a file that does not exist yet and would have to be created.
        if (writeText(tree.path("other.ini"), "p", "k", "2") != EACCES) return 3;
        if (fopa::test::readFile(path) != before) return 4;
        // Neither "other.ini" nor a temporary file may have appeared.
        if (fopa::test::listNames(tree.root()) != std::vector<std::string>{"fopa.ini"}) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
