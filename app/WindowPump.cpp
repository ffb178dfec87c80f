#include "app/WindowPump.h"

#include <QCoreApplication>

#include "platform/StopSignals.h"

WindowPump::WindowPump(Clock::duration interval) : interval_(interval), due_(Clock::now() + interval) {}

void WindowPump::pump() {
    if (Clock::now() < due_) return;
    QCoreApplication::processEvents();
    // Measured after the pass: time spent handling events is not work.
    due_ = Clock::now() + interval_;
}

bool WindowPump::stopRequested() {
    return stop_ || platform::stopSignal() != 0;
}
