// A move by copying killed at any of its steps: the process dies there (no clean-up runs), and what it
// leaves must still hold one whole copy of the file under a real name, and no half-written file under one.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/TabAction.h"
#include "platform/Platform.h"
#include "platform/posix/CopyFile.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/support/FaultyFileOps.h"

namespace {

using namespace fopa;
using fopa::test::FaultyFileOps;
using fopa::test::listNames;
using fopa::test::patterned;
using fopa::test::Plan;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::TempTree;
using Op = FaultyFileOps::Op;

const std::string kContent = patterned(std::size_t{3} << 20, 5);

struct Move {
    const char* name;
    std::int32_t kind;
    bool targetExists;   // an ACT_MOVE2 replaces an existing target; an ACT_MOVE never does
    bool acrossDevices;  // the rename meets another device and the move is done by copying
};

constexpr Move kMoves[] = {
    {"move2 into a free name", ACT_MOVE2, false, false},
    {"move2 over an old target", ACT_MOVE2, true, false},
    {"move across devices", ACT_MOVE, false, true},
};

struct CrashPoint {
    Op op;
    bool after;
};

constexpr CrashPoint kCrashPoints[] = {
    {Op::CheckDeletable, false},    {Op::StageCopy, false},  {Op::StageCopy, true},
    {Op::FlushStaged, true},        {Op::PlaceStaged, true}, {Op::DeleteCopiedSource, false},
    {Op::DeleteCopiedSource, true},
};

// Runs the move in a child that the seam kills at the crash point; the child's exit status.
int crashedRun(const Move& move, const CrashPoint& point, const std::string& src, const std::string& dst,
               std::size_t root) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        FaultyFileOps ops;
        if (move.acrossDevices) ops.fail(Op::RenameFile, 1, EXDEV);
        ops.crashAt(point.op, 1, point.after);
        Plan plan;
        plan.add(2, move.kind, src, dst, 0, root, root);
        RecordingReport report;
        NoPump pump;
        runAll(plan.lists, ops, report, pump);
        std::_Exit(0);  // the crash point was never reached
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void crashTable() {
    for (const Move& move : kMoves) {
        for (const CrashPoint& point : kCrashPoints) {
            SCOPED_TRACE(std::string(move.name) + ", crash " + (point.after ? "after" : "before") + " step " +
                         std::to_string(static_cast<int>(point.op)));
            TempTree tree;
            const std::string src = tree.file("src/f", kContent);
            const std::string dst = tree.path("dst/f");
            if (move.targetExists) {
                tree.file("dst/f", "old target");
            } else {
                tree.dir("dst");
            }

            ASSERT_EQ(crashedRun(move, point, src, dst, tree.root().size()), FaultyFileOps::kCrashed);
            const bool atSource = fopa::test::exists(src);
            const bool atTarget = fopa::test::exists(dst);
            EXPECT_TRUE((atSource && readFile(src) == kContent) || (atTarget && readFile(dst) == kContent));
            if (atSource) {
                EXPECT_EQ(readFile(src), kContent);
            }
            if (atTarget) {
                const std::string content = readFile(dst);
                EXPECT_TRUE(content == kContent || (move.targetExists && content == "old target"));
            }
            // A copy that never had a name needs no clean-up; a hidden one would be passed over by scans.
            for (const std::string& name : listNames(tree.path("dst")))
                EXPECT_TRUE(name == "f" || platform::isOurTemporaryName(name)) << name;
        }
    }
}

TEST(Crashes, AtEveryStepOfAMoveOneWholeCopyHasARealName) {
    crashTable();
}

// Where the file system has no unnamed files, the copy waits under a hidden name that scans pass over.
TEST(Crashes, WithHiddenTemporariesToo) {
    platform::posix::useNamedTemporariesOnly(true);
    crashTable();
    platform::posix::useNamedTemporariesOnly(false);
}

}  // namespace
