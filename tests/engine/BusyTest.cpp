// The rule of the busy state: which operations conflict, which can be stopped, and what nested operations
// leave running.
#include "engine/Busy.h"

#include <gtest/gtest.h>

#include "tests/support/StoppableWork.h"

namespace fopa::test {
namespace {

TEST(BusyConflicts, OperationsConflictWhenOneWritesWhatTheOtherUses) {
    const struct {
        Work a, b;
        bool conflict;
    } cases[] = {
        {Work::ScanR1, Work::ScanR1, true},
        {Work::ScanR1, Work::ScanR2, false},
        {Work::ScanR1, Work::ImportListingR1, true},
        {Work::ScanR1, Work::ImportListingR2, false},
        {Work::ScanR1, Work::ExportListingR1, true},
        {Work::ScanR2, Work::ExportListingR1, false},
        {Work::ScanR2, Work::LoadProfile, true},
        {Work::ScanR1, Work::PowerUp, true},
        {Work::ScanR1, Work::Search, true},
        {Work::ScanR1, Work::Execute, true},
        {Work::ImportListingR2, Work::Execute, true},
        {Work::LoadProfile, Work::Execute, true},
        {Work::ExportListingR1, Work::Execute, false},
        {Work::Execute, Work::Execute, true},
        {Work::Search, Work::Execute, true},
        {Work::Search, Work::LoadProfile, true},
        {Work::Execute, Work::ExportScripts, false},
        {Work::Execute, Work::RemoveEmptyDirs, true},
        {Work::ExportScripts, Work::ExportScripts, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(conflicts(c.a, c.b), c.conflict) << int(c.a) << " " << int(c.b);
        EXPECT_EQ(conflicts(c.b, c.a), c.conflict) << int(c.b) << " " << int(c.a);
    }
}

// The table of the operations that can be stopped, and the outermost one of those running is the one named.
TEST(BusyRunning, NestedOperationsNameTheOutermostOneThatCanBeStopped) {
    const auto& cases = kStoppableCases;
    for (const auto& c : cases)
        EXPECT_EQ(canStop(c.work), c.stoppable) << int(c.work);

    RunningWork running;
    running.begin(Work::LoadProfile);
    EXPECT_FALSE(running.stoppable());
    EXPECT_EQ(running.stoppableWork(), std::nullopt);
    running.begin(Work::PowerUp);
    running.begin(Work::ScanR1);
    EXPECT_EQ(running.stoppableWork(), Work::PowerUp);
    EXPECT_FALSE(running.mayStart(Work::ScanR1));
    running.end(Work::PowerUp);
    EXPECT_EQ(running.stoppableWork(), Work::ScanR1);
    running.end(Work::ScanR1);
    EXPECT_FALSE(running.stoppable());
    EXPECT_FALSE(running.idle());
    running.end(Work::LoadProfile);
    EXPECT_TRUE(running.idle());
    EXPECT_TRUE(running.mayStart(Work::ScanR1));
}

// The same operation started twice (a scan inside a run that scans) ends once per begin; ending one that is
// not running changes nothing.
TEST(BusyRunning, EachEndClosesOneBegin) {
    RunningWork running;
    running.begin(Work::ScanR1);
    running.begin(Work::ScanR1);
    running.end(Work::Search);
    running.end(Work::ScanR1);
    EXPECT_TRUE(running.running(Work::ScanR1));
    running.end(Work::ScanR1);
    EXPECT_FALSE(running.running(Work::ScanR1));
    EXPECT_TRUE(running.idle());
}

}  // namespace
}  // namespace fopa::test
