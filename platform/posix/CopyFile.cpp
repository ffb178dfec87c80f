#include "platform/posix/CopyFile.h"

#include <endian.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"
#include "platform/posix/TemporaryFile.h"

namespace platform::posix {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
// Past its first few mebibytes the kernel copies a file in chunks that double up to this: a big file costs
// few calls, and the bar still moves at every mebibyte of the first ones. Small enough that a stop asked
// between two chunks is seen within a fraction of a second even on a slow key (16 MiB at 40 MB/s).
constexpr off_t kGrowChunksFrom = off_t{8} << 20;
constexpr std::size_t kLargestKernelChunk = std::size_t{16} << 20;
constexpr int kNameAttempts = 100;

std::atomic<bool> namedTemporariesOnly{false};

bool ownerCannotWrite(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

// What must stay as it was from the moment the source is opened until it is deleted.
bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// An existing target may be replaced only when it is another regular file that is not read-only.
OsError checkTarget(const PathAt& target, const struct stat& source, bool& exists) {
    struct stat st;
    exists = false;
    if (fstatat(target.dir(), target.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kOk : errno;
    exists = true;
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) return kErrSameFile;
    if (S_ISLNK(st.st_mode)) return kErrLinkMet;
    if (!S_ISREG(st.st_mode)) return kErrNotRegular;
    if (ownerCannotWrite(st)) return EACCES;
    return kOk;
}

// ---- Content ----

// copy_file_range is refused between some file systems and by some kernels; pread and pwrite then.
bool kernelCopyUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

OsError writeAllAt(int fd, const char* data, std::size_t size, off_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n =
            retryOnInterrupt([&] { return pwrite(fd, data + done, size - done, offset + done); });
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return kOk;
}

// Copies ranges at the same offsets in source and copy, reporting the offset reached after each chunk.
class RangeCopier {
public:
    RangeCopier(int in, int out, const CopyProgress& progress) : in_(in), out_(out), progress_(progress) {}

    // [offset, end) of the source; a source that ends earlier stops the copy there (the check of the source
    // after the copy then fails it).
    OsError copy(off_t offset, off_t end) {
        while (offset < end) {
            const std::size_t chunk = useKernel_ ? kernelChunk_ : kChunk;
            const std::size_t want = std::min<std::size_t>(chunk, static_cast<std::size_t>(end - offset));
            const ssize_t n = next(offset, want);
            if (n < 0) return errno;
            if (n == 0) return kOk;
            offset += n;
            if (progress_)
                if (const OsError stop = progress_(static_cast<std::uint64_t>(offset)); stop != kOk)
                    return stop;
        }
        return kOk;
    }

private:
    // Bytes copied by one chunk, 0 at the end of the source, -1 with errno on failure.
    ssize_t next(off_t offset, std::size_t want) {
        if (useKernel_) {
            loff_t from = offset;
            loff_t to = offset;
            const ssize_t n =
                retryOnInterrupt([&] { return copy_file_range(in_, &from, out_, &to, want, 0); });
            // Some file systems report 0 at once without copying: let pread confirm the end.
            if (n > 0 || (n == 0 && anyCopied_)) {
                anyCopied_ = anyCopied_ || n > 0;
                if (offset >= kGrowChunksFrom) kernelChunk_ = std::min(kernelChunk_ * 2, kLargestKernelChunk);
                return n;
            }
            if (n < 0 && !kernelCopyUnsupported(errno)) return -1;
            useKernel_ = false;
        }
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
        const ssize_t n = retryOnInterrupt([&] { return pread(in_, buffer_.get(), want, offset); });
        if (n <= 0) return n;
        if (const OsError error = writeAllAt(out_, buffer_.get(), static_cast<std::size_t>(n), offset);
            error != kOk) {
            errno = error;
            return -1;
        }
        return n;
    }

    int in_;
    int out_;
    const CopyProgress& progress_;
    bool useKernel_ = true;
    bool anyCopied_ = false;
    std::size_t kernelChunk_ = kChunk;
    std::unique_ptr<char[]> buffer_;
};

// Devices whose file system refused to clone, so that their files are not offered again.
class CloneRefusals {
public:
    bool mayClone(dev_t device) {
        const std::lock_guard lock(mutex_);
        return std::find(refused_.begin(), refused_.end(), device) == refused_.end();
    }
    void refuse(dev_t device) {
        const std::lock_guard lock(mutex_);
        if (std::find(refused_.begin(), refused_.end(), device) == refused_.end()) refused_.push_back(device);
    }

private:
    std::mutex mutex_;
    std::vector<dev_t> refused_;
};

CloneRefusals& cloneRefusals() {
    static CloneRefusals refusals;
    return refusals;
}

// A clone shares the source's blocks: instant, and holes stay holes.
bool cloned(int in, int out, dev_t device) {
    if (!cloneRefusals().mayClone(device)) return false;
    if (ioctl(out, FICLONE, in) == 0) return true;
    // Another file system only says nothing about this one's ability.
    if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL || errno == ENOSYS)
        cloneRefusals().refuse(device);
    return false;
}

// Fewer blocks than the size needs: there may be holes to keep.
bool mayHaveHoles(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_blocks) * 512 < static_cast<std::int64_t>(st.st_size);
}

// Only the data ranges are copied; the holes between them stay holes, and the size is set at the end.
OsError copyDataRanges(int in, int out, off_t size, RangeCopier& copier) {
    for (off_t position = 0; position < size;) {
        const off_t data = lseek(in, position, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole up to the end
            if (errno == EINVAL || errno == EOPNOTSUPP) return copier.copy(position, size);
            return errno;
        }
        if (data >= size) break;
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0) return errno;
        hole = std::min(hole, size);
        if (const OsError error = copier.copy(data, hole); error != kOk) return error;
        position = hole;
    }
    return ftruncate(out, size) == 0 ? kOk : errno;
}

OsError copyContent(int in, int out, const struct stat& source, const CopyProgress& progress) {
    if (source.st_size == 0) return kOk;
    if (cloned(in, out, source.st_dev))
        return progress ? progress(static_cast<std::uint64_t>(source.st_size)) : kOk;
    RangeCopier copier(in, out, progress);
    if (mayHaveHoles(source)) return copyDataRanges(in, out, source.st_size, copier);
    return copier.copy(0, source.st_size);
}

// ---- Owner and special bits ----

// The permission bits the copy may carry: set-user-ID and set-group-ID only where the owner (the group) of
// the source could be given to the copy, so that a copy never hands out another user's privileges.
mode_t keepOwner(int out, const struct stat& source) {
    constexpr mode_t kSpecial = S_ISUID | S_ISGID;
    // The program never changes its user: asked once, not for every file.
    static const uid_t me = geteuid();
    static const gid_t myGroup = getegid();
    mode_t mode = source.st_mode & 07777;
    if (me == 0) return fchown(out, source.st_uid, source.st_gid) == 0 ? mode : mode & ~kSpecial;
    if (source.st_gid != myGroup && fchown(out, static_cast<uid_t>(-1), source.st_gid) != 0) {
        // A user may give the copy only a group he belongs to; failing to is no reason to refuse the copy.
    }
    if ((mode & kSpecial) == 0) return mode;
    struct stat copy;
    if (fstat(out, &copy) != 0 || copy.st_uid != source.st_uid) return mode & ~kSpecial;
    if (copy.st_gid != source.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    return mode;
}

// The process's umask, read where the system shows it (taking it with umask() would change it for a moment
// under the other threads); nullopt where it does not.
std::optional<mode_t> processUmask() {
    static const std::optional<mode_t> mask = []() -> std::optional<mode_t> {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("Umask:"))
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        return std::nullopt;
    }();
    return mask;
}

// The mode an unnamed copy may be made with so that no fchmod is needed afterwards: the source's own when
// the umask is known to leave it whole, it has no special bits, its owner may write it (setting the
// attributes needs that) and its group gets no more than others (until the owner is given the group is not
// the source's). nullopt otherwise: the copy is made 0600 and given its mode at the end. Nobody can open an
// unnamed file meanwhile.
std::optional<mode_t> unnamedCopyMode(const struct stat& source) {
    const mode_t mode = source.st_mode & 0777;
    const auto mask = processUmask();
    const bool groupNoMore = ((mode >> 3) & 07 & ~mode) == 0;
    if (!mask || (mode & *mask) != 0 || (source.st_mode & 07000) != 0 || (mode & S_IWUSR) == 0 ||
        !groupNoMore)
        return std::nullopt;
    return mode;
}

// ---- Extended attributes ----

constexpr const char* kAccessAcl = "system.posix_acl_access";

// What a copy takes along: the user's attributes; the security ones (capabilities, labels) and the trusted
// ones, which the system lists only to a process allowed to set them (trusted.* to root alone); and the
// file's access ACL. The other system.* names are a file system's own view of its metadata, overlay's own
// attributes steer the overlay they were written for, and security.evm signs this very inode: none of them
// means anything on a copy.
bool carried(std::string_view name) {
    if (name.starts_with("user.")) return !name.starts_with("user.overlay.");
    if (name.starts_with("trusted.")) return !name.starts_with("trusted.overlay.");
    if (name.starts_with("security.")) return name != "security.evm";
    return name == kAccessAcl;
}

// A file system without attributes, one that has no room for this one or does not take its name or value,
// and a system that does not let this user set it: the copy is good without it and goes on, the attribute
// named as not kept.
bool refused(int error) {
    return error == EOPNOTSUPP || error == EPERM || error == EACCES || error == E2BIG || error == ENOSPC ||
           error == EDQUOT || error == ERANGE || error == EINVAL;
}

// Nothing to list on a file system that has no attributes.
bool noAttributes(int error) {
    return error == EOPNOTSUPP || error == ENOSYS;
}

// The mode of a copy left without its ACL. With a mask, the group bits are the mask, the most that named
// users and groups may get; without those entries the group bits must be the owning group's own, so that
// nobody gets more from the copy than from the source. An ACL that cannot be read leaves the group nothing.
mode_t withoutAcl(mode_t mode, const char* acl, std::size_t size) {
    constexpr unsigned kAll = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    unsigned group = 0;
    unsigned mask = kAll;
    for (std::size_t at = sizeof(posix_acl_xattr_header); at + sizeof(posix_acl_xattr_entry) <= size;
         at += sizeof(posix_acl_xattr_entry)) {
        posix_acl_xattr_entry entry;
        std::memcpy(&entry, acl + at, sizeof entry);
        const unsigned permissions = le16toh(entry.e_perm) & kAll;
        if (le16toh(entry.e_tag) == ACL_GROUP_OBJ) group = permissions;
        if (le16toh(entry.e_tag) == ACL_MASK) mask = permissions;
    }
    return (mode & ~static_cast<mode_t>(S_IRWXG)) | (mode & ((group & mask) << 3));
}

// A list of names or a value, read where it fits: on the stack first, so that a file without attributes
// costs one call and no allocation, on the heap when the system says it is bigger.
class AttributeBuffer {
public:
    // Calls read(buffer, capacity) until the answer fits; its size, or -1 with errno.
    template <typename Read>
    ssize_t fill(Read read) {
        data_ = small_;
        ssize_t size = read(data_, sizeof small_);
        while (size < 0 && errno == ERANGE) {
            const ssize_t needed = read(nullptr, 0);
            if (needed <= 0) return needed;
            large_.resize(static_cast<std::size_t>(needed));
            data_ = large_.data();
            size = read(data_, large_.size());
        }
        return size;
    }
    const char* data() const { return data_; }

private:
    static constexpr std::size_t kSmall = 1024;
    char small_[kSmall];
    std::vector<char> large_;
    char* data_ = small_;
};

// Gives the copy the attributes of the source, on the descriptors. The names the copy could not be given go
// to `notKept`; an ACL among them narrows `mode`. A failure that is no refusal fails the copy, as a failed
// write of its content would.
OsError copyAttributes(int in, int out, std::vector<std::string>& notKept, mode_t& mode, bool& any) {
    AttributeBuffer names;
    const ssize_t listed =
        names.fill([&](char* buffer, std::size_t capacity) { return flistxattr(in, buffer, capacity); });
    any = listed > 0;
    if (listed <= 0) return listed == 0 || noAttributes(errno) ? kOk : errno;
    AttributeBuffer value;
    const char* const end = names.data() + listed;
    for (const char* name = names.data(); name < end; name += std::strlen(name) + 1) {
        if (!carried(name)) continue;
        const ssize_t size = value.fill(
            [&](char* buffer, std::size_t capacity) { return fgetxattr(in, name, buffer, capacity); });
        if (size < 0 && errno == ENODATA) continue;  // removed since it was listed
        if (size >= 0 && fsetxattr(out, name, value.data(), static_cast<std::size_t>(size), 0) == 0) continue;
        if (!refused(errno)) return errno;
        notKept.emplace_back(name);
        if (std::strcmp(name, kAccessAcl) == 0)
            mode = withoutAcl(mode, value.data(), size < 0 ? 0 : static_cast<std::size_t>(size));
    }
    // Named in one order whatever order the file system lists them in.
    std::sort(notKept.begin(), notKept.end());
    return kOk;
}

// ---- The staged copy ----

// An unnamed file needs a link to get a name. Linking an open descriptor needs a privilege that the
// /proc path does not.
OsError linkDescriptor(int fd, int dir, const char* name) {
    if (linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return kOk;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, proc.c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0 ? kOk : errno;
}

OsError renameWithoutReplacing(int dir, const std::string& from, const char* to) {
    if (renameat2(dir, from.c_str(), dir, to, RENAME_NOREPLACE) == 0) return kOk;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (linkat(dir, from.c_str(), dir, to, 0) != 0) return errno;
    unlinkat(dir, from.c_str(), 0);
    return kOk;
}

std::string directoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class PosixStagedCopy final : public StagedCopy {
public:
    PosixStagedCopy(const Place& source, const Place& target, Replace replace)
        : from_(source), to_(target), replace_(replace), targetDirectory_(directoryPrefix(target.path)) {}
    ~PosixStagedCopy() override { drop(); }

    OsError stage(const CopyProgress& progress) {
        if (const OsError error = openRegularForReading(from_, input_, source_); error != kOk) return error;
        if (to_.error() != kOk) return to_.error();
        if (const OsError error = checkTarget(to_, source_, targetExisted_); error != kOk) return error;
        if (targetExisted_ && replace_ == Replace::No) return EEXIST;
        if (const OsError error = createOutput(); error != kOk) return error;
        if (const OsError error = copyContent(input_.get(), output_.get(), source_, progress); error != kOk)
            return error;
        if (const OsError error = sourceUnchanged(); error != kOk) return error;
        // After the owner, whose change drops file capabilities, and before the mode, which may take away
        // the write access that setting the user's attributes needs.
        mode_t mode = keepOwner(output_.get(), source_);
        bool attributes = false;
        if (const OsError error = copyAttributes(input_.get(), output_.get(), notKept_, mode, attributes);
            error != kOk)
            return error;
        // A copy made with its mode already keeps it: no attribute (an ACL) narrowed it since.
        if ((attributes || mode != createdMode_) && fchmod(output_.get(), mode) != 0) return errno;
        const timespec times[2] = {source_.st_atim, source_.st_mtim};
        return futimens(output_.get(), times) == 0 ? kOk : errno;
    }

    OsError flush() {
        if (fsync(output_.get()) != 0) return errno;
        durable_ = true;
        return kOk;
    }

    OsError place() {
        if (placed_) return kOk;
        OsError error = EEXIST;
        if (!targetExisted_ || replace_ == Replace::No) error = putWithoutReplacing();
        // A target that appeared since the copy was staged is replaced as one that was there.
        if (error == EEXIST && replace_ == Replace::Yes) error = putReplacing();
        return error == kOk ? placedNow() : error;
    }

    OsError placeIfFree() {
        if (placed_) return kOk;
        const OsError error = putWithoutReplacing();
        return error == kOk ? placedNow() : error;
    }

    OsError deleteSource() {
        if (!placed_) return EINVAL;
        struct stat now;
        if (fstatat(from_.dir(), from_.leaf(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (now.st_dev != source_.st_dev || now.st_ino != source_.st_ino) return kErrSourceChanged;
        if (const OsError error = sourceUnchanged(); error != kOk) return error;
        if (ownerCannotWrite(now)) return EACCES;
        return unlinkat(from_.dir(), from_.leaf(), 0) == 0 ? kOk : errno;
    }

    bool placed() const override { return placed_; }

    std::vector<std::string> attributesNotKept() const override { return notKept_; }

    std::string temporaryPath() const override {
        return placed_ || name_.empty() ? std::string() : targetDirectory_ + name_;
    }

    OsError drop() override {
        if (placed_) return kOk;
        output_.reset();
        if (name_.empty()) return kOk;
        if (unlinkat(to_.dir(), to_.beside(name_).c_str(), 0) != 0 && errno != ENOENT) return errno;
        name_.clear();
        return kOk;
    }

private:
    // Unnamed where the file system allows, so that nothing is left if the process dies during the copy.
    OsError createOutput() {
        if (namedTemporariesOnly.load(std::memory_order_relaxed)) return createNamed(output_);
        const std::optional<mode_t> mode = unnamedCopyMode(source_);
        const int fd =
            openat(to_.dir(), to_.parent().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode.value_or(0600));
        if (fd >= 0) {
            output_ = Fd(fd);
            createdMode_ = mode.value_or(kUnknownMode);
            return kOk;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        return createNamed(output_);
    }

    OsError createNamed(Fd& file) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = randomTemporaryName();
            file = Fd(
                openat(to_.dir(), to_.beside(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file) {
                name_ = std::move(name);
                return kOk;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    OsError placedNow() {
        placed_ = true;
        name_.clear();
        output_.reset();
        return durable_ ? syncDirectory() : kOk;
    }

    OsError sourceUnchanged() const {
        struct stat now;
        if (fstat(input_.get(), &now) != 0) return errno;
        return sameState(now, source_) ? kOk : kErrSourceChanged;
    }

    OsError putWithoutReplacing() {
        if (name_.empty()) return linkDescriptor(output_.get(), to_.dir(), to_.leaf());
        return renameWithoutReplacing(to_.dir(), to_.beside(name_), to_.leaf());
    }

    // The one place where an existing target is replaced: checked again, then renamed over.
    OsError putReplacing() {
        bool exists = false;
        if (const OsError error = checkTarget(to_, source_, exists); error != kOk) return error;
        if (!exists) return putWithoutReplacing();
        if (name_.empty()) {
            if (const OsError error = nameUnnamed(); error != kOk) return error;
        }
        return renameat(to_.dir(), to_.beside(name_).c_str(), to_.dir(), to_.leaf()) == 0 ? kOk : errno;
    }

    // A rename needs a name to start from: the unnamed copy gets a hidden one beside the target.
    OsError nameUnnamed() {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = randomTemporaryName();
            const OsError error = linkDescriptor(output_.get(), to_.dir(), to_.beside(name).c_str());
            if (error == kOk) {
                name_ = std::move(name);
                return kOk;
            }
            if (error != EEXIST) return error;
        }
        return EEXIST;
    }

    OsError syncDirectory() const {
        const Fd directory(openat(to_.dir(), to_.parent().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!directory) return errno;
        return fsync(directory.get()) == 0 ? kOk : errno;
    }

    const PathAt from_;
    const PathAt to_;
    const Replace replace_;
    const std::string targetDirectory_;  // for naming a temporary file left behind
    Fd input_;
    struct stat source_ {};
    Fd output_;
    std::string name_;                  // the hidden name of the copy, "" while it has none
    std::vector<std::string> notKept_;  // attributes of the source that the copy could not be given
    static constexpr mode_t kUnknownMode = ~mode_t{0};
    mode_t createdMode_ = kUnknownMode;  // the mode the copy has from its making, when known for sure
    bool targetExisted_ = false;
    bool durable_ = false;
    bool placed_ = false;
};

PosixStagedCopy& ours(StagedCopy& staged) {
    return static_cast<PosixStagedCopy&>(staged);
}

}  // namespace

OsError stageCopy(const Place& source, const Place& target, Replace replace, const CopyProgress& progress,
                  std::unique_ptr<StagedCopy>& staged) {
    staged.reset();
    if (sameName(source.path, target.path)) return kErrSameFile;
    auto copy = std::make_unique<PosixStagedCopy>(source, target, replace);
    const OsError error = copy->stage(progress);
    if (error == kOk) {
        staged = std::move(copy);
        return kOk;
    }
    // A hidden file that cannot be removed is handed back so that the failure can name it.
    if (copy->drop() != kOk) staged = std::move(copy);
    return error;
}

void useNamedTemporariesOnly(bool enabled) {
    namedTemporariesOnly.store(enabled, std::memory_order_relaxed);
}

OsError flushStaged(StagedCopy& staged) {
    return ours(staged).flush();
}

OsError placeStaged(StagedCopy& staged) {
    return ours(staged).place();
}

OsError placeStagedIfFree(StagedCopy& staged) {
    return ours(staged).placeIfFree();
}

OsError deleteCopiedSource(StagedCopy& staged) {
    return ours(staged).deleteSource();
}

OsError checkDeletable(const Place& path) {
    const PathAt at(path);
    if (at.error() != kOk) return at.error();
    struct stat st;
    if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISLNK(st.st_mode)) return kErrLinkMet;
    if (!S_ISREG(st.st_mode)) return kErrNotRegular;
    if (ownerCannotWrite(st)) return EACCES;
    // Removing a name takes write access to its directory (a read-only file system answers here too) and,
    // in a sticky directory, owning the file or the directory.
    const std::string parent = at.parent();
    if (faccessat(at.dir(), parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
    struct stat directory;
    if (fstatat(at.dir(), parent.c_str(), &directory, 0) != 0) return errno;
    const uid_t me = geteuid();
    if ((directory.st_mode & S_ISVTX) != 0 && me != 0 && me != st.st_uid && me != directory.st_uid)
        return EPERM;
    return kOk;
}

}  // namespace platform::posix
