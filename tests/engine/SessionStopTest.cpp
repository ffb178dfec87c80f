// A stop asked through the pump inside a scan, a listing import or export and the removal of empty
// directories: the loop ends at once, leaves nothing half-done, and one line says the user stopped it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/Func.h"
#include "engine/Outcome.h"
#include "engine/Session.h"
#include "platform/Platform.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/SessionPorts.h"
#include "tests/support/TempTree.h"

namespace fopa::test {
namespace {

namespace fs = std::filesystem;

class SessionStop : public SessionFixture {
protected:
    void SetUp() override {
        for (int i = 0; i < 60; ++i)
            tree.file("r1/d" + std::to_string(i) + "/f.txt", "x");
        tree.dir("r2");
        SessionFixture::SetUp();
    }
    int stopLines(StoppedWork work) const {
        const auto& lines = session.results().failures;
        return int(std::count(lines.begin(), lines.end(), stoppedLine(work)));
    }
    int planned() const { return countOf(session.state().actions.actList2); }
};

// Stopped early in the walk, the side holds part of its tree: it is refused for planning, and the next
// search scans it again whole before it plans.
TEST_F(SessionStop, AStoppedScanLeavesItsLineAndItsSideIsScannedAgainBeforeAPlan) {
    pump.arm(5);
    session.scan(Side::R1);
    EXPECT_TRUE(session.sideScan(Side::R1).report.stopped);
    EXPECT_TRUE(session.sideScan(Side::R1).failed());
    EXPECT_LT(countOf(session.state().r1.files), 60);
    EXPECT_EQ(stopLines(StoppedWork::Scan), 1);
    EXPECT_EQ(session.results().failures.size(), 1u);
    EXPECT_EQ(questions.asked, std::vector<std::string>{});  // no message about an incomplete scan besides
    pump.arm(5);
    EXPECT_FALSE(session.searchFiles());  // stopped again while scanning again: still nothing planned
    EXPECT_EQ(planned(), 0);
    pump.arm(std::numeric_limits<int>::max());
    ASSERT_TRUE(session.searchFiles());
    EXPECT_EQ(planned(), 60);
}

// Unattended, a stop inside the first scan ends the run there: one line, the other side not scanned, no
// script, nothing executed.
TEST_F(SessionStop, AStopInsideTheScanOfAnUnattendedRunEndsTheRunWithTheScansLine) {
    session.setUnattended(true);
    session.readCommandLine({"-r1", tree.path("r1"), "-r2", tree.path("r2"), "-c", "-x", "-bat",
                             tree.path("script.sh"), "-logbad", tree.path("bad.log")});
    pump.arm(5);
    ASSERT_TRUE(session.runCommandLine(true).has_value());
    EXPECT_EQ(stopLines(StoppedWork::Scan), 1);
    EXPECT_EQ(session.results().failures.size(), 1u);
    EXPECT_FALSE(session.sideScan(Side::R2).done);
    EXPECT_TRUE(listNames(tree.path("r2")).empty());
    EXPECT_FALSE(fs::exists(tree.path("script.sh")));
    EXPECT_NE(readFile(tree.path("bad.log")).find(stoppedLine(StoppedWork::Scan)), std::string::npos);
}

TEST_F(SessionStop, AStoppedExportLeavesTheOlderListingWholeAndNoTemporary) {
    session.scan(Side::R1);
    ASSERT_FALSE(session.sideScan(Side::R1).failed());
    const std::string listing = tree.path("out/x.fp0");
    tree.dir("out");
    questions.answers = {Answer::No};  // no digests
    controls.setText("edDossier1", tree.path("r1"));
    session.exportListing(Side::R1, listing);  // an older listing, of the same side
    const Tree before = treeOf(tree.path("out"), kEverything);
    ASSERT_EQ(before.size(), 3u);
    // A newer inventory, stopped while its records are built.
    tree.file("r1/late.txt", "l");
    session.scan(Side::R1);
    questions.answers = {Answer::No};
    pump.arm(10);
    session.exportListing(Side::R1, listing);
    EXPECT_EQ(treeOf(tree.path("out"), kEverything), before);
    EXPECT_EQ(stopLines(StoppedWork::ListingExport), 1);
}

TEST_F(SessionStop, AStoppedImportKeepsTheInventoryThatWasThere) {
    session.scan(Side::R1);
    questions.answers = {Answer::No};
    const std::string listing = tree.path("x.fp0");
    session.exportListing(Side::R1, listing);
    tree.file("r2/own.txt", "o");
    session.scan(Side::R2);
    ASSERT_EQ(countOf(session.state().r2.files), 1);
    pump.arm(10);
    session.importListing(Side::R2, listing);
    EXPECT_EQ(countOf(session.state().r2.files), 1);
    EXPECT_EQ(session.state().r2.files->name, "own.txt");
    EXPECT_EQ(controls.text("edDossier2"), tree.path("r2"));
    EXPECT_FALSE(session.sideScan(Side::R2).failed());
    EXPECT_EQ(stopLines(StoppedWork::ListingImport), 1);
    // Not stopped, the same listing is taken whole.
    pump.arm(std::numeric_limits<int>::max());
    session.importListing(Side::R2, listing);
    EXPECT_EQ(countOf(session.state().r2.files), 60);
}

// Each directory is removed whole or stays; the removals that were done are the lines written.
TEST_F(SessionStop, AStoppedRemovalOfEmptyDirectoriesLeavesTheRestAndItsLine) {
    for (int i = 0; i < 40; ++i)
        tree.dir("empty/e" + std::to_string(i) + "/inner");
    questions.texts = {tree.path("empty")};
    pump.arm(20);
    session.removeEmptyDirectories();
    EXPECT_EQ(stopLines(StoppedWork::Removal), 1);
    // The walk stopped among the sub-directories: some inner ones went, the others and every parent stay.
    std::size_t innerLeft = 0;
    for (int i = 0; i < 40; ++i)
        innerLeft += fs::exists(tree.path("empty/e" + std::to_string(i) + "/inner")) ? 1 : 0;
    EXPECT_GT(innerLeft, 0u);
    EXPECT_LT(innerLeft, 40u);
    ASSERT_FALSE(session.results().successes.empty());
    for (const std::string& line : session.results().successes) {
        const std::size_t open = line.find('"');
        ASSERT_NE(open, std::string::npos) << line;
        EXPECT_FALSE(fs::exists(line.substr(open + 1, line.size() - open - 2))) << line;
    }
}

// The copy under way fails as the stop comes: its line is logged without the failure prompt (cbStopRun is
// checked), and the stop line follows it.
TEST_F(SessionStop, TheFailureOfTheOperationUnderWayAtAStopIsLoggedWithoutAQuestion) {
    ASSERT_TRUE(controls.checked("cbStopRun"));
    for (int i = 0; i < 60; ++i)
        tree.dir("r2/d" + std::to_string(i));
    ASSERT_TRUE(session.searchFiles());
    ASSERT_EQ(planned(), 60);
    FaultyFileOps ops;
    ops.fail(FaultyFileOps::Op::StageCopy, 3, EIO);
    session.setFileOps(ops);
    pump.when = [&] { return ops.calls(FaultyFileOps::Op::StageCopy) >= 3; };
    session.executeAll();
    EXPECT_EQ(questions.asked, std::vector<std::string>{});
    const std::vector<std::string>& failures = session.results().failures;
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].rfind(platform::errorText(EIO) + " -> Copie ", 0), 0u) << failures[0];
    EXPECT_EQ(failures[1], stoppedLine(StoppedWork::Execution));
    EXPECT_EQ(session.failureLines(), 1);
    EXPECT_EQ(session.results().successes.size(), 2u);
}

// Pairs of equal files bigger than an opening block: a stop at the first report of the duplicate search
// comes before any digest is whole. The search ends there with its line, and its plan is refused.
TEST_F(SessionStop, AStopDuringTheDigestsEndsTheSearchAndItsPlanIsRefused) {
    for (int i = 0; i < 100; ++i) {
        const std::string text = std::to_string(i) + std::string(20000, 'p');
        tree.file("r1/p" + std::to_string(i), text);
        tree.file("r2/p" + std::to_string(i), text);
    }
    for (const char* box : {"cbDblNom", "cbDblNomDiff", "cbDblRep", "cbDblRepDiff", "cbDblDate"})
        controls.setChecked(box, false);
    controls.setChecked("cbDblTaille", true);
    controls.setChecked("cbDblMD5", true);
    controls.setItemIndex("rgDA", 3);  // delete the copy in R2
    controls.setItemIndex("rgEA", 0);
    session.scan(Side::R1);
    session.scan(Side::R2);
    pump.arm(1);
    ASSERT_TRUE(session.searchFiles());
    EXPECT_EQ(stopLines(StoppedWork::Search), 1);
    EXPECT_EQ(planned(), 0);
    int hashed = 0;
    for (const fic* f = session.state().r2.files; f; f = f->next)
        hashed += f->hashed ? 1 : 0;
    EXPECT_EQ(hashed, 0);
    const Tree before = treeOf(tree.path("r2"), kEverything);
    pump.arm(std::numeric_limits<int>::max());
    session.executeAll();
    EXPECT_EQ(stopLines(StoppedWork::Search), 2);
    EXPECT_EQ(treeOf(tree.path("r2"), kEverything), before);
    // A search that completes plans the pairs.
    ASSERT_TRUE(session.searchFiles());
    EXPECT_EQ(planned(), 100);
}

}  // namespace
}  // namespace fopa::test
