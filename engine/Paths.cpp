#include "engine/Paths.h"

#include "platform/Platform.h"

std::string inHomeDir(std::string_view name) {
    std::string path = platform::homeDir();
    // A home of "/" keeps its one separator.
    if (path.empty() || path.back() != platform::kSep) path += platform::kSep;
    return path + std::string(name);
}

std::string inStoreDir(std::string_view name) {
    return platform::fileHomes().store + std::string(name);
}

std::string inDataDir(std::string_view name) {
    return platform::fileHomes().data + std::string(name);
}
