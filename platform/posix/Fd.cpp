#include "platform/posix/Fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Fd::reset() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
}

OsError Fd::closeChecked() {
    if (fd_ < 0) return kOk;
    // Linux releases the descriptor even when close fails, so it is never retried.
    return close(std::exchange(fd_, -1)) == 0 || errno == EINTR ? kOk : errno;
}

namespace {

bool isSymbolicLink(const PathAt& at) {
    struct stat st;
    return fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

OsError openRegularForReading(const PathAt& at, Fd& file, struct stat& st) {
    if (at.error() != kOk) return at.error();
    // O_NONBLOCK: opening a fifo must not wait for a writer; it is refused just below.
    file = Fd(openat(at.dir(), at.leaf(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        const OsError error = errno;
        return error == ELOOP && isSymbolicLink(at) ? kErrLinkMet : error;
    }
    if (fstat(file.get(), &st) != 0) return errno;
    // A regular file reads the same with O_NONBLOCK, so it stays: two calls fewer for every file copied.
    return S_ISREG(st.st_mode) ? kOk : kErrNotRegular;
}

}  // namespace platform::posix
