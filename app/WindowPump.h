// The window's pump: long loops call it once per item, and it lets Qt handle pending events only when about
// 10 ms of work have passed since the last time, so a million items cost a few hundred event-loop passes.
#pragma once

#include <chrono>

#include "core/Ports.h"

class WindowPump final : public fopa::Pump {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(10);

    explicit WindowPump(Clock::duration interval = kInterval);
    void pump() override;

private:
    Clock::duration interval_;
    Clock::time_point due_;  // the next pass may run from here on
};
