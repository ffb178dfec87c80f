// Two-way synchronisation over real trees: each case starts from a pair synchronised once, changes the
// trees, and runs the whole sequence again (scans, both searches, execution), then looks at the plan lines,
// both trees and the remembered state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Catalogue.h"
#include "engine/Session.h"
#include "engine/SyncState.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/Pumps.h"
#include "tests/support/QuietPorts.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/RecordingView.h"
#include "tests/support/Scoped.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSecondNs = 1'000'000'000;

void setTimeNs(const std::string& path, std::int64_t ns) {
    const timespec times[2] = {{ns / kSecondNs, ns % kSecondNs}, {ns / kSecondNs, ns % kSecondNs}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::int64_t timeNs(const std::string& path) {
    const struct stat st = statOf(path);
    return std::int64_t(st.st_mtim.tv_sec) * kSecondNs + st.st_mtim.tv_nsec;
}

struct Ports {
    CatalogueControls controls;
    ScriptedQuestions questions;
    RecordingView plan;
    RecordingProgress progress;
    QuietReport report;
    NoActionPages pages;
    Screen screen;
    StoppingPump pump;
};

// The trees every case starts from, synchronised once: five files and a directory on each side.
const std::string kCafe = "caf\xc3\xa9.txt";      // composed (NFC)
const std::string kCafeNfd = "cafe\xcc\x81.txt";  // decomposed (NFD), as some volumes give names
const Tree kBase = {
    {"a.txt", "alpha"}, {"b.txt", "bravo"},  {"c.txt", "charlie"},
    {"d", "<dir>"},     {"d/e.txt", "echo"}, {kCafe, "cafe"},
};

class TwoWay : public testing::Test, protected Ports {
protected:
    void SetUp() override {
        controls.setText("edDossier1", r1());
        controls.setText("edDossier2", r2());
        controls.setChecked("cbSynchro", true);
        controls.setChecked("cbTrash", false);
        controls.setChecked("cbStopRun", false);
        // New files and directories go to the other side, the newer of a changed pair over the older,
        // deletions since are carried over.
        for (const auto& [group, item] :
             {std::pair{"rgEA", 2}, {"rgFA", 2}, {"rgGA", 8}, {"rgBA", 2}, {"rgCA", 2}, {"rgHA", 1}})
            controls.setItemIndex(group, item);
        session.setJournalDirectory(journal());
        for (const std::string& side : {r1(), r2()})
            for (const auto& [path, content] : kBase)
                if (content == "<dir>")
                    tree.dir(side.substr(tree.root().size() + 1) + "/" + path);
                else
                    tree.file(side.substr(tree.root().size() + 1) + "/" + path, content, base());
        run();
        plan.lines.clear();
        questions.asked.clear();
    }

    std::string r1() const { return tree.path("r1"); }
    std::string r2() const { return tree.path("r2"); }
    std::string journal() const { return tree.path("state"); }
    static std::time_t base() { return localTime(2024, 1, 10, 12); }
    static std::time_t later() { return localTime(2024, 2, 1, 9); }

    // What a user does: scan both sides, search, execute all; false when the search did not run.
    bool run() {
        session.scan(Side::R1);
        session.scan(Side::R2);
        if (!session.searchBoth()) return false;
        session.executeAll();
        return true;
    }

    // The codes of the plan lines, in order ("[HA.01]").
    std::vector<std::string> codes() const {
        std::vector<std::string> all;
        for (const PlannedLine& line : plan.lines)
            all.push_back(line.piece1);
        return all;
    }

    std::set<std::string> remembered() const {
        const sync::Loaded loaded = sync::load(journal(), r1(), r2());
        std::set<std::string> keys;
        if (loaded.state)
            for (const auto& [key, entry] : loaded.state->entries)
                keys.insert(key.substr(1));
        return keys;
    }

    Tree contents(const std::string& root) const { return treeOf(root, kContentsOnly); }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    Session session{{controls, questions, plan, progress, report, pages, screen, pump},
                    tree.path("fopa.ini")};
};

std::set<std::string> keysOf(const Tree& t) {
    std::set<std::string> keys;
    for (const auto& [path, content] : t)
        keys.insert(path);
    return keys;
}

TEST_F(TwoWay, TheFirstRunIsTheUsualOneAndSaysSo) {
    TempTree other;
    other.file("x/new.txt", "n", base());
    controls.setText("edDossier1", other.path("x"));
    controls.setText("edDossier2", other.dir("y"));
    ASSERT_TRUE(run());
    ASSERT_FALSE(plan.lines.empty());
    EXPECT_EQ(plan.lines.front().piece1, "[EA.02]");
    EXPECT_NE(plan.lines.back().piece2.find("Aucune synchronisation précédente"), std::string::npos);
    EXPECT_EQ(readFile(other.path("y/new.txt")), "n");
}

TEST_F(TwoWay, TheFirstRunRemembersWhatIsTheSameOnBothSides) {
    EXPECT_EQ(remembered(), keysOf(kBase));
    const struct stat st = statOf(sync::statePath(journal(), r1(), r2()));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
}

// One case of the table: what changes before the second run, the codes its plan shows, both trees after,
// and what the state remembers after.
struct Case {
    const char* name;
    std::function<void(TempTree&, const std::string& r1, const std::string& r2)> change;
    std::vector<std::string> codes;
    Tree after1;
    Tree after2;
    std::set<std::string> remembered;
    bool caseless = false;  // the volumes take names equal up to case for one
};

Tree with(Tree t, const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [path, content] : changes)
        if (content.empty())
            t.erase(path);
        else
            t[path] = content;
    return t;
}

std::set<std::string> without(std::set<std::string> keys, const std::vector<std::string>& gone) {
    for (const std::string& key : gone)
        keys.erase(key);
    return keys;
}

const std::set<std::string> kAll = keysOf(kBase);
// The state after R1 spelt café decomposed: one entry, under R1's spelling.
const std::set<std::string> kCafeAsInR1 = [] {
    auto k = without(kAll, {kCafe});
    k.insert(kCafeNfd);
    return k;
}();

void write(const std::string& path, const std::string& content, std::time_t mtime) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    setTimeNs(path, std::int64_t(mtime) * kSecondNs);
}

const Case kCases[] = {
    {"NewOnOneSide",
     [](TempTree&, const std::string& r1, const std::string&) {
         write(r1 + "/new.txt", "november", localTime(2024, 2, 1));
     },
     {"[EA.02]"},
     with(kBase, {{"new.txt", "november"}}),
     with(kBase, {{"new.txt", "november"}}),
     [] {
         auto k = kAll;
         k.insert("new.txt");
         return k;
     }()},
    {"ChangedOnOneSide",
     [](TempTree&, const std::string& r1, const std::string&) {
         write(r1 + "/a.txt", "alpha 2", localTime(2024, 2, 1));
     },
     {"[GA.08]"},
     with(kBase, {{"a.txt", "alpha 2"}}),
     with(kBase, {{"a.txt", "alpha 2"}}),
     kAll},
    {"DeletedOnOneSide",
     [](TempTree&, const std::string&, const std::string& r2) { fs::remove(r2 + "/b.txt"); },
     {"[HA.01]"},
     with(kBase, {{"b.txt", ""}}),
     with(kBase, {{"b.txt", ""}}),
     without(kAll, {"b.txt"})},
    {"DirectoryDeletedOnOneSide",
     [](TempTree&, const std::string& r1, const std::string&) { fs::remove_all(r1 + "/d"); },
     {"[HA.01]", "[HA.01]"},
     with(kBase, {{"d", ""}, {"d/e.txt", ""}}),
     with(kBase, {{"d", ""}, {"d/e.txt", ""}}),
     without(kAll, {"d", "d/e.txt"})},
    // Renamed in R1: one rename of the directory in R2, and the state follows it to its new name.
    {"DirectoryRenamedOnOneSide",
     [](TempTree&, const std::string& r1, const std::string&) { fs::rename(r1 + "/d", r1 + "/d2"); },
     {"[BA.02]", "[HA.01]", "[EA.02]", "[HA.01]", "[RN.02]"},
     with(kBase, {{"d", ""}, {"d/e.txt", ""}, {"d2", "<dir>"}, {"d2/e.txt", "echo"}}),
     with(kBase, {{"d", ""}, {"d/e.txt", ""}, {"d2", "<dir>"}, {"d2/e.txt", "echo"}}),
     [] {
         auto k = without(kAll, {"d", "d/e.txt"});
         k.insert({"d2", "d2/e.txt"});
         return k;
     }()},
    {"ChangedOnBothSides",
     [](TempTree&, const std::string& r1, const std::string& r2) {
         write(r1 + "/a.txt", "alpha one", localTime(2024, 2, 1));
         write(r2 + "/a.txt", "alpha two", localTime(2024, 2, 2));
     },
     {"[HB.00]"},
     with(kBase, {{"a.txt", "alpha one"}}),
     with(kBase, {{"a.txt", "alpha two"}}),
     kAll},
    {"SameChangeOnBothSides",
     [](TempTree&, const std::string& r1, const std::string& r2) {
         write(r1 + "/a.txt", "alpha same", localTime(2024, 2, 1));
         write(r2 + "/a.txt", "alpha same", localTime(2024, 2, 2));
     },
     {},
     with(kBase, {{"a.txt", "alpha same"}}),
     with(kBase, {{"a.txt", "alpha same"}}),
     kAll},
    {"TouchedOnly",
     [](TempTree&, const std::string& r1, const std::string&) {
         setTimeNs(r1 + "/a.txt", std::int64_t(localTime(2024, 3, 1)) * kSecondNs);
     },
     {},
     kBase,
     kBase,
     kAll},
    {"ChangedHereDeletedThere",
     [](TempTree&, const std::string& r1, const std::string& r2) {
         write(r1 + "/c.txt", "charlie 2", localTime(2024, 2, 1));
         fs::remove(r2 + "/c.txt");
     },
     {"[HC.00]"},
     with(kBase, {{"c.txt", "charlie 2"}}),
     with(kBase, {{"c.txt", ""}}),
     kAll},
    // The copy of the new name and the deletion of the old one carried over become one rename in R2.
    {"CaseOnlyRenameIsARename",
     [](TempTree&, const std::string& r1, const std::string&) { fs::rename(r1 + "/a.txt", r1 + "/A.txt"); },
     {"[EA.02]", "[HA.01]", "[RN.01]"},
     with(kBase, {{"a.txt", ""}, {"A.txt", "alpha"}}),
     with(kBase, {{"a.txt", ""}, {"A.txt", "alpha"}}),
     [] {
         auto k = without(kAll, {"a.txt"});
         k.insert("A.txt");
         return k;
     }()},
    // Another spelling of one name is that file: nothing to do, each side keeps its own spelling.
    {"NfdAgainstNfc",
     [](TempTree&, const std::string& r1, const std::string&) {
         fs::rename(r1 + "/" + kCafe, r1 + "/" + kCafeNfd);
     },
     {},
     with(kBase, {{kCafe, ""}, {kCafeNfd, "cafe"}}),
     kBase,
     kCafeAsInR1},
    // Changed under the other spelling: copied over the spelling the other side has, never beside it.
    {"NfdAgainstNfcChangedOnOneSide",
     [](TempTree&, const std::string& r1, const std::string&) {
         fs::rename(r1 + "/" + kCafe, r1 + "/" + kCafeNfd);
         write(r1 + "/" + kCafeNfd, "cafe 2", localTime(2024, 2, 1));
     },
     {"[GA.08]"},
     with(kBase, {{kCafe, ""}, {kCafeNfd, "cafe 2"}}),
     with(kBase, {{kCafe, "cafe 2"}}),
     kCafeAsInR1},
    {"CaseOnlyRenameOnACaselessVolume",
     [](TempTree&, const std::string& r1, const std::string&) { fs::rename(r1 + "/a.txt", r1 + "/A.txt"); },
     {},
     with(kBase, {{"a.txt", ""}, {"A.txt", "alpha"}}),
     kBase,
     [] {
         auto k = without(kAll, {"a.txt"});
         k.insert("A.txt");
         return k;
     }(),
     true},
    // Two files of one side that a caseless volume would take for one: both kept, paired byte for byte,
    // and the plan says so.
    {"TwoNamesOfOneSideFoldToOne",
     [](TempTree&, const std::string& r1, const std::string&) {
         write(r1 + "/B.txt", "BRAVO", localTime(2024, 2, 1));
     },
     {"[EA.02]", "[HA]"},
     with(kBase, {{"B.txt", "BRAVO"}}),
     with(kBase, {{"B.txt", "BRAVO"}}),
     [] {
         auto k = kAll;
         k.insert("B.txt");
         return k;
     }(),
     true},
    {"OneHourShift",
     [](TempTree&, const std::string& r1, const std::string&) {
         setTimeNs(r1 + "/a.txt", timeNs(r1 + "/a.txt") + 3600 * kSecondNs);
         setTimeNs(r1 + "/b.txt", timeNs(r1 + "/b.txt") - 2 * 3600 * kSecondNs);
     },
     {},
     kBase,
     kBase,
     kAll},
    {"HourShiftWithOtherContentIsAChange",
     [](TempTree&, const std::string& r1, const std::string&) {
         write(r1 + "/a.txt", "ALPHA", localTime(2024, 1, 10, 13));  // same size, other first block
     },
     {"[GA.08]"},
     with(kBase, {{"a.txt", "ALPHA"}}),
     with(kBase, {{"a.txt", "ALPHA"}}),
     kAll},
};

class TwoWayCase : public TwoWay, public testing::WithParamInterface<Case> {};

TEST_P(TwoWayCase, PlansAndLeavesBothTreesAndTheStateAsExpected) {
    const Case& c = GetParam();
    if (c.caseless) session.twoWayOptions().caselessNames = [](const std::string&) { return true; };
    c.change(tree, r1(), r2());
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), c.codes);
    EXPECT_EQ(contents(r1()), c.after1);
    EXPECT_EQ(contents(r2()), c.after2);
    EXPECT_EQ(remembered(), c.remembered);
    // A second run after it plans nothing new: no false conflict, nothing copied again.
    plan.lines.clear();
    ASSERT_TRUE(run());
    for (const std::string& code : codes())  // conflicts and notes only
        EXPECT_TRUE(code == "[HB.00]" || code == "[HC.00]" || code == "[HA]") << code;
    EXPECT_EQ(contents(r1()), c.after1);
    EXPECT_EQ(contents(r2()), c.after2);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TwoWayCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// On a volume that takes A.txt and a.txt for one file, a case-only rename is that file: nothing deleted,
// nothing copied under a second spelling.
TEST_F(TwoWay, ACaseOnlyRenameOnACaselessVolumeDeletesNothing) {
    session.twoWayOptions().caselessNames = [](const std::string&) { return true; };
    fs::rename(r1() + "/a.txt", r1() + "/A.txt");
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{});
    EXPECT_EQ(readFile(r1() + "/A.txt"), "alpha");
    EXPECT_EQ(readFile(r2() + "/a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(r1() + "/a.txt"));
    EXPECT_FALSE(fs::exists(r2() + "/A.txt"));
}

// A directory spelt decomposed on one side is the other's: what changes inside goes to the spelling the
// other side has.
TEST_F(TwoWay, ADirectorySpeltOtherwiseIsOneDirectory) {
    const std::string nfc = "r\xc3\xa9p", nfd = "re\xcc\x81p";
    for (const std::string& side : {r1(), r2()})
        write(tree.dir(side.substr(tree.root().size() + 1) + "/" + nfc) + "/x.txt", "x", base());
    ASSERT_TRUE(run());
    fs::rename(r2() + "/" + nfc, r2() + "/" + nfd);
    write(r1() + "/" + nfc + "/x.txt", "x 2", later());
    plan.lines.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[GA.08]"});
    EXPECT_EQ(readFile(r2() + "/" + nfd + "/x.txt"), "x 2");
    EXPECT_FALSE(fs::exists(r2() + "/" + nfc));
    EXPECT_FALSE(fs::exists(r1() + "/" + nfd));
}

TEST_F(TwoWay, ConflictsShowEvenWhenIdleLinesAreHidden) {
    ASSERT_TRUE(controls.checked("cbNRFFic"));
    write(r1() + "/a.txt", "alpha one", later());
    write(r2() + "/a.txt", "alpha two", later() + 60);
    ASSERT_TRUE(run());
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0].piece3, r1() + "/a.txt et " + r2() + "/a.txt");
    EXPECT_EQ(plan.lines[0].piece4, "(modifié des deux côtés)");
}

TEST_F(TwoWay, KeepBothRenamesTheOlderCopyBesideTheNewer) {
    controls.setItemIndex("rgHB", 2);
    write(r1() + "/a.txt", "alpha one", later());
    write(r2() + "/a.txt", "alpha two", later() + 60);
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), (std::vector<std::string>{"[HB.02]", "[HB.02]"}));
    EXPECT_EQ(readFile(r1() + "/a.txt"), "alpha two");
    std::vector<std::string> kept;
    for (const std::string& name : listNames(r1()))
        if (name.starts_with("a (conflit ")) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].ends_with(").txt"));
    EXPECT_EQ(readFile(r1() + "/" + kept[0]), "alpha one");
    EXPECT_EQ(readFile(r2() + "/a.txt"), "alpha two");
}

// The name the older copy would take is someone's file already: the next free one is taken, nothing of
// either copy goes.
TEST_F(TwoWay, KeepBothNeverRenamesOntoAnotherFile) {
    controls.setItemIndex("rgHB", 2);
    write(r1() + "/a.txt", "alpha one", later());
    write(r2() + "/a.txt", "alpha two", later() + 60);
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 30; ++t) {  // every name the run may stamp, a few seconds on
        const std::tm local = *std::localtime(&t);
        char name[64];
        std::strftime(name, sizeof name, "/a (conflit %Y-%m-%d %H%M%S).txt", &local);
        write(r1() + name, "USER", base());
    }
    ASSERT_TRUE(run());
    EXPECT_EQ(readFile(r1() + "/a.txt"), "alpha two");
    std::vector<std::string> kept;
    for (const std::string& name : listNames(r1()))
        if (readFile(r1() + "/" + name) == "alpha one") kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].ends_with(" 2).txt")) << kept[0];
}

// Changed in R2 only, but R1's untouched copy is the newer (a clock behind, an older version put back):
// the usual "newer wins" would undo the edit; it is shown as a conflict and both stay.
TEST_F(TwoWay, AnEditOlderThanTheUntouchedSideIsAConflict) {
    setTimeNs(r1() + "/a.txt", std::int64_t(later()) * kSecondNs);
    ASSERT_TRUE(run());
    plan.lines.clear();
    write(r2() + "/a.txt", "edited on r2", later() - 3600);
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[HB.00]"});
    EXPECT_EQ(readFile(r1() + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(r2() + "/a.txt"), "edited on r2");
}

TEST_F(TwoWay, TheNewerWinsWhenChosen) {
    controls.setItemIndex("rgHB", 1);
    write(r1() + "/a.txt", "alpha one", later() + 60);
    write(r2() + "/a.txt", "alpha two", later());
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[HB.01]"});
    EXPECT_EQ(readFile(r2() + "/a.txt"), "alpha one");
}

TEST_F(TwoWay, TwoSecondTimesAreNoChangeOnAVolumeThatKeepsThem) {
    session.twoWayOptions().twoSecondTimes = [](const std::string&) { return true; };
    setTimeNs(r2() + "/a.txt", timeNs(r2() + "/a.txt") + kSecondNs + kSecondNs / 2);
    write(r1() + "/b.txt", "BRAVO", base() + 1);
    ASSERT_TRUE(run());
    EXPECT_TRUE(codes().empty());  // what the volume cannot tell apart from the file as it was
    EXPECT_EQ(readFile(r2() + "/b.txt"), "bravo");
}

// The roots a state knows files under: a search that would take them for deletions stops, says why, and
// runs nothing, not even the plan of an earlier search.
TEST_F(TwoWay, AMissingEmptyOrOtherRootStopsTheSearch) {
    const std::string moved = tree.path("r2.moved");
    const struct {
        const char* expected;
        std::function<void()> change, restore;
    } roots[] = {
        {"est vide", [&] { fs::rename(r2(), moved), fs::create_directory(r2()); },
         [&] { fs::remove(r2()), fs::rename(moved, r2()); }},
        {"n'est plus celui",
         [&] { fs::rename(r2(), moved), fs::copy(moved, r2(), fs::copy_options::recursive); },
         [&] { fs::remove_all(r2()), fs::rename(moved, r2()); }},
    };
    for (const auto& root : roots) {
        SCOPED_TRACE(root.expected);
        questions.asked.clear();
        root.change();
        EXPECT_FALSE(run());
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_NE(questions.asked[0].find(root.expected), std::string::npos) << questions.asked[0];
        session.executeAll();
        EXPECT_EQ(contents(r1()), kBase);
        root.restore();
    }
    // A missing root is refused by its scan already, before any comparison.
    fs::rename(r2(), moved);
    EXPECT_FALSE(run());
    EXPECT_FALSE(questions.asked.empty());
    EXPECT_EQ(contents(r1()), kBase);
    fs::rename(moved, r2());
    EXPECT_EQ(remembered(), kAll);
}

// The limit is read as the profiles read numbers; one that cannot be read runs no deletion at all.
TEST_F(TwoWay, TheLimitIsReadAsAnyNumberAndRefusedWhenUnreadable) {
    fs::remove(r2() + "/a.txt");  // one deletion of six: 16 %
    for (const auto& [limit, refused] :
         {std::pair{"0x0A", true}, {"abc", true}, {"1000", true}, {"0x14", false}}) {
        SCOPED_TRACE(limit);
        controls.setText("edLimiteSuppr", limit);
        questions.asked.clear();
        ASSERT_TRUE(run());
        EXPECT_EQ(exists(r1() + "/a.txt"), refused);
        if (refused) {
            ASSERT_EQ(questions.asked.size(), 1u);
        }
    }
}

TEST_F(TwoWay, MoreDeletionsThanTheLimitRunNothing) {
    for (const std::string& name : {std::string("a.txt"), std::string("b.txt"), std::string("c.txt"), kCafe})
        fs::remove(r2() + "/" + name);
    ASSERT_TRUE(run());
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("4 suppressions reportées sur 6"), std::string::npos);
    EXPECT_EQ(contents(r1()), kBase);
    // The limit is the user's: raised, the same deletions are carried over.
    controls.setText("edLimiteSuppr", "70");
    ASSERT_TRUE(run());
    EXPECT_EQ(contents(r1()), contents(r2()));
    EXPECT_EQ(remembered(), (std::set<std::string>{"d", "d/e.txt"}));
}

// A state that cannot be trusted is not used: the search is the usual one (new files copied back), says so
// in one line, and the state is not overwritten.
TEST_F(TwoWay, AStateOfAnotherPairOrDamagedIsRefused) {
    const std::string r3 = tree.path("r3");
    fs::copy(r2(), r3, fs::copy_options::recursive);
    fs::copy_file(sync::statePath(journal(), r1(), r2()), sync::statePath(journal(), r1(), r3));
    fs::remove(r3 + "/b.txt");
    controls.setText("edDossier2", r3);
    ASSERT_TRUE(run());
    // The copies' times are new: the usual groups copy them over R1's as well.
    EXPECT_EQ(codes().front(), "[EA.02]");
    EXPECT_EQ(codes().back(), "[HA]");
    EXPECT_NE(plan.lines.back().piece2.find("est celle de"), std::string::npos);
    EXPECT_TRUE(exists(r3 + "/b.txt"));

    controls.setText("edDossier2", r2());
    std::ofstream(sync::statePath(journal(), r1(), r2()), std::ios::trunc) << "not a database at all";
    fs::remove(r2() + "/a.txt");
    plan.lines.clear();
    ASSERT_TRUE(run());
    EXPECT_NE(std::find(codes().begin(), codes().end(), "[EA.02]"), codes().end());
    EXPECT_EQ(codes().back(), "[HA]");
    EXPECT_NE(plan.lines.back().piece2.find("refusée"), std::string::npos);
    EXPECT_TRUE(exists(r2() + "/a.txt"));
}

TEST_F(TwoWay, AStateOpenToOthersOrALinkIsRefused) {
    const std::string path = sync::statePath(journal(), r1(), r2());
    fs::remove(r2() + "/a.txt");
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(run());
    EXPECT_NE(plan.lines.back().piece2.find("refusée"), std::string::npos);
    EXPECT_TRUE(exists(r2() + "/a.txt"));  // copied back as without a state: nothing lost

    chmod(path.c_str(), 0600);
    fs::rename(path, path + ".real");
    fs::create_symlink(path + ".real", path);
    fs::remove(r2() + "/a.txt");
    plan.lines.clear();
    ASSERT_TRUE(run());
    EXPECT_NE(plan.lines.back().piece2.find("refusée"), std::string::npos);
    EXPECT_TRUE(exists(r2() + "/a.txt"));
}

TEST_F(TwoWay, AnUndoPutsBackTheStateBeforeTheRun) {
    controls.setChecked("cbTrash", true);
    fs::remove(r2() + "/b.txt");
    ASSERT_TRUE(run());
    ASSERT_FALSE(exists(r1() + "/b.txt"));
    ASSERT_EQ(remembered(), without(kAll, {"b.txt"}));
    session.undoLastRun();
    EXPECT_TRUE(exists(r1() + "/b.txt"));
    EXPECT_EQ(remembered(), kAll);
    // The state and the trees agree again: b.txt is seen as deleted from R2, as before the run.
    plan.lines.clear();
    controls.setItemIndex("rgHA", 0);
    controls.setChecked("cbNRFFic", false);
    ASSERT_TRUE(run());
    EXPECT_NE(std::find(codes().begin(), codes().end(), "[HA.00]"), codes().end());
}

// Undone from a session that names other roots (as `-undo` alone does): the state of the pair the run
// wrote is the one put back.
TEST_F(TwoWay, AnUndoStartedElsewherePutsBackTheStateOfThePairItUndid) {
    controls.setChecked("cbTrash", true);
    write(r1() + "/new.txt", "my new work", later());
    ASSERT_TRUE(run());
    ASSERT_EQ(readFile(r2() + "/new.txt"), "my new work");
    controls.setText("edDossier1", tree.dir("elsewhere1"));
    controls.setText("edDossier2", tree.dir("elsewhere2"));
    session.undoLastRun();
    ASSERT_FALSE(exists(r2() + "/new.txt"));
    EXPECT_EQ(remembered(), kAll);
    // So new.txt is new in R1 again, not deleted from R2.
    controls.setText("edDossier1", r1());
    controls.setText("edDossier2", r2());
    plan.lines.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[EA.02]"});
    EXPECT_EQ(readFile(r1() + "/new.txt"), "my new work");
}

// What a side's scan leaves out (a folder excluded, a bound, no sub-folders) is not deleted there: nothing
// is carried over, either way, when the filter changes and changes back.
TEST_F(TwoWay, WhatAFilterLeavesOutIsNeverTakenForDeleted) {
    for (const char* filter : {"*.*;!d/", "*.*;!*.txt", "*.*"}) {
        SCOPED_TRACE(filter);
        controls.setText("EditFiltre1", filter);
        plan.lines.clear();
        ASSERT_TRUE(run());
        for (const std::string& code : codes())
            EXPECT_NE(code.substr(0, 3), "[HA") << code;
        EXPECT_EQ(contents(r1()), kBase);
        EXPECT_EQ(contents(r2()), kBase);
    }
    controls.setText("EditFiltre1", "*.*");
    controls.setChecked("CBSousDossier1", false);
    plan.lines.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(contents(r2()), kBase);
    EXPECT_EQ(remembered(), kAll);
}

// Another file put in place of the remembered one, keeping its size and time, while the other side deleted
// it: a change against a deletion, never a deletion carried over.
TEST_F(TwoWay, AFileReplacedKeepingSizeAndTimeIsNotDeletedAsUnchanged) {
    const std::int64_t then = timeNs(r2() + "/a.txt");
    fs::remove(r1() + "/a.txt");
    fs::remove(r2() + "/a.txt");
    write(r2() + "/a.txt", "ALPHA", base());
    setTimeNs(r2() + "/a.txt", then);
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[HC.00]"});
    EXPECT_EQ(readFile(r2() + "/a.txt"), "ALPHA");
}

// One pair however it is typed: a trailing separator, "/./", "..", a link among its directories.
TEST_F(TwoWay, ThePairTypedOtherwiseFindsItsState) {
    fs::create_directory_symlink(tree.root(), tree.path("via"));
    fs::remove(r2() + "/b.txt");
    controls.setText("edDossier1", tree.path("via") + "/./r1/");
    controls.setText("edDossier2", tree.dir("x") + "/../r2");
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[HA.01]"});
    EXPECT_FALSE(exists(r1() + "/b.txt"));
}

TEST_F(TwoWay, UncheckedTheStateIsNeitherReadNorWritten) {
    controls.setChecked("cbSynchro", false);
    fs::remove(r2() + "/b.txt");
    fs::remove(sync::statePath(journal(), r1(), r2()));
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[EA.02]"});
    EXPECT_TRUE(exists(r2() + "/b.txt"));
    EXPECT_FALSE(exists(sync::statePath(journal(), r1(), r2())));
}

// A two-way run killed after any of its actions (the process ends there, nothing cleaned up, the state not
// written), then run again: the second run finishes the work without losing a change or seeing a conflict
// that is not one.
struct Kill {
    const char* name;
    FaultyFileOps::Op op;
    int nth;
};

class TwoWayKilled : public TwoWay, public testing::WithParamInterface<Kill> {};

TEST_P(TwoWayKilled, ANewRunLosesNothingAndSeesNoFalseConflict) {
    write(r1() + "/n1.txt", "new one", later());
    write(r2() + "/n2.txt", "new two", later());
    write(r1() + "/a.txt", "alpha changed", later());
    fs::remove(r2() + "/b.txt");
    write(r1() + "/c.txt", "charlie one", later());
    write(r2() + "/c.txt", "charlie two", later() + 60);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FaultyFileOps ops;
        ops.crashAt(GetParam().op, GetParam().nth, true);
        session.setFileOps(ops);
        run();
        std::_Exit(0);  // the run ended before the kill point
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), FaultyFileOps::kCrashed) << "the kill point was not reached";

    ASSERT_TRUE(run());
    for (const PlannedLine& line : plan.lines) {
        EXPECT_NE(line.piece1, "[HC.00]") << line.piece3;
        if (line.piece1 == "[HB.00]") {
            EXPECT_NE(line.piece3.find("/c.txt"), std::string::npos) << line.piece3;
        }
    }
    const Tree expected = with(
        kBase, {{"n1.txt", "new one"}, {"n2.txt", "new two"}, {"a.txt", "alpha changed"}, {"b.txt", ""}});
    EXPECT_EQ(contents(r1()), with(expected, {{"c.txt", "charlie one"}}));
    EXPECT_EQ(contents(r2()), with(expected, {{"c.txt", "charlie two"}}));
    // And the run after it has nothing left to do but to show the conflict again.
    plan.lines.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(codes(), std::vector<std::string>{"[HB.00]"});
}

INSTANTIATE_TEST_SUITE_P(AfterEachAction, TwoWayKilled,
                         testing::Values(Kill{"FirstCopy", FaultyFileOps::Op::PlaceStaged, 1},
                                         Kill{"SecondCopy", FaultyFileOps::Op::PlaceStaged, 2},
                                         Kill{"ThirdCopy", FaultyFileOps::Op::PlaceStaged, 3},
                                         Kill{"Deletion", FaultyFileOps::Op::RemoveFile, 1}),
                         [](const testing::TestParamInfo<Kill>& k) { return std::string(k.param.name); });

}  // namespace
}  // namespace fopa::test
