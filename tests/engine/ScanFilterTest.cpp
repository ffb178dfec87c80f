// The filter of each side as the user types it: the bounds read from their texts, a mirror between sides
// filtered differently (it deletes nothing the source side did not look at, and says so once), what a scan
// shows of what it left out, and the bounds kept in a profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/Func.h"
#include "engine/Catalogue.h"
#include "engine/Profiles.h"
#include "engine/ScanFilter.h"
#include "engine/Settings.h"
#include "engine/TabAction.h"
#include "engine/TabFic.h"
#include "engine/TabMain.h"
#include "engine/TabRep.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/RecordingView.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/SessionPorts.h"

namespace {

using namespace fopa;
using fopa::test::kContentsOnly;
using fopa::test::localTime;
using fopa::test::TempTree;
using fopa::test::treeOf;

struct SizeCase {
    const char* text;
    std::optional<std::int64_t> bytes;
};

TEST(ScanFilter, SizesReadWithTheirUnits) {
    const SizeCase cases[] = {
        {"500", 500},
        {" 10k ", 10240},
        {"10 Ko", 10240},
        {"2M", 2097152},
        {"2 mo", 2097152},
        {"1,5 Go", 1610612736},
        {"1.5G", 1610612736},
        {"0", 0},
        {"3 o", 3},
        {"", std::nullopt},
        {"k", std::nullopt},
        {"-1", std::nullopt},
        {"1..5k", std::nullopt},
        {"12 pouces", std::nullopt},
        {"1e9", std::nullopt},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(sizeOf(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(ScanFilter, MomentsReadAsDatesOrDaysAgo) {
    const std::time_t now = localTime(2025, 3, 10, 12);
    struct Case {
        const char* text;
        std::optional<platform::Stamp> stamp;
    };
    const Case cases[] = {
        {"2025-01-31", platform::packStamp(localTime(2025, 1, 31))},
        {"31/01/2025", platform::packStamp(localTime(2025, 1, 31))},
        {"2025-01-31 14:30", platform::packStamp(localTime(2025, 1, 31, 14, 30))},
        {"30j", platform::packStamp(now - 30 * 86400)},
        {"7 jours", platform::packStamp(now - 7 * 86400)},
        {"2025-02-30", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"31/01/25", std::nullopt},
        {"hier", std::nullopt},
        {"j", std::nullopt},
        {"2025-01-31 25:00", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(momentOf(c.text, now), c.stamp) << '"' << c.text << '"';
}

// A bound that is none is not taken for no bound: the scan would then take what the user meant to leave out.
TEST(ScanFilter, ABoundThatIsNoneIsNamedAndRefused) {
    const auto read = readBounds({"10k", "beaucoup", "", ""}, 0);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read),
              "Borne non comprise (Taille max) : \"beaucoup\"\n=> une taille comme 500, 10k, 2M ou 1,5 Go");
    const auto good = readBounds({"10k", "", "", "30j"}, 0);
    ASSERT_TRUE(std::holds_alternative<Bounds>(good));
    EXPECT_EQ(std::get<Bounds>(good).minSize, 10240);
    EXPECT_FALSE(std::get<Bounds>(good).maxSize);
    EXPECT_EQ(std::get<Bounds>(good).minSizeText, "Taille min : 10k");
    EXPECT_EQ(std::get<Bounds>(good).beforeText, "Modifié avant : 30j");
}

// R1 mirrored into R2, R1 taking only its .txt files and leaving its cache out, R2 taking everything: R2
// keeps whatever R1 did not look at, loses what R1 would have listed and lacks, and gets what R1 alone has.
struct FilteredMirror {
    TempTree tree;
    std::string r1 = tree.dir("r1");
    std::string r2 = tree.dir("r2");
    ProgramState state;
    fopa::test::FakeChoices choices;
    fopa::test::RecordingView view;
    fopa::test::RecordingProgress progress;
    NoPump pump;

    FilteredMirror() {
        // [BA.02] [CA.01] [EA.02] [FA.01]: create and copy into R2, delete there what R1 lacks.
        choices.items = {{"rgBA", 2}, {"rgCA", 1}, {"rgEA", 2}, {"rgFA", 1}};
        choices.texts = {{"edDossier1", r1}, {"edDossier2", r2}};
        choices.boxes = {{"cbDblNom", true}, {"cbDblRep", true}, {"cbDblTaille", true}, {"cbDblDate", true}};
        const std::time_t when = localTime(2024, 6, 1, 12);
        for (const char* file : {"a.txt", "keep.doc", "cache/c.txt", "sub/s.txt"})
            tree.file(std::string("r1/") + file, file, when);
        for (const char* file :
             {"a.txt", "keep.doc", "other.doc", "cache/c.txt", "cache/more.txt", "gone.txt", "olddir/x.txt"})
            tree.file(std::string("r2/") + file, file, when);
    }
    void plan() {
        state = {};
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
        walkTree(ctx, kWalkR1, r1, Filter("*.txt;!cache/"), "", true, platform::kAttrAny);
        walkTree(ctx, kWalkR2, r2, Filter("*.*"), "", true, platform::kAttrAny);
        runDirectorySearch(state.r1, state.r2, choices, view, progress, pump, state.actions);
        runFileSearch(state.r1, state.r2, choices, view, progress, pump, state.actions);
    }
};

std::vector<std::string> sourcesOf(const ActList& list, std::int32_t kind) {
    std::vector<std::string> sources;
    for (const act* a = list; a; a = a->next)
        if (a->kind == kind) sources.push_back(a->src);
    std::sort(sources.begin(), sources.end());
    return sources;
}

TEST(ScanFilter, AMirrorDeletesNothingItsSourceDidNotLookAt) {
    FilteredMirror m;
    m.plan();
    EXPECT_EQ(sourcesOf(m.state.actions.actList2, ACT_DEL),
              (std::vector<std::string>{m.r2 + "/gone.txt", m.r2 + "/olddir/x.txt"}));
    EXPECT_EQ(sourcesOf(m.state.actions.actList3, ACT_RMDIR), (std::vector<std::string>{m.r2 + "/olddir"}));
    // Said once for each search: the directory cache, then four files.
    std::vector<std::string> said;
    for (const auto& line : m.view.lines)
        if (line.piece1.find("laissée") != std::string::npos) said.push_back(line.piece1);
    EXPECT_EQ(said, (std::vector<std::string>{setAsideLine(1), setAsideLine(4)}));

    fopa::test::RecordingReport report;
    EXPECT_TRUE(runAll(m.state.actions, platform::systemFileOps(), report, m.pump));
    EXPECT_TRUE(report.bad.empty()) << report.bad.front();
    const fopa::test::Tree expected = {
        {"a.txt", "a.txt"}, {"keep.doc", "keep.doc"},       {"other.doc", "other.doc"},
        {"cache", "<dir>"}, {"cache/c.txt", "cache/c.txt"}, {"cache/more.txt", "cache/more.txt"},
        {"sub", "<dir>"},   {"sub/s.txt", "sub/s.txt"},
    };
    EXPECT_EQ(treeOf(m.r2, kContentsOnly), expected);
}

// The same filter on both sides changes nothing of a mirror: what each side left out, the other did too.
TEST(ScanFilter, TheSameFilterOnBothSidesSetsNothingAside) {
    FilteredMirror m;
    m.state = {};
    WalkContext ctx{m.state, m.pump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, m.r1, "*.txt", "", true, platform::kAttrAny);
    walkTree(ctx, kWalkR2, m.r2, "*.txt", "", true, platform::kAttrAny);
    runFileSearch(m.state.r1, m.state.r2, m.choices, m.view, m.progress, m.pump, m.state.actions);
    EXPECT_EQ(
        sourcesOf(m.state.actions.actList2, ACT_DEL),
        (std::vector<std::string>{m.r2 + "/cache/more.txt", m.r2 + "/gone.txt", m.r2 + "/olddir/x.txt"}));
    for (const auto& line : m.view.lines)
        EXPECT_EQ(line.piece1.find("laissée"), std::string::npos) << line.piece1;
}

TEST(ScanFilter, TheLeftOutPageNamesEachEntryAndCountsByRule) {
    LeftOutList list;
    list.rules = {"!*.tmp", "!build/", "hors de *.txt"};
    list.entries = {{"", "x.tmp", LeftOut::Kind::File, 0},
                    {"/src", "build", LeftOut::Kind::Folder, 1},
                    {"/src", "y.tmp", LeftOut::Kind::File, 0}};
    EXPECT_EQ(leftOutLine(list, list.entries[0]), "/x.tmp  <= !*.tmp");
    EXPECT_EQ(leftOutLine(list, list.entries[1]), "/src/build/  <= !build/");
    EXPECT_EQ(leftOutCountText(list), "Exclus : 3 (!*.tmp : 2, !build/ : 1)");
    EXPECT_EQ(leftOutCountText({}), "Exclus : 0");
}

// The bounds go with the interface under keys of their own; one cleared is cleared again by a load, and a
// profile saved before them has none.
TEST(ScanFilter, BoundsMakeARoundTripThroughAProfile) {
    TempTree tree;
    const std::string store = tree.path("fopa.ini");
    CatalogueControls saved;
    saved.setChecked("cbExportALL", true);
    saved.setText("EditFiltre1", "*.*;!node_modules/;!*.tmp");
    saved.setText("edTailleMin1", "10k");
    saved.setText("edApres2", "30j");
    ASSERT_EQ(profiles::saveProfile(store, "p", saved), "");
    const std::string written = fopa::test::readFile(store);
    EXPECT_NE(written.find("TailleMin1=10k"), std::string::npos);
    EXPECT_NE(written.find("ModifApres2=30j"), std::string::npos);
    EXPECT_EQ(written.find("TailleMax1"), std::string::npos);  // absent: no bound

    CatalogueControls loaded;
    loaded.setText("edTailleMax1", "2M");
    fopa::test::ScriptedQuestions questions;
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, questions), "");
    const ScanSettings r1 = SettingsReader(loaded).scan(Side::R1);
    const ScanSettings r2 = SettingsReader(loaded).scan(Side::R2);
    EXPECT_EQ(r1.filter, "*.*;!node_modules/;!*.tmp");  // as typed
    EXPECT_EQ(r1.bounds.minSize, "10k");
    EXPECT_EQ(r1.bounds.maxSize, "");
    EXPECT_EQ(r2.bounds.after, "30j");

    saved.setText("edTailleMin1", "");
    ASSERT_EQ(profiles::saveProfile(store, "p", saved), "");
    ASSERT_EQ(profiles::loadProfile(store, "p", loaded, questions), "");
    EXPECT_EQ(loaded.text("edTailleMin1"), "");
}

}  // namespace

namespace fopa::test {
namespace {

class FilteredSession : public SessionFixture {};

// A scan reads the filter and the bounds of its side as they stand; a bound that is none names itself and
// leaves the side unscanned, so that no search plans from it.
TEST_F(FilteredSession, AScanTakesItsSidesFilterAndRefusesABoundThatIsNone) {
    tree.file("r1/a.txt", "a");
    tree.file("r1/big.txt", std::string(5000, 'b'));
    tree.file("r1/node_modules/m.txt", "m");
    tree.dir("r2");
    controls.setText("EditFiltre1", "*.txt;!node_modules/");
    controls.setText("edTailleMax1", "1k");
    session.scan(Side::R1);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(countOf(session.state().r1.files), 1);
    EXPECT_EQ(leftOutCountText(session.state().r1.leftOut),
              "Exclus : 2 (!node_modules/ : 1, Taille max : 1k : 1)");

    controls.setText("edTailleMax1", "beaucoup");
    session.scan(Side::R1);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].rfind("message: Borne non comprise (Taille max) : \"beaucoup\"", 0), 0u)
        << questions.asked[0];
    EXPECT_TRUE(session.sideScan(Side::R1).failed());
    EXPECT_EQ(countOf(session.state().r1.files), 0);
}

}  // namespace
}  // namespace fopa::test
