#include "platform/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

volatile sig_atomic_t received = 0;
// The self-pipe: the handler writes a byte, an event loop sees its read end turn readable.
int wakeUp[2] = {-1, -1};

void onStopSignal(int signal) {
    if (received != 0) {
        // Blocked while its handler runs: raised again with the default action, it ends the program as
        // soon as the handler returns.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(signal, &byDefault, nullptr);
        raise(signal);
        return;
    }
    received = signal;
    const int saved = errno;
    const char byte = 1;
    if (wakeUp[1] >= 0) {
        // A full pipe is already readable: the byte is not needed.
        [[maybe_unused]] const ssize_t written = write(wakeUp[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

void catchStopSignals() {
    if (wakeUp[0] < 0 && pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // Each signal waits while the other's handler runs: a SIGTERM right after a SIGINT finds the first
    // stop noted, and is the second.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // SA_RESTART: a read or write under way is finished, not cut.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() {
    return received;
}

void clearStopSignal() {
    received = 0;
}

int stopSignalDescriptor() {
    return wakeUp[0];
}

void drainStopSignalDescriptor() {
    char bytes[64];
    while (wakeUp[0] >= 0 && read(wakeUp[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace platform
