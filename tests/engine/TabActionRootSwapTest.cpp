// A root itself swapped for a link to a decoy between the scan and the execution, or during the run: the
// execution acts in the directory the scan walked or not at all, and the decoy is never read, written or
// deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/Func.h"
#include "engine/TabAction.h"
#include "tests/engine/TabActionSupport.h"

namespace {

using namespace fopa;
using fopa::test::kEverything;
using fopa::test::Plan;
using fopa::test::RecordingReport;
using fopa::test::TempTree;
using fopa::test::Tree;
using fopa::test::treeOf;

// R1 holds top and sub/f; R2 holds what a mirror deletes (old, sub/old, sub/gone/); te is a target directory.
// The decoy holds the same names, so that a followed link would find something to act on.
struct Trees {
    TempTree tree;
    std::string r1 = tree.dir("r1");
    std::string r2 = tree.dir("r2");
    std::string te = tree.dir("te");
    std::string decoy = tree.dir("decoy");

    Trees() {
        for (const char* side : {"r1/", "decoy/"}) {
            tree.file(std::string(side) + "top", "top of R1");
            tree.file(std::string(side) + "sub/f", "f of R1");
        }
        for (const char* side : {"r2/", "decoy/"}) {
            tree.file(std::string(side) + "old", "old of R2");
            tree.file(std::string(side) + "sub/old", "sub/old of R2");
            tree.dir(std::string(side) + "sub/gone");
        }
        tree.file("te/old", "old of te");
    }

    std::string path(const std::string& relative) const { return tree.path(relative); }

    // Both sides scanned, as a search does before it plans.
    void scan(const std::string& side1, const std::string& side2) {
        ProgramState state;
        NoPump pump;
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
        walkTree(ctx, kWalkR1, side1, "*.*", "", true, platform::kAttrAny);
        walkTree(ctx, kWalkR2, side2, "*.*", "", true, platform::kAttrAny);
    }

    // The root `relative` is renamed away and a link of its name leads to the decoy.
    void swap(const std::string& relative) {
        ASSERT_EQ(std::rename(path(relative).c_str(), path(relative + "-away").c_str()), 0);
        ASSERT_EQ(symlink(path("decoy").c_str(), path(relative).c_str()), 0);
    }
};

// A mirror of R1 into R2, plus a copy to and a deletion in te; `r2` is R2's text as the user gave it.
void planMirror(const Trees& t, const std::string& r2, Plan& plan) {
    const std::size_t r1Root = t.r1.size(), r2Root = r2.size(), teRoot = t.te.size();
    plan.add(1, ACT_MKDIR, r2 + "/new", "", 0, r2Root);
    plan.add(2, ACT_COPY, t.r1 + "/top", r2 + "/top", 9, r1Root, r2Root);
    plan.add(2, ACT_COPY, t.r1 + "/sub/f", r2 + "/sub/f", 7, r1Root, r2Root);
    plan.add(2, ACT_DEL, r2 + "/old", "", 0, r2Root);
    plan.add(2, ACT_DEL, r2 + "/sub/old", "", 0, r2Root);
    plan.add(2, ACT_COPY, t.r1 + "/top", t.te + "/top", 9, r1Root, teRoot);
    plan.add(2, ACT_DEL, t.te + "/old", "", 0, teRoot);
    plan.add(3, ACT_RMDIR, r2 + "/sub/gone", "", 0, r2Root);
}

std::string failure(const std::string& root, const std::string& word, const std::string& src,
                    const std::string& dst = "") {
    std::string line =
        platform::errorText(platform::kErrRootChanged) + " \"" + root + "\" -> " + word + " \"" + src + "\"";
    if (!dst.empty()) line += " \"" + dst + "\"";
    return line;
}

// Swapped after the scan: every action under the swapped root fails naming it; the others are done.
TEST(RootSwap, ARootSwappedAfterTheScanIsNeverFollowed) {
    struct Case {
        const char* swapped;
        std::function<std::vector<std::string>(const Trees&)> failures;
        std::size_t successes;
    };
    const std::vector<Case> cases = {
        {"r2",
         [](const Trees& t) {
             return std::vector<std::string>{
                 failure(t.r2, "Création", t.r2 + "/new"),
                 failure(t.r2, "Copie", t.r1 + "/top", t.r2 + "/top"),
                 failure(t.r2, "Copie", t.r1 + "/sub/f", t.r2 + "/sub/f"),
                 failure(t.r2, "Suppression", t.r2 + "/old"),
                 failure(t.r2, "Suppression", t.r2 + "/sub/old"),
                 failure(t.r2, "Suppression", t.r2 + "/sub/gone"),
             };
         },
         2},
        {"r1",
         [](const Trees& t) {
             return std::vector<std::string>{
                 failure(t.r1, "Copie", t.r1 + "/top", t.r2 + "/top"),
                 failure(t.r1, "Copie", t.r1 + "/sub/f", t.r2 + "/sub/f"),
                 failure(t.r1, "Copie", t.r1 + "/top", t.te + "/top"),
             };
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swapped);
        Trees t;
        t.scan(t.r1, t.r2);
        Plan plan;
        planMirror(t, t.r2, plan);
        t.swap(c.swapped);
        const Tree decoy = treeOf(t.decoy, kEverything);
        RecordingReport report;
        report.stopRun = false;
        NoPump pump;

        EXPECT_TRUE(runAll(plan.lists, platform::systemFileOps(), report, pump));
        EXPECT_EQ(report.bad, c.failures(t));
        EXPECT_EQ(report.ok.size(), c.successes);
        EXPECT_EQ(treeOf(t.decoy, kEverything), decoy);
    }
}

// Swapped while the run goes on: the run keeps the directories it opened first, a scanned root as a target
// directory, and finishes in them; the decoy is untouched.
TEST(RootSwap, ARootSwappedDuringTheRunIsNotFollowed) {
    struct SwappingReport : RecordingReport {
        std::function<void()> onSecondSuccess;
        void addSuccess(const std::string& line) override {
            RecordingReport::addSuccess(line);
            if (ok.size() == 2) onSecondSuccess();
        }
    };
    for (const char* swapped : {"r2", "te"}) {
        SCOPED_TRACE(swapped);
        Trees t;
        t.scan(t.r1, t.r2);
        Plan plan;
        plan.add(1, ACT_MKDIR, t.te + "/new", "", 0, t.te.size());
        plan.add(1, ACT_MKDIR, t.r2 + "/new", "", 0, t.r2.size());
        planMirror(t, t.r2, plan);
        const Tree decoy = treeOf(t.decoy, kEverything);
        SwappingReport report;
        report.onSecondSuccess = [&] { t.swap(swapped); };
        NoPump pump;

        EXPECT_TRUE(runAll(plan.lists, platform::systemFileOps(), report, pump));
        // Once both roots were opened, the swap: only the mirror's own creation of r2/new fails (it exists).
        EXPECT_EQ(report.bad.size(), 1u);
        EXPECT_EQ(treeOf(t.decoy, kEverything), decoy);
        const std::string r2 = std::string(swapped) == "r2" ? "r2-away" : "r2";
        const std::string te = std::string(swapped) == "te" ? "te-away" : "te";
        EXPECT_EQ(fopa::test::readFile(t.path(r2 + "/sub/f")), "f of R1");
        EXPECT_FALSE(fopa::test::exists(t.path(r2 + "/old")));
        EXPECT_FALSE(fopa::test::exists(t.path(r2 + "/sub/gone")));
        EXPECT_EQ(fopa::test::readFile(t.path(te + "/top")), "top of R1");
        EXPECT_FALSE(fopa::test::exists(t.path(te + "/old")));
        EXPECT_TRUE(fopa::test::exists(t.path(te + "/new")));
    }
}

// The root is the user's choice: scanned through a link, it is worked in through that link.
TEST(RootSwap, ARootScannedThroughALinkStillWorks) {
    Trees t;
    const std::string alias = t.path("alias-of-r2");
    ASSERT_EQ(symlink(t.r2.c_str(), alias.c_str()), 0);
    t.scan(t.r1, alias + "/");
    Plan plan;
    planMirror(t, alias, plan);
    RecordingReport report;
    NoPump pump;

    EXPECT_TRUE(runAll(plan.lists, platform::systemFileOps(), report, pump));
    EXPECT_EQ(report.bad, std::vector<std::string>{});
    EXPECT_EQ(fopa::test::readFile(t.path("r2/top")), "top of R1");
    EXPECT_FALSE(fopa::test::exists(t.path("r2/sub/old")));
    EXPECT_TRUE(fopa::test::exists(t.path("r2/new")));
}

}  // namespace
