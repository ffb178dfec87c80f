/*
 * Rations event-loop passes by a steady clock and answers stop requests from a flag or a platform
 * signal.
 */
#include "app/WindowPump.h"

#include <QCoreApplication>
#include <utility>

#include "platform/StopSignals.h"

WindowPump::WindowPump(Clock::duration interval) : interval_(interval), due_(Clock::now() + interval) {}

void WindowPump::pump() {
    if (Clock::now() < due_) return;
    QCoreApplication::processEvents();
    // Measured after the pass: time spent handling events is not work.
    due_ = Clock::now() + interval_;
}

bool WindowPump::stopRequested() {
    if (platform::stopSignal() == 0) return stop_;
    // Remembered so that spendStopSignal clears just a signal that some caller was told about.
    sawSignal_ = true;
    return true;
}

bool WindowPump::spendStopSignal() {
    if (!std::exchange(sawSignal_, false)) return false;
    platform::clearStopSignal();
    return true;
}
