// List 2 side by side: on generated plans full of entries that touch the same files, running the entries
// on several threads leaves the same trees and writes the same lines, in the same order, as running them
// one after the other; and after a failure nothing new starts, the running entries finish, and only then
// is the prompt asked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/Outcome.h"
#include "engine/TabAction.h"
#include "platform/Platform.h"
#include "tests/engine/TabActionSupport.h"

namespace {

using namespace fopa;
using fopa::test::kContentsOnly;
using fopa::test::kEverything;
using fopa::test::patterned;
using fopa::test::Plan;
using fopa::test::RecordingReport;
using fopa::test::StoppingPump;
using fopa::test::TempTree;
using fopa::test::Tree;
using fopa::test::treeOf;

constexpr unsigned kSideBySide = 8;

// Every line in the order written, successes and failures together, with the tree's root taken out.
struct OrderedReport : RecordingReport {
    std::string root;
    std::vector<std::string> lines;
    std::function<void()> onFailure;

    void addSuccess(const std::string& line) override {
        lines.push_back("ok " + relative(line));
        RecordingReport::addSuccess(line);
    }
    bool addFailure(const std::string& line) override {
        lines.push_back("bad " + relative(line));
        if (onFailure) onFailure();
        return RecordingReport::addFailure(line);
    }
    void logFailure(const std::string& line) override {
        lines.push_back("bad " + relative(line));
        RecordingReport::logFailure(line);
    }
    void addStopLine(const std::string& line) override { lines.push_back("stop " + line); }
    std::vector<std::string> relativeCaptions() const {
        std::vector<std::string> out;
        for (const std::string& caption : captions)
            out.push_back(relative(caption));
        return out;
    }
    std::string relative(std::string line) const {
        for (std::size_t at; (at = line.find(root)) != std::string::npos;)
            line.replace(at, root.size(), "<root>");
        return line;
    }
};

// A tree of a few directories on each side, some files read-only, one bigger than a chunk of the copy.
void lay(TempTree& tree) {
    for (int d = 0; d < 4; ++d) {
        for (int f = 0; f < 12; ++f) {
            const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(f);
            tree.file("r1/" + name, patterned(100 + 37 * f + d, static_cast<char>(f)));
            if (f % 3 == 0) tree.file("r2/" + name, "older " + name);
        }
        tree.dir("r2/d" + std::to_string(d));
    }
    chmod(tree.path("r2/d1/f3").c_str(), 0444);
    chmod(tree.path("r1/d2/f5").c_str(), 0444);
    tree.file("r1/d0/big", patterned(std::size_t{3} << 20, 9));
}

// A plan of `count` entries drawn from a seed over few files, so that many touch the same ones.
void draw(const TempTree& tree, unsigned seed, int count, Plan& plan) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::size_t root1 = tree.path("r1").size();
    const std::size_t root2 = tree.path("r2").size();
    for (int i = 0; i < count; ++i) {
        const std::string name = "d" + std::to_string(pick(4)) + "/f" + std::to_string(pick(12));
        const std::string other = "d" + std::to_string(pick(4)) + "/f" + std::to_string(pick(12));
        const bool fromR1 = pick(3) != 0;
        const std::string src = tree.path((fromR1 ? "r1/" : "r2/") + name);
        const std::string dst = tree.path((fromR1 ? "r2/" : "r1/") + (pick(4) == 0 ? other : name));
        const std::size_t srcRoot = fromR1 ? root1 : root2;
        const std::size_t dstRoot = fromR1 ? root2 : root1;
        switch (pick(16)) {
            case 0:
                plan.add(2, ACT_DEL, src, "", 0, srcRoot);
                break;
            case 1:
                plan.add(2, ACT_MOVE, src, dst, 200, srcRoot, dstRoot);
                break;
            case 2:
                plan.add(2, ACT_MOVE2, src, dst, 200, srcRoot, dstRoot);
                break;
            case 3:
                plan.add(2, ACT_COPY, tree.path("r1/d0/big"), dst, std::int64_t{3} << 20, root1, dstRoot);
                break;
            default:
                plan.add(2, ACT_COPY, src, dst, 200, srcRoot, dstRoot);
                break;
        }
    }
}

struct Drawn {
    TempTree tree;
    Plan plan;
    OrderedReport report;
    NoPump pump;

    Drawn(unsigned seed, int count) {
        lay(tree);
        draw(tree, seed, count, plan);
        report.root = tree.root();
        report.stopRun = false;  // every failure logged, none asked
    }
    bool execute(unsigned workers) {
        return runActList2(plan.lists, platform::systemFileOps(), report, pump, workers);
    }
};

TEST(SideBySide, LeavesTheTreesAndLinesOfOneAfterTheOther) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Drawn inTurn(seed, 300);
        Drawn sideBySide(seed, 300);

        EXPECT_TRUE(inTurn.execute(1));
        EXPECT_TRUE(sideBySide.execute(kSideBySide));
        EXPECT_EQ(treeOf(sideBySide.tree.root(), kContentsOnly), treeOf(inTurn.tree.root(), kContentsOnly));
        EXPECT_EQ(sideBySide.report.lines, inTurn.report.lines);
        EXPECT_GT(inTurn.report.bad.size(), 0u);  // the plan does meet failures
        EXPECT_GT(inTurn.report.ok.size(), 0u);
        // One caption per entry in list order, and the bar ends where it would.
        EXPECT_EQ(sideBySide.report.relativeCaptions(), inTurn.report.relativeCaptions());
        ASSERT_FALSE(inTurn.report.positions.empty());
        ASSERT_FALSE(sideBySide.report.positions.empty());
        EXPECT_EQ(sideBySide.report.positions.back().second, inTurn.report.positions.back().second);
    }
}

// Entry 40 of 200 fails and the prompt is answered No: every entry before it is reported before the
// prompt, nothing still runs while it is asked, nothing starts after it, and each entry that ran has its
// line, in list order.
TEST(SideBySide, AfterAFailureNothingStartsAndThePromptWaitsForTheEntriesUnderWay) {
    TempTree tree;
    constexpr int kCount = 200;
    constexpr int kFailing = 40;
    Plan plan;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string src = i == kFailing ? tree.path("r1/missing") : tree.file("r1/" + name, name);
        plan.add(2, ACT_COPY, src, tree.path("r2/" + name), 10, tree.path("r1").size(),
                 tree.path("r2").size());
    }
    tree.dir("r2");
    OrderedReport report;
    report.root = tree.root();
    report.answers = {Answer::No};
    std::size_t linesBeforePrompt = 0;
    Tree atPrompt;
    report.onFailure = [&] {
        linesBeforePrompt = report.lines.size();
        atPrompt = treeOf(tree.path("r2"), kEverything);
    };
    NoPump pump;

    EXPECT_FALSE(runActList2(plan.lists, platform::systemFileOps(), report, pump, kSideBySide));
    EXPECT_EQ(report.prompts, 1);
    EXPECT_EQ(linesBeforePrompt, static_cast<std::size_t>(kFailing) + 1);  // entries 0..39, then the failure
    EXPECT_EQ(treeOf(tree.path("r2"), kEverything), atPrompt);  // nothing ran on after the prompt was asked
    const std::size_t ran = report.lines.size();
    ASSERT_GT(ran, static_cast<std::size_t>(kFailing));
    EXPECT_LT(ran, static_cast<std::size_t>(kCount));  // the rest never started
    for (std::size_t i = 0; i < ran; ++i) {
        const std::string name = "f" + std::to_string(i);
        const bool failing = i == static_cast<std::size_t>(kFailing);
        EXPECT_EQ(report.lines[i].rfind(failing ? "bad " : "ok ", 0), 0u) << report.lines[i];
        if (!failing) {
            EXPECT_NE(report.lines[i].find("<root>/r2/" + name + "\""), std::string::npos) << report.lines[i];
        }
    }
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(fopa::test::exists(tree.path("r2/f" + std::to_string(i))),
                  i != kFailing && static_cast<std::size_t>(i) < ran)
            << i;
}

TEST(SideBySide, AnsweredYesTheRunGoesOnAsOneAfterTheOther) {
    Drawn inTurn(7, 200);
    Drawn sideBySide(7, 200);
    for (Drawn* run : {&inTurn, &sideBySide}) {
        run->report.stopRun = true;
        run->report.answers.assign(200, Answer::Yes);
    }
    EXPECT_TRUE(inTurn.execute(1));
    EXPECT_TRUE(sideBySide.execute(kSideBySide));
    EXPECT_EQ(sideBySide.report.lines, inTurn.report.lines);
    EXPECT_EQ(sideBySide.report.prompts, inTurn.report.prompts);
    EXPECT_EQ(treeOf(sideBySide.tree.root(), kContentsOnly), treeOf(inTurn.tree.root(), kContentsOnly));
}

// Deletions that run side by side on the real operations, but fail with EIO for the files named "bad*";
// `onBad` runs in the failing deletion first, on its worker thread.
class FailingDeletions final : public platform::FileOps {
public:
    std::function<void(const std::string& name)> onBad;

    bool DirectoryExists(const std::string& path) override { return real_.DirectoryExists(path); }
    platform::OsError CreateDir(const platform::Place& path) override { return real_.CreateDir(path); }
    platform::OsError RemoveDir(const platform::Place& path) override { return real_.RemoveDir(path); }
    platform::OsError RemoveFile(const platform::Place& path) override {
        const std::string name = path.path.substr(path.path.rfind('/') + 1);
        if (!name.starts_with("bad")) return real_.RemoveFile(path);
        if (onBad) onBad(name);
        return EIO;
    }
    bool FileIsReadOnly(const platform::Place& path) override { return real_.FileIsReadOnly(path); }
    platform::OsError RenameFile(const platform::Place& source, const platform::Place& target) override {
        return real_.RenameFile(source, target);
    }
    bool ThreadSafe() const override { return true; }
    // As the trash would: deletions may run ahead of one under way, since a No could take them back. Without
    // it they wait their turn (see the test below).
    bool KeepsWhatItDestroys() const override { return keeps; }
    bool keeps = true;

private:
    platform::FileOps& real_ = platform::systemFileOps();
};

// Waits (a few seconds at most, so a fault here cannot hang the suite) until `ready` holds.
void waitFor(const std::atomic<bool>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ready && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// 200 deletions, "bad40" and "bad41" among them; the failure lines are those of the EIO of each.
struct TwoFailures {
    TempTree tree;
    Plan plan;
    OrderedReport report;
    FailingDeletions ops;

    TwoFailures() {
        for (int i = 0; i < 200; ++i) {
            const std::string name = (i == 40 || i == 41 ? "bad" : "f") + std::to_string(i);
            plan.add(2, ACT_DEL, tree.file("r/" + name, name), "", 0, tree.path("r").size());
        }
        report.root = tree.root();
    }
    std::vector<std::string> failureLines() const {
        std::vector<std::string> out;
        for (const std::string& line : report.lines)
            if (line.starts_with("bad ")) out.push_back(line);
        return out;
    }
    static std::string failureOf(const char* name) {
        return "bad " + platform::errorText(EIO) + " -> Suppression \"<root>/r/" + name + "\"";
    }
};

// Two failing entries under way together, the first answered No: the second is logged, and not asked about.
TEST(SideBySide, AfterANoTheFailuresOfTheEntriesUnderWayAreLoggedWithoutAsking) {
    TwoFailures run;
    std::atomic<bool> secondBegun{false};
    run.ops.onBad = [&](const std::string& name) {
        if (name == "bad41") secondBegun = true;
        if (name == "bad40") waitFor(secondBegun);  // bad41 runs before bad40 has failed
    };
    run.report.answers = {Answer::No};
    NoPump pump;

    EXPECT_FALSE(runActList2(run.plan.lists, run.ops, run.report, pump, kSideBySide));
    EXPECT_EQ(run.report.prompts, 1);
    EXPECT_EQ(run.failureLines(),
              (std::vector<std::string>{TwoFailures::failureOf("bad40"), TwoFailures::failureOf("bad41")}));
    EXPECT_LT(run.report.lines.size(), 200u);  // nothing started after the No
}

// Without the trash a deletion cannot be taken back: while a failure may be answered No, none starts
// before the one ahead of it has ended, so after the No nothing past the failed entry was deleted.
TEST(SideBySide, WithoutTheTrashNoDeletionRunsAheadOfAFailure) {
    TwoFailures run;
    run.ops.keeps = false;
    std::atomic<bool> secondBegun{false};
    run.ops.onBad = [&](const std::string& name) {
        if (name == "bad41") secondBegun = true;
    };
    run.report.answers = {Answer::No};
    NoPump pump;
    EXPECT_FALSE(runActList2(run.plan.lists, run.ops, run.report, pump, kSideBySide));
    EXPECT_FALSE(secondBegun);
    EXPECT_EQ(run.failureLines(), std::vector<std::string>{TwoFailures::failureOf("bad40")});
    for (int i = 42; i < 200; ++i)
        EXPECT_TRUE(fopa::test::exists(run.tree.path("r/f" + std::to_string(i)))) << i;
}

// A stop asked while a failing entry is under way: the run ends with its failure line, unasked, then the stop
// line.
TEST(SideBySide, AStopAskedWhileAFailingEntryRunsLogsItsFailureWithoutAsking) {
    TwoFailures run;
    std::atomic<bool> failing{false};
    run.ops.onBad = [&](const std::string&) { failing = true; };
    StoppingPump pump;
    pump.when = [&] { return failing.load(); };

    EXPECT_FALSE(runActList2(run.plan.lists, run.ops, run.report, pump, kSideBySide));
    EXPECT_EQ(run.report.prompts, 0);
    ASSERT_FALSE(run.report.lines.empty());
    EXPECT_EQ(run.report.lines.back(), "stop " + stoppedLine(StoppedWork::Execution));
    // bad41 may have been under way too; whatever ran has its line.
    const std::vector<std::string> failures = run.failureLines();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), TwoFailures::failureOf("bad40"));
    if (failures.size() > 1) {
        EXPECT_EQ(failures[1], TwoFailures::failureOf("bad41"));
    }
    EXPECT_LT(run.report.lines.size(), 200u);
}

}  // namespace
