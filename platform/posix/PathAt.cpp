#include "platform/posix/PathAt.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform::posix {

namespace {

constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens `relative` below `from` in pieces shorter than PATH_MAX, each cut at a separator.
int openInPieces(int from, std::string_view relative) {
    int current = from;
    std::string piece;
    auto descend = [&]() {
        const int next = openat(current, piece.c_str(), kPathFlags);
        const int saved = errno;
        if (current != from) close(current);
        errno = saved;
        current = next;
        piece.clear();
        return next >= 0;
    };
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (!piece.empty() && piece.size() + 1 + component.size() >= PATH_MAX && !descend()) return -1;
        if (!piece.empty()) piece += '/';
        piece += component;
    }
    if (!piece.empty() && !descend()) return -1;
    // The path named `from` itself ("/" or "."): give a descriptor the caller may close.
    if (current == from) return openat(from, ".", kPathFlags);
    return current;
}

}  // namespace

int openDirectoryPath(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (path.size() < PATH_MAX) return openat(AT_FDCWD, path.c_str(), kPathFlags);
    if (path.front() != '/') return openInPieces(AT_FDCWD, path);
    const int root = open("/", kPathFlags);
    if (root < 0) return -1;
    const int result = openInPieces(root, std::string_view(path).substr(1));
    const int saved = errno;
    close(root);
    errno = saved;
    return result;
}

PathAt::PathAt(const std::string& path, Parent parent) : dir_(AT_FDCWD) {
    if (parent == Parent::IfLong && path.size() < PATH_MAX) {
        leaf_ = path;
        return;
    }
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    leaf_ = slash == std::string::npos ? path : path.substr(slash + 1);
    dir_ = openDirectoryPath(directory);
    if (dir_ < 0) {
        error_ = errno;
        return;
    }
    ownsDir_ = true;
}

PathAt::~PathAt() {
    if (ownsDir_) close(dir_);
}

}  // namespace platform::posix
