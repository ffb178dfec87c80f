// Profiles below the window: the rows a save writes by the two boxes, what a load sets and in which order,
// clamped group indexes, the target-directory questions, refused names and values, an unwritable store,
// processes saving into one store at once, a lock file that is not one, the order the names are listed in.
#include "engine/Profiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <map>
#include <random>
#include <set>

#include "platform/Ini.h"
#include "platform/Platform.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

using profiles::Kind;
using profiles::Row;
using profiles::Saved;

// Plain controls: every name the rows use, with item counts of the real rule groups, and a record of each
// control set in order.
class FakeControls final : public Controls, public Questions {
public:
    // Every group gets a count and index 0 up front, because the index getters look names up with
    // at(). A new rule group must be added to this table before a row can use it.
    FakeControls() {
        const std::map<std::string, int> counts = {
            {"rgAA", 4}, {"rgAB", 3}, {"rgAC", 3},  {"rgBA", 4}, {"rgBB", 3}, {"rgCA", 4},
            {"rgCB", 3}, {"rgDA", 4}, {"rgDB", 4},  {"rgDC", 4}, {"rgEA", 4}, {"rgEB", 4},
            {"rgFA", 4}, {"rgFB", 4}, {"rgGA", 14}, {"rgGB", 4}, {"rgGC", 4}};
        for (const auto& [group, count] : counts) {
            itemCounts[group] = count;
            indexes[group] = 0;
        }
    }
    // A box that was never set reads as unchecked, and an edit that was never set reads as empty,
    // without an entry being made. The tests rely on that: a name absent from the map means that
    // no load has set the control.
    bool checked(const std::string& box) const override {
        return boxes.contains(std::string(box)) && boxes.at(std::string(box));
    }
    std::string text(const std::string& edit) const override {
        const auto found = texts.find(std::string(edit));
        return found == texts.end() ? std::string() : found->second;
    }
    // An unknown group throws std::out_of_range here instead of passing for index 0, so a
    // misspelled name makes the test fail.
    int itemIndex(const std::string& group) const override { return indexes.at(std::string(group)); }
    int itemCount(const std::string& group) const override { return itemCounts.at(std::string(group)); }
    // The setters add the control's name to the log, which is how the order of a load is checked.
    // Tests that prepare a control write to the maps directly and so leave the log empty.
    void setChecked(const std::string& box, bool value) override {
        boxes[std::string(box)] = value;
        log.emplace_back(box);
    }
    void setText(const std::string& edit, const std::string& value) override {
        texts[std::string(edit)] = value;
        log.emplace_back(edit);
    }
    void setItemIndex(const std::string& group, int index) override {
        indexes[std::string(group)] = index;
        log.emplace_back(group);
    }
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) override {
        // The question is recorded before it is answered, so a cancelled one counts as asked too.
        // Caption, prompt and default are joined by bars, and tests cut the caption off at the
        // first bar.
        asked.push_back(caption + "|" + prompt + "|" + defaultText);
        if (answers.empty()) return std::nullopt;
        std::string answer = answers.front();
        // Answers are used up from the front, one a question. Once the list is empty each further
        // question is cancelled, so a test that gives no answers cancels them all.
        answers.erase(answers.begin());
        return answer;
    }

    // The same object is passed to a load as controls and as questions. A message during the load
    // fails the test without ending it.
    void message(const std::string&) override { ADD_FAILURE() << "a load shows no message"; }
    bool confirm(const std::string&, const std::string&) override { return false; }
    Answer failurePrompt(const std::string&) override { return Answer::No; }

    std::map<std::string, bool> boxes;
    std::map<std::string, std::string> texts;
    std::map<std::string, int> indexes;
    std::map<std::string, int> itemCounts;
    std::vector<std::string> log;
    std::vector<std::string> asked;
    std::vector<std::string> answers;  // empty: the input box is cancelled
};

// Distinct values for every row: texts by name, booleans alternating from the row's default, indexes 1.
FakeControls filled(bool withDirectories, bool withInterface) {
    FakeControls controls;
    for (const Row& row : profiles::rows()) {
        if (row.kind == Kind::Text)
            controls.texts[std::string(row.control)] = "/data/" + std::string(row.key);
        // Taking the opposite of the default makes a row that was not restored visible: a load
        // falling back on defaults would give the other value.
        if (row.kind == Kind::Bool) controls.boxes[std::string(row.control)] = !row.checkedByDefault;
        if (row.kind == Kind::Int) controls.indexes[std::string(row.control)] = 1;
    }
    // These two boxes decide which rows a save writes. They are set after the loop so that nothing
    // the loop gave them remains.
    controls.boxes["cbExportRep"] = withDirectories;
    controls.boxes["cbExportALL"] = withInterface;
    return controls;
}

// The keys come out in the order of the row table, not of the file, and a key outside the table
// goes unnoticed. The result therefore tells which known keys the section holds, not how they are
// laid out.
std::vector<std::string> keysOf(const std::string& store, const std::string& section) {
    std::vector<std::string> keys;
    for (const Row& row : profiles::rows())
        if (platform::ini::IniFile::load(store).value(section, row.key)) keys.emplace_back(row.key);
    return keys;
}

// States the saving rule on its own, from each row's saved field and the two boxes, so that the
// keys found in the store have something to be compared with.
std::vector<std::string> keysSaved(bool withDirectories, bool withInterface) {
    std::vector<std::string> keys;
    for (const Row& row : profiles::rows())
        if (row.saved == Saved::Always || (row.saved == Saved::WithDirectories && withDirectories) ||
            (row.saved == Saved::WithInterface && withInterface))
            keys.emplace_back(row.key);
    return keys;
}

// A control's value as the store writes it, or nothing when the control was never set.
std::optional<std::string> valueOf(const FakeControls& controls, const Row& row) {
    const std::string name(row.control);
    switch (row.kind) {
        case Kind::Bool:
            if (!controls.boxes.contains(name)) return std::nullopt;
            return controls.boxes.at(name) ? "1" : "0";
        case Kind::Text:
            if (!controls.texts.contains(name)) return std::nullopt;
            return controls.texts.at(name);
        case Kind::Int:
            // The constructor gives every group an index, so an index row always has a value here.
            // Only boxes and edits can come back as never set.
            return std::to_string(controls.indexes.at(name));
    }
    return std::nullopt;
}

// The number of keys is written out by hand besides being derived from the rows, so a row added or
// moved to another saved class changes a figure that must be updated in the cases.
struct BoxesCase {
    bool directories;
    bool interface;
    std::size_t keys;
    friend void PrintTo(const BoxesCase& c, std::ostream* out) { *out << c.directories << c.interface; }
};

class SaveAndLoad : public testing::TestWithParam<BoxesCase> {};

// What a load sets is exactly what the save wrote; the rest keeps its value, and the targets of groups
// not at 00 are asked when the directories were not saved.
TEST_P(SaveAndLoad, WritesTheRowsOfTheBoxesAndLoadsThemBack) {
    const BoxesCase c = GetParam();
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    const FakeControls saved = filled(c.directories, c.interface);
    ASSERT_EQ(profiles::saveProfile(store, "Nightly", saved), "");
    EXPECT_EQ(keysOf(store, "Nightly"), keysSaved(c.directories, c.interface));
    EXPECT_EQ(keysOf(store, "Nightly").size(), c.keys);

    FakeControls loaded;
    // The profile was saved as "Nightly" and is loaded in another case, which also checks that
    // profile names are matched without regard to case.
    ASSERT_EQ(profiles::loadProfile(store, "nIGHTLY", loaded, loaded), "");
    for (std::size_t i = 2; i < profiles::kRowCount; ++i) {
        const Row& row = profiles::rows()[i];
        const std::string control(row.control);
        const bool restored = row.saved == Saved::Always ||
                              (row.saved == Saved::WithDirectories && c.directories) ||
                              (row.saved == Saved::WithInterface && c.interface);
        // Rows 4 to 13 are the ten target directories. Dropping the first three characters of a
        // key such as "dirAB" leaves the group code "AB", from which the default directory is
        // made.
        const bool target = row.kind == Kind::Text && i >= 4 && i < 14;
        std::optional<std::string> expected;
        if (restored) expected = valueOf(saved, row);
        // The fake has no answers, so each question about a target is cancelled and the edit takes
        // its default. This replaces the empty expectation of a row that was not restored.
        if (target && !c.directories) expected = profiles::defaultTargetDir(row.key.substr(3));
        EXPECT_EQ(valueOf(loaded, row), expected) << control;
    }
    // Every group is at 01, so every target is asked for exactly when the directories were not saved.
    EXPECT_EQ(loaded.asked.size(), c.directories ? 0u : 10u);
}

// Starting from 27 keys, the directories add 12 and the interface adds 13. With both boxes checked
// that makes 27 + 12 + 13 = 52.
INSTANTIATE_TEST_SUITE_P(Boxes, SaveAndLoad,
                         testing::Values(BoxesCase{false, false, 27}, BoxesCase{true, false, 39},
                                         BoxesCase{false, true, 40}, BoxesCase{true, true, 52}));

// The trash setting is a key of its own among the interface's: a store from before it keeps the trash on,
// and an unchecked box is saved and loaded back unchecked.
TEST(Profiles, TheTrashBoxIsAnInterfaceKeyThatIsCheckedWhenAbsent) {
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    tree.file("fopa.ini", "[old]\r\nisSaveDir=0\r\nisSaveALL=1\r\ncbStopRun=0\r\n");
    FakeControls loaded;
    // The box starts unchecked, so finding it checked afterwards proves that the load set it,
    // although the store has no key for it. The stored cbStopRun=0 shows that a key that is
    // present still wins.
    loaded.boxes["cbTrash"] = false;
    ASSERT_EQ(profiles::loadProfile(store, "old", loaded, loaded), "");
    EXPECT_TRUE(loaded.boxes.at("cbTrash"));
    EXPECT_FALSE(loaded.boxes.at("cbStopRun"));

    FakeControls saved = filled(false, true);
    saved.boxes["cbTrash"] = false;
    ASSERT_EQ(profiles::saveProfile(store, "off", saved), "");
    FakeControls reloaded;
    ASSERT_EQ(profiles::loadProfile(store, "off", reloaded, reloaded), "");
    EXPECT_FALSE(reloaded.boxes.at("cbTrash"));
}

TEST(Profiles, ALoadSetsTheControlsInRowOrder) {
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    ASSERT_EQ(profiles::saveProfile(store, "p", filled(true, true)), "");
    FakeControls loaded;
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, loaded), "");
    // The two source directories come first, then the rows from 14 on, and the target directories
    // last, in the order of their questions. The targets are thus set after the rule groups that
    // decide whether they are needed.
    std::vector<std::string> expected = {"edDossier1", "edDossier2"};
    for (std::size_t i = 14; i < profiles::kRowCount; ++i)
        expected.emplace_back(profiles::rows()[i].control);
    for (const auto& question : profiles::targetQuestions())
        expected.push_back("edDossier" + std::string(question.group));
    EXPECT_EQ(loaded.log, expected);
}

struct IndexCase {
    const char* stored;
    int shown;  // item index of rgGB (four items) after the load
    friend void PrintTo(const IndexCase& c, std::ostream* out) { *out << '"' << c.stored << '"'; }
};

class ClampedIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(ClampedIndex, AStoredGroupCodeSelectsAnItemOfTheGroup) {
    TempTree tree;
    const std::string store =
        tree.file("fopa.ini", std::string("[p]\r\nisSaveDir=1\r\nGB=") + GetParam().stored + "\r\n");
    FakeControls loaded;
    // The group starts at index 2, so the cases that expect 0, 3 or -1 cannot pass unless the load
    // really changes it.
    loaded.indexes["rgGB"] = 2;
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, loaded), "");
    EXPECT_EQ(loaded.indexes["rgGB"], GetParam().shown);
}

// Four items mean indexes 0 to 3, so 4 and 99 are brought down to 3. Below zero everything shown
// here ends at -1, so -7 becomes -1. A 0x or 0X prefix is read as hexadecimal, and a word or an
// empty value gives 0.
INSTANTIATE_TEST_SUITE_P(Values, ClampedIndex,
                         testing::Values(IndexCase{"0", 0}, IndexCase{"3", 3}, IndexCase{"4", 3},
                                         IndexCase{"99", 3}, IndexCase{"0x03", 3}, IndexCase{"0X2", 2},
                                         IndexCase{"-1", -1}, IndexCase{"-7", -1}, IndexCase{"word", 0},
                                         IndexCase{"", 0}));

TEST(Profiles, ABooleanStoredAsTwoReadsAsChecked) {
    TempTree tree;
    // Booleans are read as numbers: 2 is not zero and so counts as checked, while x is no number
    // and reads as unchecked.
    const std::string store = tree.file("fopa.ini", "[p]\r\ncbDblDate=2\r\ncbDblRep=x\r\n");
    FakeControls loaded;
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, loaded), "");
    EXPECT_TRUE(loaded.boxes["cbDblDate"]);
    EXPECT_FALSE(loaded.boxes["cbDblRep"]);
}

struct QuestionCase {
    const char* name;
    std::vector<std::pair<const char*, int>> groups;  // groups set in the store
    std::vector<std::string> answers;                 // one per question, in order; missing: cancelled
    std::vector<std::string> asked;                   // captions
    std::map<std::string, std::string> texts;         // edits afterwards ("=default": the fixed default)
    friend void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }
};

class TargetQuestions : public testing::TestWithParam<QuestionCase> {};

TEST_P(TargetQuestions, GroupsNotAt00AskForTheirDirectoryInOrder) {
    const QuestionCase& c = GetParam();
    TempTree tree;
    // With isSaveDir at 0 the load takes no directory from the store, which is what makes the
    // groups ask for theirs.
    std::string content = "[p]\r\nisSaveDir=0\r\n";
    for (const auto& [group, index] : c.groups)
        content += std::string(group) + "=" + std::to_string(index) + "\r\n";
    const std::string store = tree.file("fopa.ini", content);
    FakeControls loaded;
    // Each target edit starts with a marker text, so an edit that the load left alone can be told
    // from one that was given an answer or a default.
    for (const auto& question : profiles::targetQuestions())
        loaded.texts["edDossier" + std::string(question.group)] = "kept";
    loaded.answers = c.answers;
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, loaded), "");
    std::vector<std::string> captions;
    for (const std::string& asked : loaded.asked)
        captions.push_back(asked.substr(0, asked.find('|')));
    EXPECT_EQ(captions, c.asked);
    // The first nine characters, "edDossier", are cut off to get the group code: "edDossierFB"
    // gives "FB". The expected default is computed, since it is not a fixed text in the cases.
    for (const auto& [edit, text] : c.texts)
        EXPECT_EQ(loaded.texts[edit], text == "=default" ? profiles::defaultTargetDir(edit.substr(9)) : text)
            << edit;
}

// AA and EA have no target directory and ask nothing, even above 0. In the answered case the store
// lists GC, AB, DB, but the questions come as AB, DB, GC, and the answers follow that order. The
// 99 for CB is clamped to 2, the last of three items, and still asks; -1 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetQuestions,
    testing::Values(
        QuestionCase{"noneAsked", {{"AA", 1}, {"EA", 2}}, {}, {}, {{"edDossierAB", "kept"}}},
        QuestionCase{"answered",
                     {{"GC", 1}, {"AB", 2}, {"DB", 3}},
                     {"/x/ab", "/x/db", "/x/gc"},
                     {"DossierAB", "DossierDB", "DossierGC"},
                     {{"edDossierAB", "/x/ab"},
                      {"edDossierDB", "/x/db"},
                      {"edDossierGC", "/x/gc"},
                      {"edDossierAC", "kept"}}},
        QuestionCase{"cancelledTakesTheFixedDefault",
                     {{"FB", 1}},
                     {},
                     {"DossierFB"},
                     {{"edDossierFB", "=default"}, {"edDossierEB", "kept"}}},
        QuestionCase{"clampedAboveZeroIsAsked", {{"CB", 99}}, {"/c"}, {"DossierCB"}, {{"edDossierCB", "/c"}}},
        QuestionCase{"belowZeroIsNotAsked", {{"BB", -1}}, {}, {}, {{"edDossierBB", "kept"}}}),
    [](const testing::TestParamInfo<QuestionCase>& testCase) { return std::string(testCase.param.name); });

TEST(Profiles, TheQuestionsCarryTheirCaptionPromptAndDefault) {
    TempTree tree;
    // The section has no isSaveDir key, and the question is asked all the same: an absent key
    // counts as directories not saved.
    const std::string store = tree.file("fopa.ini", "[p]\r\nAB=1\r\n");
    FakeControls loaded;
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, loaded), "");
    ASSERT_EQ(loaded.asked.size(), 1u);
    EXPECT_EQ(loaded.asked[0], "DossierAB|Répertoire AB|" + profiles::defaultTargetDir("AB"));
    EXPECT_TRUE(profiles::defaultTargetDir("AB").ends_with("/repAB"));
}

TEST(Profiles, AMissingOrKeylessProfileChangesNothing) {
    TempTree tree;
    const std::string store = tree.file("fopa.ini", "[empty]\r\n[other]\r\nAA=1\r\n");
    // A section that exists but holds no key is treated like one that does not exist, and so is an
    // empty name. The empty log shows that the load gives up before it sets a first control.
    for (const char* name : {"empty", "absent", ""}) {
        FakeControls loaded;
        EXPECT_EQ(profiles::loadProfile(store, name, loaded, loaded), profiles::kMissingProfile) << name;
        EXPECT_TRUE(loaded.log.empty()) << name;
    }
    FakeControls none;
    EXPECT_EQ(profiles::loadProfile(tree.path("nothing.ini"), "other", none, none),
              profiles::kMissingProfile);
}

// A later save without the directories keeps the earlier keys, which the load then ignores.
TEST(Profiles, ASaveKeepsUnwrittenKeysAndNameCase) {
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    ASSERT_EQ(profiles::saveProfile(store, "Nightly", filled(true, false)), "");
    // Saving under another case writes into the existing section, which keeps its first spelling.
    // The earlier dirR1 stays in the file, but isSaveDir is now 0, so the load leaves edDossier1
    // unset and asks for all ten targets.
    ASSERT_EQ(profiles::saveProfile(store, "NIGHTLY", filled(false, false)), "");
    EXPECT_EQ(profiles::storedNames(store), std::vector<std::string>{"Nightly"});
    EXPECT_EQ(platform::ini::readText(store, "nightly", "dirR1", ""), "/data/dirR1");
    // The fallback given is true, so a false result can only come from the stored key.
    EXPECT_FALSE(platform::ini::readBool(store, "nightly", "isSaveDir", true));
    FakeControls loaded;
    ASSERT_EQ(profiles::loadProfile(store, "Nightly", loaded, loaded), "");
    EXPECT_EQ(loaded.texts.count("edDossier1"), 0u);
    EXPECT_EQ(loaded.asked.size(), 10u);
}

TEST(Profiles, DeleteErasesOnlyTheNamedProfile) {
    TempTree tree;
    const std::string store = tree.file("fopa.ini", "[a]\r\nAA=1\r\n[b]\r\nAA=2\r\n");
    // Deleting an empty or unknown name is no error and changes nothing. The later delete of "A"
    // removes "a", since names are matched without case here as well.
    EXPECT_EQ(profiles::deleteProfile(store, ""), "");
    EXPECT_EQ(profiles::deleteProfile(store, "c"), "");
    EXPECT_EQ(profiles::storedNames(store), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(profiles::deleteProfile(store, "A"), "");
    EXPECT_EQ(profiles::storedNames(store), std::vector<std::string>{"b"});
}

struct RefusalCase {
    const char* name;
    const char* control;  // "" to refuse the name itself
    std::string value;
    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Anything that would read back otherwise is refused before a byte is written.
TEST_P(Refusals, NamesAndValuesTheFileCannotHoldAreRefused) {
    const RefusalCase& c = GetParam();
    TempTree tree;
    const std::string store = tree.file("fopa.ini", "[keep]\r\nAA=1\r\n");
    // Both boxes are checked so that the directory rows are among those saved. Otherwise a bad
    // value in an edit such as edDossierGC would not be due for writing.
    FakeControls controls = filled(true, true);
    std::string name = "p";
    if (*c.control)
        controls.texts[c.control] = c.value;
    else
        name = c.value;
    const std::string message = profiles::saveProfile(store, name, controls);
    EXPECT_EQ(message,
              *c.control ? profiles::invalidValueMessage(c.control) : profiles::invalidNameMessage(name));
    // The whole file is compared, not just the profile names, so even a partial write before the
    // refusal would show.
    EXPECT_EQ(readFile(store), "[keep]\r\nAA=1\r\n");
}

// A line feed in a value would let "/a\n[evil]" read back as a value followed by a new section.
// The strings with a NUL are given their length, because building them from a plain literal would
// stop at the NUL and lose the very byte under test.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    testing::Values(RefusalCase{"openBracket", "", "a[b"}, RefusalCase{"closeBracket", "", "a]b"},
                    RefusalCase{"lineFeed", "", "a\nb"}, RefusalCase{"carriageReturn", "", "a\rb"},
                    RefusalCase{"nul", "", std::string("a\0b", 3)}, RefusalCase{"leadingBlank", "", " a"},
                    RefusalCase{"trailingBlank", "", "a "}, RefusalCase{"emptyName", "", ""},
                    RefusalCase{"valueLineFeed", "edDossier1", "/a\n[evil]"},
                    RefusalCase{"valueNul", "EditFiltre2", std::string("*\0", 2)},
                    RefusalCase{"targetCarriageReturn", "edDossierGC", "/g\r"}),
    [](const testing::TestParamInfo<RefusalCase>& testCase) { return std::string(testCase.param.name); });

TEST(Profiles, AStoreThatCannotBeWrittenSaysWhereAndWhy) {
    TempTree tree;
    // The parent directory does not exist, so opening fails with ENOENT. The save reports this
    // with the path and the system's error text, and creates neither the directory nor the store.
    const std::string store = tree.path("missing/fopa.ini");
    const std::string message = profiles::saveProfile(store, "b", filled(false, false));
    EXPECT_EQ(message, profiles::cannotWriteMessage(store, ENOENT));
    EXPECT_EQ(message, "Impossible d'écrire dans " + store + "\n" + platform::errorText(ENOENT));
    EXPECT_FALSE(exists(store));
}

// Each save reads the store, adds its profile and writes the whole store back: without the lock, one
// process would write back a copy that misses what the other saved meanwhile.
TEST(Profiles, TwoProcessesSavingIntoOneStoreAtOnceKeepEveryProfile) {
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    const FakeControls controls = filled(true, true);
    // Each process saves 100 profiles under its own prefix, so the store must end with 200 names,
    // and any lost update shows as a missing one.
    constexpr int kSaves = 100;
    // Both children wait on the pipe, so that they start together when it is closed.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        const pid_t child = fork();
        if (child == 0) {
            // The child must close its own copy of the write end. A pipe reports its end only when
            // no write end is open anywhere, so with this copy left open the read below would wait
            // for ever.
            close(start[1]);
            char none;
            // Nothing is ever written to the pipe, so read returns 0 once the parent and both
            // children have closed the write end. Any other result means the start failed, told by
            // status 2; status 1 tells of a failed save.
            if (read(start[0], &none, 1) != 0) _exit(2);
            for (int i = 0; i < kSaves; ++i)
                if (!profiles::saveProfile(store, prefix + std::to_string(i), controls).empty()) _exit(1);
            // _exit ends the child at once, without running the exit handlers or flushing the
            // output buffers copied from the test program by fork.
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    close(start[0]);
    // Closing the parent's write end is the starting signal, so it must come after both forks. The
    // store is read only after both children have been waited for.
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::set<std::string> expected;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kSaves; ++i)
            expected.insert(prefix + std::to_string(i));
    const std::vector<std::string> names = profiles::storedNames(store);
    // The size is compared as well as the set, because turning the names into a set would hide a
    // name listed twice.
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(keysOf(store, "b99"), keysSaved(true, true));
}

struct PlantedLockCase {
    const char* name;
    // A relative target is resolved from the directory that holds the link, not from the working
    // directory of the test.
    const char* target;  // of the link planted as the lock file
    friend void PrintTo(const PlantedLockCase& c, std::ostream* out) { *out << c.name; }
};

class PlantedLock : public testing::TestWithParam<PlantedLockCase> {};

// A save or a delete that cannot take the lock names the lock file and writes nothing: the store, the link
// and the link's target (there or not) stay as they were.
TEST_P(PlantedLock, ALinkAsTheLockFileIsRefusedAndItsTargetLeftAlone) {
    TempTree tree;
    const std::string store = tree.file("fopa.ini", "[keep]\r\nAA=1\r\n");
    tree.file("other", "not a lock\n");
    const std::string lockFile = profiles::storeLockPath(store);
    ASSERT_EQ(symlink(GetParam().target, lockFile.c_str()), 0);
    // The snapshot is taken after the link is planted and compared after both refused calls.
    // Following the dangling link would create its target, and that new file would show as a
    // difference.
    const Tree before = treeOf(tree.root(), kEverything);
    const std::string refused = profiles::cannotLockMessage(lockFile, platform::kErrLinkMet);
    EXPECT_EQ(profiles::saveProfile(store, "new", filled(false, false)), refused);
    EXPECT_EQ(profiles::deleteProfile(store, "keep"), refused);
    EXPECT_EQ(treeOf(tree.root(), kEverything), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLock,
                         testing::Values(PlantedLockCase{"toAFile", "other"},
                                         PlantedLockCase{"toTheStore", "fopa.ini"},
                                         PlantedLockCase{"dangling", "made-through"}),
                         [](const testing::TestParamInfo<PlantedLockCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

struct OrderCase {
    const char* name;
    std::vector<std::string> listed;  // in the order expected
    friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class ListedOrder : public testing::TestWithParam<OrderCase> {};

// Whatever the order of the store and whatever the locale, the names come out in one order.
TEST_P(ListedOrder, NamesReadWithoutCaseOrAccentsThenByTheirBytes) {
    const std::vector<std::string>& listed = GetParam().listed;
    TempTree tree;
    std::vector<std::string> stored = listed;
    // The expected order is reversed and then shuffled with a fixed seed, so the store does not
    // list the names as expected, and a failure can be repeated with the same store.
    std::reverse(stored.begin(), stored.end());
    std::shuffle(stored.begin(), stored.end(), std::mt19937(7));
    std::string content;
    for (const std::string& name : stored)
        content += "[" + name + "]\r\nAA=1\r\n";
    const std::string store = tree.file("fopa.ini", content);
    for (const char* locale : {"C", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(locale);
        // setlocale returns null for a locale that is not installed, and the test then fails
        // instead of silently checking the C locale twice. The locale holds for the whole process,
        // so C is restored after the loop.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "tools/setup.sh generates the French locale";
        EXPECT_EQ(profiles::sortedNames(store), listed);
    }
    std::setlocale(LC_ALL, "C");
}

// Names are compared as if "École" read ecole and "Œuvre" oeuvre, which puts "École" between "eau"
// and "Élan". When two read alike, the bytes decide: "Ete" comes before "été" because 0x45 is less
// than 0xC3, and "strasse" comes before "straße" because 0x73 is less than 0xC3.
INSTANTIATE_TEST_SUITE_P(
    Names, ListedOrder,
    testing::Values(OrderCase{"accentedCapitalFirst", {"Âne", "bête", "zèbre", "Zoo"}},
                    OrderCase{"accentsReadAsTheirLetter", {"eau", "École", "Élan", "Ete", "été", "Étude"}},
                    OrderCase{"ligaturesReadAsTwoLetters", {"Oeuf", "Œuvre", "ordre", "strasse", "straße"}},
                    OrderCase{"combiningAccentLeftOut", {"ete", "e\xCC\x81te", "étf"}},
                    OrderCase{"otherScriptsAfterLatin", {"1er", "Zulu", "×", "Ωmega"}}),
    [](const testing::TestParamInfo<OrderCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace fopa::test
