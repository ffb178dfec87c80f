#include "platform/posix/CopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"

namespace platform::posix {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr int kNameAttempts = 100;

bool ownerCannotWrite(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

// An existing target may be replaced only when it is another regular file that is not read-only.
OsError checkTarget(const PathAt& target, const struct stat& source) {
    struct stat st;
    if (fstatat(target.dir(), target.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kOk : errno;
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) return kErrSameFile;
    if (!S_ISREG(st.st_mode)) return kErrNotRegular;
    if (ownerCannotWrite(st)) return EACCES;
    return kOk;
}

std::string randomTemporaryName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = ".fopa-XXXXXX.tmp";
    for (std::size_t i = 6; i < 12; ++i)
        name[i] = kLetters[pick(engine)];
    return name;
}

// A temporary file in a directory, removed when it goes out of scope unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(int dirFd) : dirFd_(dirFd) {}
    ~TemporaryFile() {
        if (name_.empty()) return;
        file_.reset();
        unlinkat(dirFd_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    OsError create() {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = randomTemporaryName();
            file_ = Fd(openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file_) {
                name_ = std::move(name);
                return kOk;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }
    int fd() const { return file_.get(); }
    OsError close() { return file_.closeChecked(); }
    OsError renameOver(const char* leaf) {
        if (renameat(dirFd_, name_.c_str(), dirFd_, leaf) != 0) return errno;
        name_.clear();
        return kOk;
    }

private:
    int dirFd_;
    Fd file_;
    std::string name_;
};

// copy_file_range is refused between some file systems and by some kernels; read and write then.
bool kernelCopyUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

ssize_t writeAll(int out, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = retryOnInterrupt([&] { return write(out, data + done, size - done); });
        if (n < 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

class ChunkCopier {
public:
    ChunkCopier(int in, int out) : in_(in), out_(out) {}

    // Bytes copied by one chunk, 0 at the end of the source, -1 with errno on failure.
    ssize_t next() {
        if (useKernel_) {
            const ssize_t n =
                retryOnInterrupt([&] { return copy_file_range(in_, nullptr, out_, nullptr, kChunk, 0); });
            // Some file systems report 0 at once without copying: let read() confirm the end.
            if (n > 0 || (n == 0 && anyCopied_)) return copied(n);
            if (n < 0 && !kernelCopyUnsupported(errno)) return -1;
            useKernel_ = false;
        }
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
        const ssize_t n = retryOnInterrupt([&] { return read(in_, buffer_.get(), kChunk); });
        if (n <= 0) return n;
        return copied(writeAll(out_, buffer_.get(), static_cast<std::size_t>(n)));
    }

private:
    ssize_t copied(ssize_t n) {
        if (n > 0) anyCopied_ = true;
        return n;
    }

    int in_;
    int out_;
    bool useKernel_ = true;
    bool anyCopied_ = false;
    std::unique_ptr<char[]> buffer_;
};

OsError copyContent(int in, int out, const CopyProgress& progress) {
    ChunkCopier copier(in, out);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = copier.next();
        if (n < 0) return errno;
        if (n == 0) return kOk;
        total += static_cast<std::uint64_t>(n);
        if (progress)
            if (const OsError stop = progress(total); stop != kOk) return stop;
    }
}

OsError copyMetadata(int out, const struct stat& source) {
    if (fchmod(out, source.st_mode & 07777) != 0) return errno;
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(out, times) != 0) return errno;
    return kOk;
}

}  // namespace

OsError copyFile(const std::string& source, const std::string& target, const CopyProgress& progress) {
    if (sameName(source, target)) return kErrSameFile;
    const PathAt from(source);
    Fd input;
    struct stat sourceStat;
    if (const OsError error = openRegularForReading(from, input, sourceStat); error != kOk) return error;
    const PathAt to(target, PathAt::Parent::Always);
    if (to.error() != kOk) return to.error();
    if (const OsError error = checkTarget(to, sourceStat); error != kOk) return error;

    TemporaryFile temporary(to.dir());
    OsError error = temporary.create();
    if (error == kOk) error = copyContent(input.get(), temporary.fd(), progress);
    if (error == kOk) error = copyMetadata(temporary.fd(), sourceStat);
    if (error == kOk) error = temporary.close();
    if (error == kOk) error = temporary.renameOver(to.leaf());
    return error;  // a temporary file not renamed is removed by its destructor, after the error was taken
}

}  // namespace platform::posix
