// Reading one directory by descriptor: children are opened relative to their parent, so neither the full
// path's length nor a symbolic link below the root matters.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileSystem.h"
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

// Adds one directory entry to the listing, or counts it as a link, or leaves it out.
void addEntry(int dirFd, const dirent& found, DirListing& listing) {
    if (isDotOrDotDot(found.d_name) || isSpecialFileType(found.d_type)) return;
    if (found.d_type == DT_LNK) {
        ++listing.symlinksSkipped;
        return;
    }
    struct stat st;
    if (fstatat(dirFd, found.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry removed since readdir is simply gone; any other failure marks the listing incomplete.
        if (errno != ENOENT && listing.error == kOk) listing.error = errno;
        return;
    }
    if (S_ISLNK(st.st_mode))
        ++listing.symlinksSkipped;
    else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        listing.entries.push_back(entryOf(found.d_name, st));
}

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

DirListing Directory::read() const {
    DirListing listing;
    if (fd_ < 0) {
        listing.error = error_ != kOk ? error_ : EBADF;
        return listing;
    }
    // The stream gets its own descriptor; it shares the position with fd_, hence the rewind.
    const int streamFd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    DIR* stream = streamFd >= 0 ? fdopendir(streamFd) : nullptr;
    if (!stream) {
        listing.error = errno;
        if (streamFd >= 0) close(streamFd);
        return listing;
    }
    rewinddir(stream);
    for (;;) {
        errno = 0;
        const dirent* found = readdir(stream);
        if (!found) {
            if (errno != 0) listing.error = errno;
            break;
        }
        addEntry(fd_, *found, listing);
    }
    closedir(stream);
    return listing;
}

}  // namespace platform
