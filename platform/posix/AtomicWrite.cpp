// Whole-file writes through a temporary file: a script, a log or the profile store is either the new text
// or the old one, never a cut of either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/posix/PathAt.h"
#include "platform/posix/TemporaryFile.h"

namespace platform {

namespace {

using posix::PathAt;
using posix::TemporaryFile;

constexpr int kMaxLinkHops = 40;  // the kernel's own limit for a lookup

// The path a link at `path` names, relative links taken from the link's directory.
std::string linkDestination(const std::string& path, const std::string& text) {
    if (!text.empty() && text.front() == kSep) return text;
    const std::size_t slash = path.rfind(kSep);
    return slash == std::string::npos ? text : path.substr(0, slash + 1) + text;
}

OsError readLink(const PathAt& at, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlinkat(at.dir(), at.leaf(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return kOk;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A link may be followed when its owner is the user running the program or the owner of its directory:
// only then is it not a trap someone else laid in a directory both may write to.
bool trustedLink(const PathAt& at, const struct stat& link) {
    struct stat directory;
    if (fstat(at.dir(), &directory) != 0) return false;
    return link.st_uid == geteuid() || link.st_uid == directory.st_uid;
}

// Follows links at the last component until a name that is not a link (or does not exist).
OsError finalPath(std::string& path, std::string* refusedLink) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const PathAt at(path, PathAt::Parent::Always);
        if (at.error() != kOk) return at.error();
        struct stat st;
        if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? kOk : errno;
        if (!S_ISLNK(st.st_mode)) return kOk;
        if (!trustedLink(at, st)) {
            if (refusedLink) *refusedLink = path;
            return kErrForeignLink;
        }
        std::string text;
        if (const OsError error = readLink(at, text); error != kOk) return error;
        path = linkDestination(path, text);
    }
    return ELOOP;
}

// What the new file takes over from the one it replaces, if any.
struct Replaced {
    bool exists = false;
    struct stat st {};
};

OsError checkReplaced(const PathAt& at, Replaced& replaced) {
    if (fstatat(at.dir(), at.leaf(), &replaced.st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kOk : errno;
    replaced.exists = true;
    if (S_ISDIR(replaced.st.st_mode)) return EISDIR;
    if (!S_ISREG(replaced.st.st_mode)) return kErrNotRegular;
    if ((replaced.st.st_mode & S_IWUSR) == 0) return EACCES;
    return kOk;
}

// An executable file may be run by whoever may read it.
mode_t withExecuteBits(mode_t mode) {
    return mode | ((mode & 0444) >> 2);
}

OsError takeOver(int fd, const Replaced& replaced, NewFile made) {
    const bool executable = made == NewFile::Executable;
    if (!replaced.exists) return kOk;
    // Owner and group stay only where we may give them (as root, or on our own file): not being able to is
    // no reason to refuse the write.
    [[maybe_unused]] const bool ownerKept = fchown(fd, replaced.st.st_uid, replaced.st.st_gid) == 0;
    const mode_t mode = replaced.st.st_mode & 07777;
    return fchmod(fd, executable ? withExecuteBits(mode) : mode) == 0 ? kOk : errno;
}

}  // namespace

OsError writeFileAtomically(const std::string& requested, std::string_view bytes, NewFile made,
                            std::string* refusedLink) {
    if (requested.empty()) return ENOENT;
    std::string path = requested;
    if (const OsError error = finalPath(path, refusedLink); error != kOk) return error;
    const PathAt at(path, PathAt::Parent::Always);
    if (at.error() != kOk) return at.error();
    Replaced replaced;
    if (const OsError error = checkReplaced(at, replaced); error != kOk) return error;

    TemporaryFile temporary(at.dir());
    OsError error = temporary.create(made == NewFile::Executable ? 0777
                                     : made == NewFile::Private  ? 0600
                                                                 : 0666);
    if (error == kOk) error = takeOver(temporary.fd(), replaced, made);
    if (error == kOk) error = posix::writeAll(temporary.fd(), bytes.data(), bytes.size());
    // Without the flush a crash soon after the rename could leave an empty file under the old name.
    if (error == kOk && fdatasync(temporary.fd()) != 0) error = errno;
    if (error == kOk) error = temporary.close();
    if (error == kOk) error = temporary.renameOver(at.leaf());
    return error;
}

}  // namespace platform
