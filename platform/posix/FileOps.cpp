// The real file operations. Every call works on (directory descriptor, last component), so paths longer
// than PATH_MAX work; none follows a symbolic link at the last component or below the place's root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/posix/CopyFile.h"
#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"

namespace platform {

namespace {

using posix::PathAt;

// Tests the path error first, because after a failed PathAt no system call is made and errno means
// nothing. Callers that report a failure must look at at.error() before errno.
bool statAt(const PathAt& at, struct stat& st) {
    return at.error() == kOk && fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

OsError resultOf(int rc) {
    return rc == 0 ? kOk : errno;
}

// Device and inode must both match, since inode numbers repeat across file systems. Links are
// compared as themselves, and a side that cannot be examined counts as different.
bool sameFile(const PathAt& a, const PathAt& b) {
    struct stat first, second;
    return statAt(a, first) && statAt(b, second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// For file systems without RENAME_NOREPLACE: a hard link cannot replace anything either.
OsError linkThenUnlink(const PathAt& from, const PathAt& to) {
    if (linkat(from.dir(), from.leaf(), to.dir(), to.leaf(), 0) != 0) return errno;
    // If the old name cannot go, the new one is taken back so that the file does not stay under
    // two names. errno is saved first, as the second unlinkat may overwrite it.
    if (unlinkat(from.dir(), from.leaf(), 0) != 0) {
        const OsError error = errno;
        unlinkat(to.dir(), to.leaf(), 0);
        return error;
    }
    return kOk;
}

OsError moveWithoutReplacing(const PathAt& from, const PathAt& to) {
    // The kernel checks and renames in one step, so a target created by another process in between
    // is not overwritten.
    if (renameat2(from.dir(), from.leaf(), to.dir(), to.leaf(), RENAME_NOREPLACE) == 0) return kOk;
    const OsError error = errno;
    // EINVAL comes from a file system without the flag, ENOSYS from a kernel without the call.
    // Other errors, such as EEXIST or EXDEV, go back unchanged.
    if (error == EINVAL || error == ENOSYS) return linkThenUnlink(from, to);
    return error;
}

// Holds no fields: each path operation resolves its own PathAt, and what a run shares is kept
// behind posix::beginRun.
class PosixFileOps final : public FileOps {
public:
    bool DirectoryExists(const std::string& path) override {
        // A link to a directory counts: a working directory may be given through one, as the walk accepts.
        if (path.empty()) return false;
        const PathAt at(path);
        struct stat st;
        return at.error() == kOk && fstatat(at.dir(), at.leaf(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

    OsError CreateDir(const Place& path) override {
        const PathAt at(path);
        if (at.error() != kOk) return at.error();
        return resultOf(mkdirat(at.dir(), at.leaf(), 0777));
    }

    OsError RemoveDir(const Place& path) override {
        const PathAt at(path);
        if (at.error() != kOk) return at.error();
        // With AT_REMOVEDIR the call acts as rmdir, so a directory that still has entries is
        // refused.
        return resultOf(unlinkat(at.dir(), at.leaf(), AT_REMOVEDIR));
    }

    OsError RemoveFile(const Place& path) override {
        const PathAt at(path);
        struct stat st;
        // errno is fstatat's only when the path itself resolved.
        if (!statAt(at, st)) return at.error() != kOk ? at.error() : errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return kErrNotRegular;
        // unlink alone would remove a read-only file; the read-only attribute protects it.
        if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return EACCES;
        return resultOf(unlinkat(at.dir(), at.leaf(), 0));
    }

    // Looks at the owner's write bit alone: 0444 is read-only, 0644 is not. False also means that
    // the file could not be examined.
    bool FileIsReadOnly(const Place& path) override {
        struct stat st;
        return statAt(PathAt(path), st) && (st.st_mode & S_IWUSR) == 0;
    }

    OsError RenameFile(const Place& source, const Place& target) override {
        if (sameName(source.path, target.path)) return kErrSameFile;
        const PathAt from(source);
        const PathAt to(target);
        if (from.error() != kOk) return from.error();
        if (to.error() != kOk) return to.error();
        const OsError error = moveWithoutReplacing(from, to);
        // An existing target may be the source under another name, for instance a second hard
        // link; that is told apart from a real conflict.
        return error == EEXIST && sameFile(from, to) ? kErrSameFile : error;
    }

    OsError CheckDeletable(const Place& path) override { return posix::checkDeletable(path); }

    OsError StageCopy(const Place& source, const Place& target, Replace replace, const CopyProgress& progress,
                      std::unique_ptr<StagedCopy>& staged) override {
        return posix::stageCopy(source, target, replace, progress, staged);
    }

    OsError FlushStaged(StagedCopy& staged) override { return posix::flushStaged(staged); }
    OsError PlaceStaged(StagedCopy& staged) override { return posix::placeStaged(staged); }
    OsError PlaceStagedIfFree(StagedCopy& staged) override { return posix::placeStagedIfFree(staged); }
    OsError DeleteCopiedSource(StagedCopy& staged) override { return posix::deleteCopiedSource(staged); }

    // Runs are counted, so they may nest. Root and parent descriptors kept for reuse are dropped
    // when the last run ends, so each BeginRun needs its EndRun.
    void BeginRun() override { posix::beginRun(); }
    void EndRun() override { posix::endRun(); }
    bool ThreadSafe() const override { return true; }
};

// Where each component of the text after the root begins and ends.
std::vector<std::pair<std::size_t, std::size_t>> componentSpans(const std::string& path, std::size_t from) {
    // Spans are half open and skip repeated separators: "/a//bc" from 0 gives (1,2) and (4,6).
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = from; i < path.size();) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(path.find('/', i), path.size());
        spans.emplace_back(i, end);
        i = end;
    }
    return spans;
}

}  // namespace

OsError FileOps::CheckDeletable(const Place&) {
    return ENOSYS;
}

OsError FileOps::StageCopy(const Place&, const Place&, Replace, const CopyProgress&,
                           std::unique_ptr<StagedCopy>& staged) {
    // Drops any earlier copy, so a caller cannot go on with it after the failure.
    staged.reset();
    return ENOSYS;
}

OsError FileOps::FlushStaged(StagedCopy&) {
    return ENOSYS;
}

OsError FileOps::PlaceStaged(StagedCopy&) {
    return ENOSYS;
}

OsError FileOps::PlaceStagedIfFree(StagedCopy&) {
    return ENOTSUP;
}

OsError FileOps::DeleteCopiedSource(StagedCopy&) {
    return ENOSYS;
}

OsError FileOps::CopyWholeFile(const Place& source, const Place& target, const CopyProgress& progress) {
    std::unique_ptr<StagedCopy> staged;
    if (const OsError error = StageCopy(source, target, Replace::Yes, progress, staged); error != kOk)
        return error;
    // Relies on StageCopy having filled `staged` whenever it returns kOk. FlushStaged is not
    // called on this way.
    return PlaceStaged(*staged);
}

FileOps& systemFileOps() {
    static PosixFileOps ops;
    return ops;
}

// Returns the path up to and including the first link below the root: for "/r/a/b" with root 2 and
// "a" a link, "/r/a". Empty means that no link was met or that the walk could not go on.
std::string linkBelowRoot(const Place& place) {
    const std::string& path = place.path;
    std::size_t root = place.root;
    if (root == Place::kParentIsRoot || root > path.size()) {
        // Without a usable root the parent takes its place, so only the last component is
        // examined: "/r/a/b" gets root 4.
        const std::size_t slash = path.rfind('/');
        root = slash == std::string::npos ? 0 : slash;
    }
    const std::string rootText = root == 0 ? "." : path.substr(0, root);
    posix::Fd current(posix::openDirectoryPath(rootText));
    for (const auto& [begin, end] : componentSpans(path, root)) {
        if (!current) return {};
        const std::string name = path.substr(begin, end - begin);
        struct stat st;
        if (fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if (S_ISLNK(st.st_mode)) return path.substr(0, end);
        // O_NOFOLLOW makes the open fail if the directory was swapped for a link since the check
        // above. A last component that is a plain file fails here too, harmlessly, as the loop is
        // then over.
        current =
            posix::Fd(openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return {};
}

}  // namespace platform
