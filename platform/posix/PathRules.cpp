// How this system spells paths: absolute ones begin with the separator, and the root is the separator alone.
#include "platform/Platform.h"

namespace platform {

bool isAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == kSep;
}

std::string joinedPath(std::string directory, std::string_view name) {
    if (directory.empty() || directory.back() != kSep) directory += kSep;
    directory += name;
    return directory;
}

bool hasTrailingSeparator(std::string_view path) {
    return path.size() > 1 && path.back() == kSep;
}

std::string withoutTrailingSeparators(std::string path) {
    while (hasTrailingSeparator(path))
        path.pop_back();
    return path;
}

}  // namespace platform
