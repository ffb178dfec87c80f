// Reading one directory by descriptor: children are opened relative to their parent, so neither the full
// path's length nor a symbolic link below the root matters.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "platform/posix/PathAt.h"

namespace platform {

namespace {

constexpr int kReadFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isSpecialFileType(unsigned char type) {
    return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

std::uint32_t readOnlyBit(const struct stat& st) {
    return (st.st_mode & S_IWUSR) ? 0u : std::uint32_t{kAttrReadOnly};
}

DirEntry entryOf(const char* name, const struct stat& st) {
    DirEntry entry;
    entry.name = name;
    if (S_ISDIR(st.st_mode)) {
        entry.attr = kAttrDirectory | readOnlyBit(st);
    } else {
        entry.attr = kAttrArchive | readOnlyBit(st);
        entry.size = st.st_size;
    }
    entry.stamp = packStamp(st.st_mtim.tv_sec);
    return entry;
}

// The kernel's record of one entry, as getdents64 fills the buffer with them.
struct KernelDirent {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// ".Trash" or ".Trash-" followed by a user id: the names of a volume's trash directories.
bool isVolumeTrashName(std::string_view name) {
    constexpr std::string_view kPrefix = ".Trash-";
    if (name == ".Trash") return true;
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return false;
    return std::all_of(name.begin() + kPrefix.size(), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The names a trash of the desktop has: the name alone tells most directories apart without a look at the
// disk.
bool isTrashName(std::string_view name) {
    return name == "Trash" || isVolumeTrashName(name);
}

// The directory open at `dirFd` is the top of its mount: ".." is on another volume, or is itself.
bool isTopOfVolume(int dirFd) {
    struct stat here;
    struct stat up;
    if (fstat(dirFd, &here) != 0 || fstatat(dirFd, "..", &up, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return here.st_dev != up.st_dev || here.st_ino == up.st_ino;
}

// The directory `name` (its status `st`) in the directory open at `dirFd` is a trash of the desktop.
bool isTrashDirectory(int dirFd, const char* name, const struct stat& st) {
    if (isVolumeTrashName(name)) return isTopOfVolume(dirFd);
    if (std::string_view(name) != "Trash") return false;
    struct stat home;
    return stat(homeTrashDirectory().c_str(), &home) == 0 && home.st_dev == st.st_dev &&
           home.st_ino == st.st_ino;
}

// Adds one directory entry to the listing, or counts it as a link, one of our temporaries or a trash, or
// leaves it out.
void addEntry(int dirFd, const char* name, unsigned char type, DirListing& listing) {
    if (isDotOrDotDot(name) || isSpecialFileType(type)) return;
    if (type == DT_LNK) {
        ++listing.symlinksSkipped;
        return;
    }
    // Only a file of ours has this name; no need to look at it more closely.
    if (type == DT_REG && isOurTemporaryName(name)) {
        ++listing.temporariesSkipped;
        return;
    }
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry removed since it was read is simply gone; any other failure marks the listing incomplete.
        if (errno != ENOENT && listing.error == kOk) listing.error = errno;
        return;
    }
    if (S_ISLNK(st.st_mode))
        ++listing.symlinksSkipped;
    else if (S_ISREG(st.st_mode) && isOurTemporaryName(name))
        ++listing.temporariesSkipped;
    else if (S_ISDIR(st.st_mode) && isTrashDirectory(dirFd, name, st))
        ++listing.trashesSkipped;
    else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        listing.entries.push_back(entryOf(name, st));
}

constexpr std::size_t kDirentBuffer = 64 * 1024;

}  // namespace

Directory Directory::open(const std::string& path) {
    Directory directory;
    const posix::PathAt at(path);
    directory.fd_ = at.error() == kOk ? openat(at.dir(), at.leaf(), kReadFlags) : -1;
    if (directory.fd_ < 0) directory.error_ = at.error() != kOk ? at.error() : errno;
    return directory;
}

Directory Directory::openChild(const std::string& name) const {
    Directory child;
    if (fd_ < 0) {
        child.error_ = error_ != kOk ? error_ : EBADF;
    } else if (name.empty() || name.find(kSep) != std::string::npos) {
        child.error_ = EINVAL;  // one name, never a path
    } else {
        child.fd_ = openat(fd_, name.c_str(), kReadFlags | O_NOFOLLOW);
        if (child.fd_ < 0) child.error_ = errno;
    }
    return child;
}

Directory::Directory(Directory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, kOk)) {}

Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, kOk);
    }
    return *this;
}

Directory::~Directory() {
    if (fd_ >= 0) close(fd_);
}

std::optional<FileId> Directory::identity() const {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Directory Directory::openParent() const {
    Directory parent;
    if (fd_ < 0) {
        parent.error_ = error_ != kOk ? error_ : EBADF;
        return parent;
    }
    parent.fd_ = openat(fd_, "..", kReadFlags);
    if (parent.fd_ < 0) parent.error_ = errno;
    return parent;
}

// Straight from the kernel, a buffer at a time: no second descriptor and no stream per directory.
DirListing Directory::read() const {
    DirListing listing;
    if (fd_ < 0) {
        listing.error = error_ != kOk ? error_ : EBADF;
        return listing;
    }
    if (lseek(fd_, 0, SEEK_SET) < 0) {
        listing.error = errno;
        return listing;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(kDirentBuffer);
    for (;;) {
        const long got = syscall(SYS_getdents64, fd_, buffer.get(), kDirentBuffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            listing.error = errno;
            break;
        }
        if (got == 0) break;
        for (long at = 0; at < got;) {
            const char* record = buffer.get() + at;
            unsigned short length;
            std::memcpy(&length, record + offsetof(KernelDirent, d_reclen), sizeof length);
            addEntry(fd_, record + offsetof(KernelDirent, d_name),
                     static_cast<unsigned char>(record[offsetof(KernelDirent, d_type)]), listing);
            at += length;
        }
    }
    return listing;
}

OsError Directory::removeEmptyChild(const std::string& name) const {
    if (fd_ < 0) return error_ != kOk ? error_ : EBADF;
    if (name.empty() || name.find(kSep) != std::string::npos) return EINVAL;
    return unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0 ? kOk : errno;
}

Directory Directory::failed(OsError error) {
    Directory directory;
    directory.error_ = error != kOk ? error : EBADF;
    return directory;
}

OsError FileOps::RemoveEmptyChild(const Directory& parent, const std::string& name, const std::string&) {
    return parent.removeEmptyChild(name);
}

Directory FileOps::OpenDirectory(const std::string& path) {
    return Directory::open(path);
}

Directory FileOps::OpenSubDirectory(const Directory& parent, const std::string& name, const std::string&) {
    return parent.openChild(name);
}

DirListing FileOps::ReadDirectory(const Directory& directory, const std::string&) {
    return directory.read();
}

bool insideTrash(const std::string& path, std::size_t root) {
    std::size_t start = std::min(root, path.size());
    while (start < path.size() && path[start] == kSep)
        ++start;
    // Every entry of a run passes here: only a component with a trash's name costs more than a look at the
    // text.
    for (std::size_t end; start < path.size(); start = end + 1) {
        end = std::min(path.find(kSep, start), path.size());
        if (!isTrashName(std::string_view(path).substr(start, end - start))) continue;
        const std::string name = path.substr(start, end - start);
        const std::string parent = start > 0 ? path.substr(0, start - 1) : std::string();
        const int dirFd = open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) continue;
        struct stat st;
        const bool trash = fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(st.st_mode) && isTrashDirectory(dirFd, name.c_str(), st);
        close(dirFd);
        if (trash) return true;
    }
    return false;
}

}  // namespace platform
