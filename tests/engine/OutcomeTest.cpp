// How a run's end is told: the caption, the exit status, the progress line, and a stop by a signal.
#include "engine/Outcome.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "platform/StopSignals.h"
#include "tests/engine/TabActionSupport.h"

namespace {

using namespace fopa;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(OutcomeTest, TheEndCaptionSaysFiniOnlyWhenNothingFailedAndNothingStopped) {
    const struct {
        RunEnd end;
        const char* caption;
        int status;
    } cases[] = {
        {{0, false}, "Fini :o)", 0},
        {{1, false}, "Terminé : 1 action en échec", 1},
        {{12, false}, "Terminé : 12 actions en échec", 1},
        {{0, true}, "Arrêté par l'utilisateur", 0},
        {{2, true}, "Arrêté par l'utilisateur - 2 actions en échec", 1},
    };
    // With the second argument true the status is 3, whatever the failures or the stop. With
    // false, only failures make it 1: a stop by the user alone still gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(endCaption(c.end), c.caption);
        EXPECT_EQ(exitStatus(c.end, false), c.status);
        EXPECT_EQ(exitStatus(c.end, true), 3);
    }
}

TEST(OutcomeTest, TheProgressLineGivesActionsBytesRateAndTimeLeft) {
    // The figures are actions done and planned, bytes done and planned, and time spent. In the
    // third case 5 Mo in 2 s give 2,5 Mo/s, so the 15 Mo left take 6 s. In the fifth, 7999 s are
    // left, shown as 2 h 13 min without the seconds. After 100 ms no rate is shown yet, and with
    // nothing left to copy the time left is dropped.
    const struct {
        ExecFigures figures;
        const char* text;
    } cases[] = {
        {{0, 40, 0, 0, {}}, "Actions : 0 / 40 - Données : 0 o / 0 o"},
        {{3, 40, 1536, 10 * 1048576, milliseconds(100)}, "Actions : 3 / 40 - Données : 1,5 Ko / 10,0 Mo"},
        {{12, 40, 5 * 1048576, 20 * 1048576, seconds(2)},
         "Actions : 12 / 40 - Données : 5,0 Mo / 20,0 Mo - 2,5 Mo/s - Temps restant : 6 s"},
        {{1, 2, 1048576, 200LL * 1048576, seconds(1)},
         "Actions : 1 / 2 - Données : 1,0 Mo / 200,0 Mo - 1,0 Mo/s - Temps restant : 3 min 19 s"},
        {{1, 2, 1048576, 8000LL * 1048576, seconds(1)},
         "Actions : 1 / 2 - Données : 1,0 Mo / 7,8 Go - 1,0 Mo/s - Temps restant : 2 h 13 min"},
        {{40, 40, 3LL << 40, 3LL << 40, seconds(3)},
         "Actions : 40 / 40 - Données : 3,0 To / 3,0 To - 1,0 To/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressText(c.figures), c.text);
}

TEST(OutcomeTest, TheCountingReportCountsFailuresAndPassesEverythingOn) {
    test::RecordingReport inner;
    CountingReport report(inner);
    report.setCurrentAction("c");
    report.addSuccess("ok");
    EXPECT_TRUE(report.addFailure("bad 1"));
    inner.answers = {Answer::Yes, Answer::No};
    EXPECT_FALSE(report.addFailure("bad 2"));
    report.logFailure("bad 3");  // logged and counted, not asked about
    EXPECT_EQ(inner.prompts, 2);
    EXPECT_EQ(report.failures(), 3);
    EXPECT_EQ(inner.bad, (std::vector<std::string>{"bad 1", "bad 2", "bad 3"}));
    EXPECT_EQ(inner.ok, std::vector<std::string>{"ok"});
}

TEST(OutcomeTest, ASignalRaisesTheStopFlagInsteadOfEndingTheProgram) {
    platform::catchStopSignals();
    // The flag belongs to the whole process, so it is cleared first: a signal caught earlier would
    // make the first expectation fail.
    platform::clearStopSignal();
    SignalPump pump;
    EXPECT_FALSE(pump.stopRequested());
    // raise returns only once the handler has run, so the flag can be read on the next line
    // without waiting.
    raise(SIGTERM);
    EXPECT_TRUE(pump.stopRequested());
    EXPECT_EQ(platform::stopSignal(), SIGTERM);
    platform::clearStopSignal();
    // Signal dispositions outlive the test, so the defaults are put back for the tests that run
    // after it in the same process.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

}  // namespace
