// The window lives in a module of its own (folderpact-window.so) so that the program, run without a display,
// loads no toolkit library at all: the executable opens the module only when there is a display to show the
// window on. What the two sides agree on is here; no Qt.
#pragma once

namespace fopa::window {

// The module's file name, and the names of what it exports (C linkage: no mangling to agree on).
inline constexpr const char* kModuleName = "folderpact-window.so";
inline constexpr const char* kEntryName = "fopa_window_main";
inline constexpr const char* kVersionName = "fopa_window_version";

// Runs the window with the program's own argc and argv (the options not yet looked at) and returns the exit
// status. Called once; the module stays loaded until the process exits.
using Entry = int (*)(int argc, char** argv);
// The version of the program the module was built with: an executable uses only a module of its own version.
using Version = const char* (*)();

}  // namespace fopa::window
