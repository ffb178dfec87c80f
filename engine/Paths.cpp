/*
 * Builds default paths by putting a name after a directory that the platform layer reports.
 */
#include "engine/Paths.h"

#include "platform/Platform.h"

std::string inHomeDir(std::string_view name) {
    return platform::joinedPath(platform::homeDir(), name);
}

std::string inStoreDir(std::string_view name) {
    // Plain concatenation adds no separator here, unlike the join in inHomeDir.
    return platform::fileHomes().store + std::string(name);
}

std::string inDataDir(std::string_view name) {
    return platform::fileHomes().data + std::string(name);
}
