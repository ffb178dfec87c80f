// The options of an unattended run: what they set in the window, in the order given, and the steps they ask
// for. Parsing touches no control; the window applies the settings in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/TabMain.h"

namespace fopa::cmdline {

// The automation flags; all false until an option sets them.
struct Flags {
    bool isArgs = false;
    bool isExecute = false;
    bool isLogOk = false;
    bool isLogBad = false;
    bool isQuit = false;
    bool isShowRun = false;
    bool isBat1 = false;
    bool isBat2 = false;
    bool isBat3 = false;
    bool isBatAll = false;
    bool isCompute = false;
    bool isUndo = false;  // -undo: the most recent run not yet undone is reversed
    friend bool operator==(const Flags&, const Flags&) = default;
};

// A control an option sets: an edit's text, the profile to select, the stop-on-failure box.
enum class Target { R1, R2, Profile, LogOk, LogBad, Bat1, Bat2, Bat3, StopRunOff };

struct Setting {
    Target target;
    std::string value;  // as written; empty for StopRunOff
    friend bool operator==(const Setting&, const Setting&) = default;
};

struct Parsed {
    Flags flags;
    std::vector<Setting> settings;  // in the order of the arguments
};

// `arguments` without the program's own path. Option names are compared after folding ASCII letters to lower
// case; a value is the next argument as written, even one that looks like an option, or "" when none is left.
// Anything else is passed over.
Parsed parse(const std::vector<std::string>& arguments);

// What the command line cannot mean, one message per argument: an option that is not one of the program's,
// an argument that is no option's value, an option whose value is missing. Empty when every argument is used.
std::vector<std::string> problems(const std::vector<std::string>& arguments);

// The status of a run that a command line or the profile it names keeps from starting, whatever the front
// end.
inline constexpr int kUnusableStatus = 2;
// The line on standard error that refuses the command line before anything runs, in both front ends: its
// first problem and where to find help. Empty when the command line can be run.
std::string refusal(const std::vector<std::string>& arguments);

// -h / --help and --version, asked anywhere on the command line (not as another option's value).
enum class Convention { None, Help, Version };
Convention convention(const std::vector<std::string>& arguments);
// The options, one line each, and the exit statuses.
std::string helpText();

// The script file that "-bat <directory>" names for list n (1 to 3) on this platform.
std::string scriptInDirectory(std::string_view directory, int list);

// The failure line of a scan that a run must not plan from (its root missing or unreadable, or
// sub-directories left out), or "" when the scan read everything.
std::string scanFailureLine(Side side, const SideScan& scan);

}  // namespace fopa::cmdline
