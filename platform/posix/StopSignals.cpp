#include "platform/StopSignals.h"

#include <signal.h>

namespace platform {

namespace {

volatile sig_atomic_t received = 0;

void onStopSignal(int signal) {
    received = signal;
}

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a read or write under way is finished, not cut; SA_RESETHAND: a second signal is final.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() {
    return received;
}

void clearStopSignal() {
    received = 0;
}

}  // namespace platform
