// A path split into a directory descriptor and a last component for the *at calls, so that paths longer
// than PATH_MAX work (the kernel then never sees the whole path at once) and, for a place with a root, no
// symbolic link below the root is followed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace platform::posix {

class Fd;

class PathAt {
public:
    enum class Parent {
        IfLong,  // AT_FDCWD and the whole path while it fits in PATH_MAX and its parent is its root
        Always,  // the parent is opened in every case (for names made beside the leaf)
    };

    // The parent is looked up as any path is when it is the place's root (or the place has none); the
    // directories between the root and the leaf are opened without following links (kErrLinkMet).
    explicit PathAt(const Place& place, Parent parent = Parent::IfLong);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    // kOk, or why the parent directory could not be opened; dir() and leaf() are then unusable.
    OsError error() const { return error_; }
    int dir() const { return dir_; }
    const char* leaf() const { return leaf_.c_str(); }
    // The name to give the *at calls with dir() for a file beside the leaf.
    std::string beside(std::string_view name) const { return prefix_ + std::string(name); }
    // The parent directory as the *at calls name it with dir(): "." or the directory's path.
    std::string parent() const { return prefix_.empty() ? std::string(".") : prefix_; }

private:
    void openParentByPath(const std::string& path, std::size_t slash);
    void openParentBeneath(const std::string& path, std::size_t root, std::size_t slash);
    void openParentAtRoot(const std::string& path, std::size_t root, std::size_t slash);
    bool reuseKeptParent(const std::string& rootText, int rootFd, std::string_view relative);
    void keepParent(const std::string& rootText, int rootFd, std::string_view relative);

    int dir_;
    bool ownsDir_ = false;
    std::shared_ptr<const Fd> rootFd_;     // keeps dir_ open when it is the run's descriptor of the root
    std::shared_ptr<const Fd> sharedDir_;  // keeps dir_ open when the run keeps it for the next entries
    std::string leaf_;
    std::string prefix_;  // the parent's path with its separator when dir_ is AT_FDCWD
    OsError error_ = kOk;
};

// Opens a directory of any length with O_PATH (enough for the *at calls), following links as an ordinary
// path lookup does. -1 with errno set on failure.
int openDirectoryPath(const std::string& path);

// Opens the directory `relative` below the directory `from` with O_PATH, following no symbolic link and
// never leaving `from`: openat2 where the kernel has it, one component at a time otherwise. -1 with errno
// set on failure; a link met gives kErrLinkMet through `error`.
int openBeneath(int from, std::string_view relative, OsError& error);

// While a run is open (the calls nest), each root is opened once and shared: a run's roots are the user's
// choice and do not move under it, and every place of the run saves two calls. Outside a run each place
// opens its root afresh. Safe from any thread.
void beginRun();
void endRun();

// For the tests of the older kernels' way: opens beneath one component at a time even where openat2 works.
void useComponentWalkOnly(bool enabled);

}  // namespace platform::posix
