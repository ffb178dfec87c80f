// The real file operations. Every call works on (directory descriptor, last component), so paths longer
// than PATH_MAX work, and none follows a symbolic link at the last component.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/FileSystem.h"
#include "platform/posix/CopyFile.h"
#include "platform/posix/PathAt.h"

namespace platform {

namespace {

using posix::PathAt;

bool statAt(const PathAt& at, struct stat& st) {
    return at.error() == kOk && fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

OsError resultOf(int rc) {
    return rc == 0 ? kOk : errno;
}

bool sameFile(const PathAt& a, const PathAt& b) {
    struct stat first, second;
    return statAt(a, first) && statAt(b, second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// For file systems without RENAME_NOREPLACE: a hard link cannot replace anything either.
OsError linkThenUnlink(const PathAt& from, const PathAt& to) {
    if (linkat(from.dir(), from.leaf(), to.dir(), to.leaf(), 0) != 0) return errno;
    if (unlinkat(from.dir(), from.leaf(), 0) != 0) {
        const OsError error = errno;
        unlinkat(to.dir(), to.leaf(), 0);
        return error;
    }
    return kOk;
}

OsError moveWithoutReplacing(const PathAt& from, const PathAt& to) {
    if (renameat2(from.dir(), from.leaf(), to.dir(), to.leaf(), RENAME_NOREPLACE) == 0) return kOk;
    const OsError error = errno;
    if (error == EINVAL || error == ENOSYS) return linkThenUnlink(from, to);
    return error;
}

class PosixFileOps final : public FileOps {
public:
    bool DirectoryExists(const std::string& path) override {
        // A link to a directory counts: a working directory may be given through one, as the walk accepts.
        if (path.empty()) return false;
        const PathAt at(path);
        struct stat st;
        return at.error() == kOk && fstatat(at.dir(), at.leaf(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

    OsError CreateDir(const std::string& path) override {
        const PathAt at(path);
        if (at.error() != kOk) return at.error();
        return resultOf(mkdirat(at.dir(), at.leaf(), 0777));
    }

    OsError RemoveDir(const std::string& path) override {
        const PathAt at(path);
        if (at.error() != kOk) return at.error();
        return resultOf(unlinkat(at.dir(), at.leaf(), AT_REMOVEDIR));
    }

    OsError DeleteFile(const std::string& path) override {
        const PathAt at(path);
        struct stat st;
        if (!statAt(at, st)) return at.error() != kOk ? at.error() : errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return kErrNotRegular;
        // unlink alone would remove a read-only file; the read-only attribute protects it.
        if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return EACCES;
        return resultOf(unlinkat(at.dir(), at.leaf(), 0));
    }

    bool FileIsReadOnly(const std::string& path) override {
        struct stat st;
        return statAt(PathAt(path), st) && (st.st_mode & S_IWUSR) == 0;
    }

    OsError CopyFile(const std::string& source, const std::string& target,
                     const CopyProgress& progress) override {
        return posix::copyFile(source, target, progress);
    }

    OsError MoveFile(const std::string& source, const std::string& target) override {
        if (sameName(source, target)) return kErrSameFile;
        const PathAt from(source);
        const PathAt to(target);
        if (from.error() != kOk) return from.error();
        if (to.error() != kOk) return to.error();
        const OsError error = moveWithoutReplacing(from, to);
        return error == EEXIST && sameFile(from, to) ? kErrSameFile : error;
    }

    OsError CopyToTemporary(const std::string& source, const std::string& target,
                            const CopyProgress& progress, std::string& temporary) override {
        return posix::copyToTemporary(source, target, progress, temporary);
    }

    OsError RenameOver(const std::string& from, const std::string& target) override {
        return posix::renameOver(from, target);
    }

    OsError RemoveTemporary(const std::string& temporary) override {
        const PathAt at(temporary);
        struct stat st;
        if (!statAt(at, st)) return at.error() != kOk ? at.error() : errno;
        if (!S_ISREG(st.st_mode)) return kErrNotRegular;
        return resultOf(unlinkat(at.dir(), at.leaf(), 0));
    }
};

}  // namespace

OsError FileOps::CopyToTemporary(const std::string&, const std::string&, const CopyProgress&,
                                 std::string& temporary) {
    temporary.clear();
    return ENOSYS;
}

OsError FileOps::RenameOver(const std::string&, const std::string&) {
    return ENOSYS;
}

OsError FileOps::RemoveTemporary(const std::string&) {
    return ENOSYS;
}

FileOps& systemFileOps() {
    static PosixFileOps ops;
    return ops;
}

}  // namespace platform
