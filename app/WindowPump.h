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
    // True once "Arrêter" or Escape was pressed during the operation under way, or a stop signal came.
    bool stopRequested() override;
    void requestStop() { stop_ = true; }
    // A new operation starts: an earlier stop does not reach it.
    void clearStop() { stop_ = false; }
    // The work has ended: a stop signal one of its loops saw is spent with the work it stopped (true), and
    // the next signal asks for a stop again. A signal no loop saw stays (false).
    bool spendStopSignal();

private:
    bool stop_ = false;
    bool sawSignal_ = false;
    Clock::duration interval_;
    Clock::time_point due_;  // the next pass may run from here on
};
