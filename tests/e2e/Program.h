// The built program run as a user would run it: a child process with an environment of its own, its output
// and errors captured, and a hang killed after a minute so that it fails a test instead of blocking the
// suite.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fopa::test {

struct Ran {
    int status;  // the exit status; -1 killed after the time-out, -2 could not start, -3 ended by a signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// This process's environment without a display (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM) nor the dynamic
// loader's log settings, then `settings` ("NAME=value"), each in place of a variable of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings = {});

// A program without a "/" in its name is looked for in PATH.
// The program started and left running, its output and errors this process's own: for a test that signals it.
pid_t startProgram(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> environment);

// The program run to its end, or killed at the time-out.
Ran runProgram(const std::string& program, std::vector<std::string> arguments,
               std::vector<std::string> environment);

}  // namespace fopa::test
