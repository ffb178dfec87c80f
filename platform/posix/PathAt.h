// A path split into a directory descriptor and a last component for the *at calls, so that paths longer
// than PATH_MAX work: the kernel then never sees the whole path at once.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace platform::posix {

class PathAt {
public:
    enum class Parent {
        IfLong,  // AT_FDCWD and the whole path while it fits in PATH_MAX; the parent opened otherwise
        Always,  // the parent is opened in every case (for names made beside the leaf)
    };

    explicit PathAt(const std::string& path, Parent parent = Parent::IfLong);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    // kOk, or why the parent directory could not be opened; dir() and leaf() are then unusable.
    OsError error() const { return error_; }
    int dir() const { return dir_; }
    const char* leaf() const { return leaf_.c_str(); }

private:
    int dir_;
    bool ownsDir_ = false;
    std::string leaf_;
    OsError error_ = kOk;
};

// Opens a directory of any length with O_PATH (enough for the *at calls), following links as an ordinary
// path lookup does. -1 with errno set on failure.
int openDirectoryPath(const std::string& path);

}  // namespace platform::posix
