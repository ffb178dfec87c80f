// SIGINT and SIGTERM as a request to stop: the first one only raises a flag that the loops of the work under
// way read between two file operations, so the operation under way ends whole. A second one that comes
// before the first has been handled (SIGINT then SIGTERM counts) ends the program at once, as the signal
// always does.
#pragma once

namespace platform {

void catchStopSignals();
// The signal that asked for a stop and has not been handled yet, or 0.
int stopSignal();
// The stop has been handled: the next signal asks for a stop again.
void clearStopSignal();
// Readable once a stop is asked, for an event loop that waits on descriptors; -1 before catchStopSignals().
int stopSignalDescriptor();
// Reads what the descriptor holds, so that it waits for the next request.
void drainStopSignalDescriptor();

}  // namespace platform
