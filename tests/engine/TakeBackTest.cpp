// "Non" means no: entries that ran side by side ahead of a failed one are taken back once the failure is
// answered No, so the trees are those of a run that stopped at the failed entry, one entry after the other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Journal.h"
#include "engine/Undo.h"
#include "tests/engine/UndoSupport.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace fopa;
using fopa::test::RecordingReport;
using fopa::test::SafeRun;
using fopa::test::TempTree;
using fopa::test::TestHome;
using fopa::test::Tree;
using fopa::test::treeOf;
using Names = std::vector<std::string>;

// Trees and a seeded plan of copies (new and over older files), deletions and moves in R2, with one copy
// whose source is missing at `failing`: it fails.
struct Generated {
    TestHome home;
    TempTree tree;
    fopa::test::Plan plan;

    Generated(unsigned seed, int failing) {
        std::mt19937 random(seed);
        for (int i = 0; i < 80; ++i) {
            if (i == failing) {
                add(ACT_COPY, "r1/missing", "r2/never");
                continue;
            }
            const std::string n = std::to_string(i);
            switch (random() % 4) {
                case 0:
                    tree.file("r1/new" + n, "new " + n, 1500000000 + i);
                    add(ACT_COPY, "r1/new" + n, "r2/new" + n);
                    break;
                case 1:
                    tree.file("r1/over" + n, "newer " + n, 1500000000 + i);
                    tree.file("r2/over" + n, "older " + n, 1400000000 + i);
                    add(ACT_COPY, "r1/over" + n, "r2/over" + n);
                    break;
                case 2:
                    tree.file("r2/extra" + n, "extra " + n, 1400000000 + i);
                    add(ACT_DEL, "r2/extra" + n, "");
                    break;
                default:
                    tree.file("r2/moved" + n, "moved " + n, 1400000000 + i);
                    add(ACT_MOVE, "r2/moved" + n, "r2/place" + n);
            }
        }
        tree.dir("r1");
        tree.dir("r2");
    }

    void add(std::int32_t kind, const std::string& src, const std::string& dst) {
        const std::size_t r1 = tree.path("r1").size();
        const std::size_t r2 = tree.path("r2").size();
        const bool fromR1 = src.starts_with("r1/");
        plan.add(2, kind, tree.path(src), dst.empty() ? "" : tree.path(dst), 0, fromR1 ? r1 : r2,
                 dst.empty() ? kNoRoot : r2);
    }

    // The run answers No to the failure; what ran ahead of it is then taken back.
    Tree runAnsweringNo(bool trash, unsigned workers) {
        SafeRun run(platform::systemFileOps(), trash, home.journalDir());
        run.recorded.answers = {Answer::No};
        NoPump pump;
        EXPECT_FALSE(run.runAll(plan.lists, pump, workers));
        run.report.finish();
        EXPECT_EQ(run.recorded.prompts, 1);
        RecordingReport takenBack;
        const UndoResult result = takeBackRanAhead(run.journal.path(), run.report.ranAhead(),
                                                   platform::systemFileOps(), takenBack, pump);
        EXPECT_EQ(takenBack.bad, Names{});
        EXPECT_EQ(static_cast<std::size_t>(result.undone), run.report.ranAhead().size());
        for (const std::string& line : takenBack.ok)
            EXPECT_TRUE(line.starts_with("Opération réussie -> Reprise après Non ")) << line;
        ranAhead = run.report.ranAhead().size();
        return treeOf(tree.root());
    }

    std::size_t ranAhead = 0;
};

TEST(TakeBackTest, AfterNoTheTreesAreThoseOfARunStoppedAtTheFailedEntry) {
    std::size_t takenBack = 0;
    for (const bool trash : {true, false}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "trash " << trash << ", seed " << seed);
            const int failing = static_cast<int>(seed * 7 % 70) + 3;
            Generated reference(seed, failing);
            const Tree stopped = reference.runAnsweringNo(trash, 1);
            EXPECT_EQ(reference.ranAhead, 0u);
            Generated parallel(seed, failing);
            // The same names in another temporary tree: compared by relative path.
            EXPECT_EQ(parallel.runAnsweringNo(trash, 8), stopped);
            takenBack += parallel.ranAhead;
        }
    }
    EXPECT_GT(takenBack, 0u) << "no entry ever ran ahead: the case is not exercised";
}

}  // namespace
