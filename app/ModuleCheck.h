// The window module is code the program runs as itself, and dlopen() runs the module's constructors before
// any symbol of it can be asked for: whatever is at the module's name must be shown to be the very file
// this build made before the loader sees it. No Qt: the executable links none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace fopa::window {

// What the build recorded of the module it made: its size in bytes and its SHA-256, 64 lower-case hex digits.
struct Built {
    std::uint64_t size;
    std::string_view sha256;
};

// A close-on-exec descriptor on the file at `path` once it has been found to be a regular file, not a
// link, owned by root or by this process's effective user, writable by nobody else, and exactly `built`;
// or, in French, why it is not. The descriptor is the one the file was read through: opening the module
// through descriptorPath() maps the bytes that were checked, whatever is renamed over the name meanwhile.
std::variant<int, std::string> openChecked(const std::string& path, const Built& built);

// The name under which the loader opens the file behind `fd`.
std::string descriptorPath(int fd);

// Why the loader would not open the module, in French, from what dlerror() says in the "C" locale (the same
// words on every machine, whatever the user's language) when the module was opened as `openedAs`: the
// module's own file, or a library it depends on, missing, not a library, or of another version. A text
// not recognised is the system's, its reason translated where glibc's French catalogue has it.
std::string loaderReason(std::string_view said, std::string_view openedAs);

}  // namespace fopa::window
