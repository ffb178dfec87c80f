// SIGINT and SIGTERM as a request to stop a run nobody watches: the first one only raises a flag that the
// run's loops read between two file operations, so the operation under way ends whole; a second one ends
// the program as the signal always does.
#pragma once

namespace platform {

void catchStopSignals();
// The signal that asked for a stop since the signals were caught, or 0.
int stopSignal();
// Forgets a stop already handled (tests).
void clearStopSignal();

}  // namespace platform
