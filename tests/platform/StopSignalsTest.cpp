// SIGINT and SIGTERM once caught: the first asks for a stop and wakes an event loop; a second one before the
// first is handled ends the program, whichever of the two it is; one after is a first one again. Each case
// runs in a child of its own, so this process keeps its usual signals.
#include "platform/StopSignals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cstdlib>
#include <vector>

namespace {

struct SignalsCase {
    const char* name;
    std::vector<int> signals;  // raised in turn
    bool handledBetween;       // the stop is handled after each one
    int endingSignal;          // the signal that ends the program, 0 when it goes on
    friend void PrintTo(const SignalsCase& c, std::ostream* out) { *out << c.name; }
};

class StopSignals : public testing::TestWithParam<SignalsCase> {};

// The child exits 0 when it went on with the last signal as its stop request.
TEST_P(StopSignals, ASecondSignalBeforeTheFirstIsHandledEndsTheProgram) {
    const SignalsCase& c = GetParam();
    const auto raiseAll = [&c] {
        platform::catchStopSignals();
        for (std::size_t i = 0; i < c.signals.size(); ++i) {
            raise(c.signals[i]);
            if (c.handledBetween && i + 1 < c.signals.size()) platform::clearStopSignal();
        }
        std::_Exit(platform::stopSignal() == c.signals.back() ? 0 : 1);
    };
    if (c.endingSignal)
        EXPECT_EXIT(raiseAll(), testing::KilledBySignal(c.endingSignal), "");
    else
        EXPECT_EXIT(raiseAll(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignals,
    testing::Values(SignalsCase{"oneInterrupt", {SIGINT}, false, 0},
                    SignalsCase{"interruptThenTerminate", {SIGINT, SIGTERM}, false, SIGTERM},
                    SignalsCase{"terminateThenInterrupt", {SIGTERM, SIGINT}, false, SIGINT},
                    SignalsCase{"terminateTwice", {SIGTERM, SIGTERM}, false, SIGTERM},
                    SignalsCase{"eachOneHandled", {SIGINT, SIGTERM, SIGINT}, true, 0}),
    [](const testing::TestParamInfo<SignalsCase>& testCase) { return std::string(testCase.param.name); });

bool readable(int descriptor) {
    pollfd watched{descriptor, POLLIN, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

TEST(StopSignalDescriptor, IsReadableFromTheStopRequestUntilDrained) {
    EXPECT_EXIT(
        {
            platform::catchStopSignals();
            const int descriptor = platform::stopSignalDescriptor();
            const bool quietBefore = descriptor >= 0 && !readable(descriptor);
            raise(SIGTERM);
            const bool woken = readable(descriptor);
            platform::drainStopSignalDescriptor();
            std::_Exit(quietBefore && woken && !readable(descriptor) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
