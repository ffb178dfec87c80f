#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"

namespace platform {

namespace {

using posix::PathAt;

// Read and write: over NFS a lock is a byte-range lock, which needs a file open for writing. Nothing is
// ever written to it. No controlling terminal and no wait for a fifo's other end, should one slip in
// between the check and the open.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// Another process may make or remove the lock file between our two tries; past this many rounds the
// directory is not one a lock can be kept in.
constexpr int kMaxRounds = 8;

bool isSymbolicLink(const PathAt& at) {
    struct stat st;
    return fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// What is at the path when it is not a regular file: refused before any open, so that a device is never
// opened for writing.
OsError refusal(const PathAt& at) {
    struct stat st;
    if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kOk;
    if (S_ISLNK(st.st_mode)) return kErrLinkMet;
    return S_ISREG(st.st_mode) ? kOk : kErrNotRegular;
}

}  // namespace

FileLock::~FileLock() {
    release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)), fileMet_(other.fileMet_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        fileMet_ = other.fileMet_;
    }
    return *this;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // Unlocked first: a child forked meanwhile shares the open file, and its copy must not keep the lock.
    flock(fd_, LOCK_UN);
    close(std::exchange(fd_, -1));
}

OsError FileLock::acquire(const std::string& path) {
    return lock(path, true);
}

OsError FileLock::tryAcquire(const std::string& path) {
    return lock(path, false);
}

OsError FileLock::lock(const std::string& path, bool wait) {
    release();
    fileMet_ = false;
    const PathAt at(path);
    if (at.error() != kOk) return at.error();
    posix::Fd file;
    for (int round = 0; !file; ++round) {
        if (round == kMaxRounds) return EAGAIN;
        if (const OsError refused = refusal(at); refused != kOk) {
            fileMet_ = true;
            return refused;
        }
        file = posix::Fd(openat(at.dir(), at.leaf(), kOpenFlags));
        if (file) break;
        if (const OsError error = errno; error != ENOENT) {
            fileMet_ = true;
            return error == ELOOP && isSymbolicLink(at) ? kErrLinkMet : error;
        }
        // O_EXCL: a name made meanwhile, a link included, is never opened through; the next round looks
        // at it.
        file = posix::Fd(openat(at.dir(), at.leaf(), kOpenFlags | O_CREAT | O_EXCL, 0600));
        if (!file && errno != EEXIST) return errno;
    }
    struct stat st;
    if (fstat(file.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) {
        fileMet_ = true;
        return kErrNotRegular;
    }
    const int operation = wait ? LOCK_EX : LOCK_EX | LOCK_NB;
    if (posix::retryOnInterrupt([&] { return flock(file.get(), operation); }) != 0) {
        const OsError error = errno;
        fileMet_ = true;
        return !wait && error == EWOULDBLOCK ? kErrBusy : error;
    }
    fd_ = file.release();
    return kOk;
}

}  // namespace platform
