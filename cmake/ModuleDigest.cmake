# cmake -DMODULE=<the built window module> -DOUTPUT=<header> -P ModuleDigest.cmake
# Writes the header through which the executable knows the one module it may open: the module's size and
# SHA-256 as the build made it. The header is rewritten only when they change, so that an identical relink
# of the module does not rebuild the program.
file(SIZE "${MODULE}" size)
file(SHA256 "${MODULE}" sha256)
set(content "// Written by the build from the window module it made (cmake/ModuleDigest.cmake): the program opens no other.
#pragma once

#include <cstdint>

namespace fopa::window::built {

inline constexpr bool kWithWindow = true;
inline constexpr std::uint64_t kModuleSize = ${size}u;
inline constexpr const char* kModuleSha256 = \"${sha256}\";

}  // namespace fopa::window::built
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
