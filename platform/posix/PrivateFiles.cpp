#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"

namespace platform {

namespace {

using posix::PathAt;

// Ours alone: owned by the effective user, and no access at all for group or others.
bool ownedAndClosed(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

OsError checkFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && ownedAndClosed(st) ? kOk : kErrNotPrivate;
}

// What is at the path itself, a link not followed.
OsError checkFileAt(const PathAt& at) {
    if (at.error() != kOk) return at.error();
    struct stat st;
    if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return checkFile(st);
}

void makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

OsError ensurePrivateDirectory(const std::string& path) {
    // A trailing separator makes the kernel resolve a link at the last component whatever the flags say, so
    // the path is checked without it.
    const std::string directory = withoutTrailingSeparators(path);
    makeParents(directory);
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    // No open at all: whatever is there (a link, a fifo, a device) is only looked at.
    return checkPrivateDirectory(directory);
}

OsError checkPrivateDirectory(const std::string& path) {
    struct stat st;
    if (lstat(withoutTrailingSeparators(path).c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) && ownedAndClosed(st) ? kOk : kErrNotPrivate;
}

OsError checkPrivateFile(const std::string& path) {
    return checkFileAt(PathAt(path));
}

OsError readPrivateFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Looked at before it is opened, so that a device is never opened at all; then opened without following
    // a link or waiting on a fifo, and asked again of the open file, so that nothing swapped in between the
    // look and the open is read.
    const PathAt at(path);
    if (const OsError error = checkFileAt(at); error != kOk) return error;
    posix::Fd file;
    struct stat st;
    const OsError opened = posix::openRegularForReading(at, file, st);
    if (opened == kErrLinkMet || opened == kErrNotRegular) return kErrNotPrivate;
    if (opened != kOk) return opened;
    if (const OsError error = checkFile(st); error != kOk) return error;
    char buffer[65536];
    for (;;) {
        const ssize_t got = posix::retryOnInterrupt([&] { return read(file.get(), buffer, sizeof buffer); });
        if (got < 0) {
            const OsError error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0) return kOk;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace platform
