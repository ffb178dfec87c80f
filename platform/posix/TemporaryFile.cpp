/*
 * Creates files under random hidden names and uses name_ to track whether the destructor still has
 * one to delete: create sets it on success, renameOver and keep empty it. A caller runs create
 * first, fills the descriptor, then renames or keeps the file. The generator and the recogniser
 * share one pattern, so they must change together.
 */
#include "platform/posix/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>
#include <utility>

namespace platform::posix {

namespace {

constexpr int kNameAttempts = 100;

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kNamePattern = ".fopa-XXXXXX.tmp";  // each X one of kLetters
// The prefix ".fopa-" fills indexes 0 to 5, so the random part is 6 to 11, with the end exclusive.
constexpr std::size_t kRandomBegin = 6;
constexpr std::size_t kRandomEnd = 12;

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string randomTemporaryName() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // Both bounds are inclusive and sizeof counts the closing NUL: 62 characters give 63, so the
    // last index is 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name(kNamePattern);
    for (std::size_t i = kRandomBegin; i < kRandomEnd; ++i)
        name[i] = kLetters[pick(engine)];
    return name;
}

TemporaryFile::~TemporaryFile() {
    if (name_.empty()) return;
    file_.reset();
    unlinkat(dirFd_, name_.c_str(), 0);
}

OsError TemporaryFile::create(mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = prefix_ + randomTemporaryName();
        file_ = Fd(openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (file_) {
            name_ = std::move(name);
            return kOk;
        }
        // O_EXCL turns a taken name into EEXIST, the one error that another random name can cure.
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

OsError TemporaryFile::renameOver(const char* leaf) {
    // On failure name_ stays set, so the destructor still removes the file.
    if (renameat(dirFd_, name_.c_str(), dirFd_, leaf) != 0) return errno;
    name_.clear();
    return kOk;
}

std::string TemporaryFile::keep() {
    file_.reset();
    return std::exchange(name_, std::string());
}

OsError writeAll(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = retryOnInterrupt([&] { return write(fd, data + done, size - done); });
        if (n < 0) return errno;
        // After 60 of 100 bytes, the next write starts at offset 60 with 40 left.
        done += static_cast<std::size_t>(n);
    }
    return kOk;
}

}  // namespace platform::posix

namespace platform {

bool isOurTemporaryName(std::string_view name) {
    if (name.size() != posix::kNamePattern.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool random = i >= posix::kRandomBegin && i < posix::kRandomEnd;
        if (random ? !posix::isLetterOrDigit(name[i]) : name[i] != posix::kNamePattern[i]) return false;
    }
    return true;
}

}  // namespace platform
