// Pumps for tests of the loops: one that counts (and can run a hand that changes things while the loop runs),
// one that asks for a stop after a given number of pumps.
#pragma once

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

// Asks for a stop once it has been pumped `after` times, or as soon as `when` holds; arm() sets a new limit
// and counts again from 0.
struct StoppingPump : CountingPump {
    int after;
    std::function<bool()> when;
    explicit StoppingPump(int n = std::numeric_limits<int>::max()) : after(n) {}
    void arm(int n) {
        after = n;
        count = 0;
    }
    bool stopRequested() override { return count >= after || (when && when()); }
};

}  // namespace fopa::test
