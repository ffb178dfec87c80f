// Pumps for tests of the loops: one that counts (and can run a hand that changes things while the loop runs),
// one that asks for a stop after a given number of pumps or once a condition holds.
#pragma once

#include <atomic>
#include <functional>
#include <limits>

#include "core/Ports.h"

namespace fopa::test {

struct CountingPump : Pump {
    int count = 0;
    std::function<void(int)> onPump;  // called with the number of pumps so far
    void pump() override {
        ++count;
        if (onPump) onPump(count);
    }
};

// Asks for a stop once it has been pumped `after` times, or as soon as `when` holds, and from then on keeps
// asking; `given` says so to other threads (workers that wait for the stop). arm() sets a new limit, counts
// again from 0 and takes the stop back.
struct StoppingPump : CountingPump {
    int after;
    std::function<bool()> when;
    std::atomic<bool> given{false};
    explicit StoppingPump(int n = std::numeric_limits<int>::max()) : after(n) {}
    void arm(int n) {
        after = n;
        count = 0;
        given = false;
    }
    bool stopRequested() override {
        if (count >= after || (when && when())) given = true;
        return given;
    }
};

}  // namespace fopa::test
