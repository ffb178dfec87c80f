// A stop asked during the copy of a big file drops that copy at the next chunk: the target keeps what it
// held, no temporary is left, and the run ends with the copy's line and the stop line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "engine/Outcome.h"
#include "engine/TabAction.h"
#include "platform/Platform.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/support/Pumps.h"

namespace {

using namespace fopa;
using fopa::test::listNames;
using fopa::test::Plan;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::StoppingPump;
using fopa::test::TempTree;

TEST(StopDuringACopy, ABigCopyIsDroppedAtTheNextChunk) {
    constexpr off_t kSize = off_t{64} << 20;  // dozens of chunks
    for (const bool overExisting : {false, true}) {
        SCOPED_TRACE(overExisting);
        TempTree tree;
        // Written out, not sparse: a copy skips holes at once.
        const std::string source = tree.file("r1/big", std::string(static_cast<std::size_t>(kSize), 'x'));
        tree.dir("r2");
        if (overExisting) tree.file("r2/big", "the old version");
        Plan plan;
        plan.add(2, ACT_COPY, source, tree.path("r2/big"), kSize, tree.path("r1").size(),
                 tree.path("r2").size());
        RecordingReport report;
        StoppingPump pump(3);  // a few chunks in
        EXPECT_FALSE(runActList2(plan.lists, platform::systemFileOps(), report, pump));
        ASSERT_EQ(report.bad.size(), 2u);
        EXPECT_EQ(report.bad[0], platform::errorText(ECANCELED) + " -> Copie \"" + source + "\" \"" +
                                     tree.path("r2/big") + "\"");
        EXPECT_EQ(report.bad[1], stoppedLine(StoppedWork::Execution));
        EXPECT_NE(std::find(report.captions.begin(), report.captions.end(), kStoppingCaption),
                  report.captions.end());
        EXPECT_EQ(listNames(tree.path("r2")),
                  overExisting ? std::vector<std::string>{"big"} : std::vector<std::string>{});
        if (overExisting) {
            EXPECT_EQ(readFile(tree.path("r2/big")), "the old version");
        }
        // The bar stopped well short of the whole file.
        ASSERT_FALSE(report.positions.empty());
        EXPECT_LT(report.positions.back().second, kSize / 1024 / 2);
    }
}

}  // namespace
