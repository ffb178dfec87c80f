#include "platform/posix/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace platform::posix {

namespace {

constexpr int kNameAttempts = 100;

constexpr std::string_view kTemporaryStart = ".fopa-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomLetters = 6;

bool isNameLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string randomTemporaryName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = ".fopa-XXXXXX.tmp";
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        name[kTemporaryStart.size() + i] = kLetters[pick(engine)];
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
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

OsError TemporaryFile::renameOver(const char* leaf) {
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
        done += static_cast<std::size_t>(n);
    }
    return kOk;
}

}  // namespace platform::posix

namespace platform {

bool isOurTemporaryName(std::string_view name) {
    constexpr std::size_t length =
        posix::kTemporaryStart.size() + posix::kRandomLetters + posix::kTemporaryEnd.size();
    if (name.size() != length || !name.starts_with(posix::kTemporaryStart) ||
        !name.ends_with(posix::kTemporaryEnd))
        return false;
    const std::string_view letters = name.substr(posix::kTemporaryStart.size(), posix::kRandomLetters);
    for (const char c : letters)
        if (!posix::isNameLetter(c)) return false;
    return true;
}

}  // namespace platform
