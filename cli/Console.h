// The console front end: the command line run through the engine without a window, for a machine without a
// display. Every question is answered by the unattended rules; progress goes to standard error when it is a
// terminal; a summary ends the run. No toolkit is loaded.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/Session.h"

namespace fopa::cli {

// Exit statuses of the console (the window's runs use 0 and 1 as well).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailures = 1;
inline constexpr int kExitUnusable = 2;
inline constexpr int kExitSignal = 3;

// -h / --help and --version, whatever the front end: the text on `out` and the status, or nothing when the
// command line asks for neither.
std::optional<int> conventions(const std::vector<std::string>& arguments, std::FILE* out);

// The lines the summary prints when a run ends: what each list planned, did and failed, the data copied, the
// time taken and the exit status.
std::vector<std::string> summaryLines(const Session& session, std::chrono::steady_clock::duration elapsed,
                                      int status);

// The progress line of a scan on a terminal `columns` wide. The directory loses its beginning ("…" in its
// place) rather than the line wrapping, which a line redrawn in place cannot undo.
std::string scanProgressLine(Side side, std::int64_t entries, const std::string& directory,
                             std::size_t columns);

// Runs the command line (the arguments without the program's path) and returns the exit status. `out` takes
// the summary, `err` the unattended answers' lines already go to standard error; progress is drawn on `err`
// when `progressOnTerminal` holds.
int runConsole(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
               bool progressOnTerminal);

}  // namespace fopa::cli
