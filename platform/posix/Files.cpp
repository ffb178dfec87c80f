// File identity, whole-file reads and devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/FileSystem.h"
#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"

namespace platform {

namespace {

using posix::PathAt;

// Reads of 64 KiB stay in the processor's caches between the kernel's copy and the digest: larger reads
// cost more kernel time per byte than they save in calls.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
constexpr std::size_t kSmallestBuffer = std::size_t{16} << 10;

// `flags` decides whether a link at the last component is examined itself (AT_SYMLINK_NOFOLLOW) or
// followed (0).
bool statAt(const PathAt& at, struct stat& st, int flags) {
    return at.error() == kOk && fstatat(at.dir(), at.leaf(), &st, flags) == 0;
}

// A small file needs no full-size buffer; a file that grows while read is still read to its end.
std::size_t bufferSizeFor(off_t size) {
    // Sizes are clamped between the two limits: 10 bytes give 16384, 20000 give 20001, 1 MiB gives
    // 65536. A negative size counts as 0.
    const auto wanted = static_cast<std::uint64_t>(std::max<off_t>(size, 0)) + 1;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(wanted, kSmallestBuffer, kReadChunk));
}

// The directory that holds `path`: "/" for a top-level name, "." for a bare relative name.
std::string parentOf(std::string path) {
    // "/a/b/" gives "/a" and "/a" gives "/". Both "/" and "." give themselves, which is how
    // deviceOf knows that it cannot climb further.
    while (path.size() > 1 && path.back() == kSep)
        path.pop_back();
    const std::size_t slash = path.rfind(kSep);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return std::string(1, kSep);
    return path.substr(0, slash);
}

}  // namespace

// A symbolic link yields its own identity, not that of its target.
std::optional<FileId> fileId(const std::string& path) {
    struct stat st;
    if (!statAt(PathAt(path), st, AT_SYMLINK_NOFOLLOW)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

FileVersion versionOf(const struct stat& st) {
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return FileVersion{{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                       static_cast<std::int64_t>(st.st_size),
                       ns(st.st_mtim),
                       ns(st.st_ctim)};
}

}  // namespace

std::optional<FileVersion> fileVersion(const std::string& path) {
    struct stat st;
    if (!statAt(PathAt(path), st, AT_SYMLINK_NOFOLLOW) || !S_ISREG(st.st_mode)) return std::nullopt;
    return versionOf(st);
}

OsError readWholeFile(const std::string& path,
                      const std::function<void(const unsigned char*, std::size_t)>& sink) {
    const PathAt at(path);
    posix::Fd file;
    struct stat st;
    if (const OsError error = posix::openRegularForReading(at, file, st); error != kOk) return error;
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::size_t size = bufferSizeFor(st.st_size);
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(size);
    // The end is a read of 0 bytes, not the size seen at opening. An empty file never reaches the
    // sink. The buffer is reused, so the sink must not keep the pointer, and after an error it has
    // already received the earlier pieces.
    for (;;) {
        const ssize_t n = posix::retryOnInterrupt([&] { return read(file.get(), buffer.get(), size); });
        if (n < 0) return errno;
        if (n == 0) return kOk;
        sink(buffer.get(), static_cast<std::size_t>(n));
    }
}

namespace {

// One read at `offset`. While `memoryOnly` holds, only of what memory holds: -1 with EAGAIN when the next
// byte is not there. A kernel or file system that cannot tell clears `memoryOnly` and the read waits.
ssize_t readAt(int fd, char* buffer, std::size_t size, off_t offset, bool& memoryOnly) {
#if defined(RWF_NOWAIT)
    if (memoryOnly) {
        iovec piece{buffer, size};
        const ssize_t n = posix::retryOnInterrupt([&] { return preadv2(fd, &piece, 1, offset, RWF_NOWAIT); });
        if (n >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) return n;
    }
#endif
    memoryOnly = false;
    return posix::retryOnInterrupt([&] { return pread(fd, buffer, size, offset); });
}

// Whether the first `length` bytes of the open file are all in memory, asked without reading (cachestat,
// Linux 6.5); nothing where the system cannot tell.
std::optional<bool> inMemory(int fd, std::uint64_t length) {
    if (length == 0) return true;  // and cachestat would take 0 for "to the end"
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
    constexpr long kCachestat = 451;
    struct {
        std::uint64_t offset, length;
    } range{0, length};
    struct {
        std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
    } pages{};
    if (syscall(kCachestat, fd, &range, &pages, 0) != 0) return std::nullopt;
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return pages.cached >= (length + pageSize - 1) / pageSize;
#else
    (void)fd;
    return std::nullopt;
#endif
}

// Whether a read that may not wait can go on: false when the system tells that the first `limit` bytes
// are not all in memory. Asked first, where the system can tell: a read that may not wait still starts
// the device's reading (the page cache's read-ahead), which would put these files' reads in the pool's
// order. `memoryOnly` is cleared when the answer makes the read's own care needless.
bool mayReadFromMemory(int fd, std::size_t limit, off_t size, bool& memoryOnly) {
    if (!memoryOnly) return true;
    const auto wanted = std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(std::max<off_t>(size, 0)));
    const std::optional<bool> known = inMemory(fd, wanted);
    if (!known) return true;
    memoryOnly = false;
    return *known;
}

// The opening bytes of the file, `st` its state at the open; `after`, when given, its state once they are
// read. With Wait::MemoryOnly, kErrNotInMemory (and `st` set) when some of them would come from the device.
OsError readOpening(const std::string& path, std::size_t limit, std::string& bytes, struct stat& st,
                    struct stat* after, Wait wait) {
    const PathAt at(path);
    posix::Fd file;
    bytes.clear();
    if (const OsError error = posix::openRegularForReading(at, file, st); error != kOk) return error;
    bool memoryOnly = wait == Wait::MemoryOnly;
    if (!mayReadFromMemory(file.get(), limit, st.st_size, memoryOnly)) return kErrNotInMemory;
    bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n =
            readAt(file.get(), bytes.data() + got, limit - got, static_cast<off_t>(got), memoryOnly);
        if (n < 0) {
            const OsError error = memoryOnly && errno == EAGAIN ? kErrNotInMemory : errno;
            bytes.clear();
            return error;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        // A file read to the size its open found needs no further call to meet its end.
        if (static_cast<off_t>(got) == st.st_size) break;
    }
    bytes.resize(got);
    if (after && fstat(file.get(), after) != 0) {
        bytes.clear();
        return errno;
    }
    return kOk;
}

}  // namespace

OsError readFirstBytes(const std::string& path, std::size_t limit, std::string& bytes, FileId& id,
                       Wait wait) {
    struct stat st {};
    const OsError error = readOpening(path, limit, bytes, st, nullptr, wait);
    if (error == kOk || error == kErrNotInMemory)
        id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return error;
}

OsError readFirstBytes(const std::string& path, std::size_t limit, std::string& bytes, FileVersion& opened,
                       FileVersion& ended, Wait wait) {
    struct stat st {};
    struct stat after {};
    const OsError error = readOpening(path, limit, bytes, st, &after, wait);
    if (error == kErrNotInMemory) opened = versionOf(st);
    if (error != kOk) return error;
    opened = versionOf(st);
    ended = versionOf(after);
    return kOk;
}

void willRead(const std::string& path, std::uint64_t length) {
    posix::Fd file;
    struct stat st;
    if (posix::openRegularForReading(PathAt(path), file, st) == kOk)
        posix_fadvise(file.get(), 0, static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

void readIntoMemory(const std::string& path, std::uint64_t length) {
    posix::Fd file;
    struct stat st;
    if (posix::openRegularForReading(PathAt(path), file, st) != kOk) return;
    // These bytes and no more: a read-ahead past them would ask the device for what nobody may need.
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_RANDOM);
    thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
    for (std::uint64_t got = 0; got < length;) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, length - got));
        const ssize_t n = posix::retryOnInterrupt([&] { return read(file.get(), buffer.get(), wanted); });
        if (n <= 0) return;
        got += static_cast<std::uint64_t>(n);
    }
}

ReadStream::~ReadStream() {
    if (fd_ >= 0) close(fd_);
}

OsError ReadStream::open(const std::string& path) {
    posix::Fd file;
    struct stat st;
    if (const OsError error = posix::openRegularForReading(PathAt(path), file, st); error != kOk)
        return error;
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // The old file is closed only once the new one is open, so a failed open leaves the stream as
    // it was. release() keeps the local Fd from closing the descriptor handed over.
    if (fd_ >= 0) close(fd_);
    fd_ = file.release();
    return kOk;
}

std::optional<FileVersion> ReadStream::version() const {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
    return versionOf(st);
}

// Fills the whole buffer unless the file ends first, so a short count means the end. `error` is
// written only on failure: the caller must set it beforehand to tell a failed read from the end,
// as both can return 0.
std::size_t ReadStream::read(unsigned char* buffer, std::size_t size, OsError& error) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = posix::retryOnInterrupt([&] { return ::read(fd_, buffer + got, size - got); });
        if (n < 0) {
            error = errno;
            return 0;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

namespace {

// Every link, "." and ".." of `path` resolved; nothing when some part of it cannot be.
std::optional<std::string> resolvedPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

}  // namespace

std::string withResolvedDirectory(const std::string& path) {
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos) return path;
    const std::string name = text.substr(slash + 1);
    // "." or ".." last names a directory by its parents: the whole of it is resolved.
    const bool wholly = name.empty() || name == "." || name == "..";
    const std::string directory = wholly ? text : slash == 0 ? std::string("/") : text.substr(0, slash);
    const std::optional<std::string> resolved = resolvedPath(directory);
    if (!resolved) return path;
    const std::string& base = *resolved;
    if (wholly) return base;
    return base == "/" ? "/" + name : base + "/" + name;
}

bool liesBelow(const std::string& inner, const std::string& outer) {
    const auto in = resolvedPath(inner);
    const auto out = resolvedPath(outer);
    if (!in || !out || *in == *out) return false;
    return *out == "/" || (in->starts_with(*out) && (*in)[out->size()] == '/');
}

// Works for a path that does not exist yet by climbing to the nearest existing ancestor: if only
// "/m" exists, "/m/x/y" is answered by "/m" on the third turn.
std::optional<std::uint64_t> deviceOf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::string current = path;
    int flags = AT_SYMLINK_NOFOLLOW;  // the path itself, not where a link points; ancestors are followed
    for (;;) {
        const PathAt at(current);
        struct stat st;
        if (statAt(at, st, flags)) return static_cast<std::uint64_t>(st.st_dev);
        const OsError error = at.error() != kOk ? at.error() : errno;
        const std::string parent = parentOf(current);
        // Only a missing or non-directory component is a reason to climb. Another error, such as
        // EACCES, gives no answer rather than the device of some ancestor.
        if ((error != ENOENT && error != ENOTDIR) || parent == current) return std::nullopt;
        current = parent;
        flags = 0;
    }
}

}  // namespace platform
