#include "platform/posix/CopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"
#include "platform/posix/TemporaryFile.h"

namespace platform::posix {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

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

// copy_file_range is refused between some file systems and by some kernels; read and write then.
bool kernelCopyUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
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
        if (const OsError error = writeAll(out_, buffer_.get(), static_cast<std::size_t>(n)); error != kOk) {
            errno = error;
            return -1;
        }
        return copied(n);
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

// The content, permission bits and times of `source` in a new temporary file in the target's directory.
OsError copyIntoTemporary(const std::string& source, const PathAt& to, const CopyProgress& progress,
                          TemporaryFile& temporary) {
    const PathAt from(source);
    Fd input;
    struct stat sourceStat;
    if (const OsError error = openRegularForReading(from, input, sourceStat); error != kOk) return error;
    if (to.error() != kOk) return to.error();
    if (const OsError error = checkTarget(to, sourceStat); error != kOk) return error;
    OsError error = temporary.create();
    if (error == kOk) error = copyContent(input.get(), temporary.fd(), progress);
    if (error == kOk) error = copyMetadata(temporary.fd(), sourceStat);
    if (error == kOk) error = temporary.close();
    return error;
}

// The directory part of a path as PathAt splits it, with the separator, for naming a file beside it.
std::string directoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A temporary file beside the target, named relative to the directory the PathAt holds open, or by the
// directory's path when the target's path is short enough to need none (saving an open per copy).
TemporaryFile temporaryBeside(const PathAt& to, const std::string& target) {
    return TemporaryFile(to.dir(), to.dir() == AT_FDCWD ? directoryPrefix(target) : std::string());
}

}  // namespace

OsError copyFile(const std::string& source, const std::string& target, const CopyProgress& progress) {
    if (sameName(source, target)) return kErrSameFile;
    const PathAt to(target);
    TemporaryFile temporary = temporaryBeside(to, target);
    OsError error = copyIntoTemporary(source, to, progress, temporary);
    if (error == kOk) error = temporary.renameOver(to.leaf());
    return error;  // a temporary file not renamed is removed by its destructor, after the error was taken
}

OsError copyToTemporary(const std::string& source, const std::string& target, const CopyProgress& progress,
                        std::string& temporaryPath) {
    temporaryPath.clear();
    if (sameName(source, target)) return kErrSameFile;
    const PathAt to(target);
    TemporaryFile temporary = temporaryBeside(to, target);
    if (const OsError error = copyIntoTemporary(source, to, progress, temporary); error != kOk) return error;
    const std::string name = temporary.keep();
    temporaryPath = to.dir() == AT_FDCWD ? name : directoryPrefix(target) + name;
    return kOk;
}

OsError renameOver(const std::string& from, const std::string& target) {
    if (sameName(from, target)) return kErrSameFile;
    const PathAt source(from);
    if (source.error() != kOk) return source.error();
    struct stat sourceStat;
    if (fstatat(source.dir(), source.leaf(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const PathAt to(target);
    if (to.error() != kOk) return to.error();
    if (const OsError error = checkTarget(to, sourceStat); error != kOk) return error;
    if (renameat(source.dir(), source.leaf(), to.dir(), to.leaf()) != 0) return errno;
    return kOk;
}

}  // namespace platform::posix
