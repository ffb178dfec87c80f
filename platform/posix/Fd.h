// An owned file descriptor, and opening a regular file for reading without following a link or blocking on
// a fifo.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/Platform.h"
#include "platform/posix/PathAt.h"

namespace platform::posix {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset();
    // Gives up ownership: the caller closes the descriptor.
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports close's own error (delayed write errors show up here).
    OsError closeChecked();

private:
    int fd_ = -1;
};

// Opens the regular file at `at` read-only. A link gives kErrLinkMet, a directory, fifo, socket or device
// kErrNotRegular; `st` receives the file's status.
OsError openRegularForReading(const PathAt& at, Fd& file, struct stat& st);

// Retries a system call interrupted by a signal.
template <typename Call>
auto retryOnInterrupt(Call call) {
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace platform::posix
