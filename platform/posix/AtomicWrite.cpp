// Whole-file writes through a temporary file: a script, a log or the profile store is either the new text
// or the old one, never a cut of either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"
#include "platform/posix/TemporaryFile.h"

namespace platform {

namespace {

using posix::Fd;
using posix::TemporaryFile;

constexpr int kMaxLinkHops = 40;  // the kernel's own limit for a lookup

// Where the file goes: its directory, held open, and its name there.
struct Destination {
    Fd directory;
    std::string leaf;
};

std::deque<std::string> componentsOf(std::string_view path) {
    std::deque<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find(kSep, start), path.size());
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The text of the link `link` is (an O_PATH descriptor of it): read from the descriptor, so that the link
// judged is the link read.
OsError linkText(int link, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlinkat(link, "", buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return kOk;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A link may be followed when its owner is the user running the program or the owner of the directory
// that holds it: only then is it not a trap someone else laid where both may write (the rule the kernel
// keeps for sticky directories, here wherever the link is).
bool trustedLink(int directory, const struct stat& link) {
    struct stat holder;
    if (fstat(directory, &holder) != 0) return false;
    return link.st_uid == geteuid() || link.st_uid == holder.st_uid;
}

// Resolves `path` one name at a time through descriptors, following a link (in any component, the last
// included) only when it is trusted: the directory the file goes in and its name there, reached through no
// link anyone else could have planted.
OsError destinationOf(const std::string& path, Destination& destination, std::string* refusedLink) {
    std::deque<std::string> pending = componentsOf(path);
    if (pending.empty()) return EISDIR;
    Fd directory(open(path.front() == kSep ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return errno;
    std::string reached = path.front() == kSep ? "" : ".";  // the text a refused link is named by
    for (int hops = 0; !pending.empty();) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".") continue;
        Fd next(openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            if (errno != ENOENT || !pending.empty()) return errno;
            destination.leaf = name;  // a new file
            break;
        }
        struct stat st;
        if (fstat(next.get(), &st) != 0) return errno;
        const std::string named = reached + kSep + name;
        if (S_ISLNK(st.st_mode)) {
            if (!trustedLink(directory.get(), st)) {
                if (refusedLink) *refusedLink = named;
                return kErrForeignLink;
            }
            if (++hops > kMaxLinkHops) return ELOOP;
            std::string text;
            if (const OsError error = linkText(next.get(), text); error != kOk) return error;
            if (text.empty()) return ENOENT;
            std::deque<std::string> target = componentsOf(text);
            pending.insert(pending.begin(), target.begin(), target.end());
            if (text.front() == kSep) {
                directory = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!directory) return errno;
                reached.clear();
            }
            // The last name may be a dangling link: the file is then made where it points.
            if (pending.empty()) return ENOENT;
            continue;
        }
        if (pending.empty()) {
            destination.leaf = name;
            break;
        }
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        directory = std::move(next);
        reached = named;
    }
    destination.directory = std::move(directory);
    return kOk;
}

// What the new file takes over from the one it replaces, if any.
struct Replaced {
    bool exists = false;
    bool ours = false;  // the user's, or the directory owner's: its owner and bits are kept
    struct stat st {};
};

OsError checkReplaced(const Destination& at, Replaced& replaced) {
    if (fstatat(at.directory.get(), at.leaf.c_str(), &replaced.st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kOk : errno;
    replaced.exists = true;
    // Another user's file where both may write (a name planted in /tmp ahead of the run) is not theirs to
    // keep: the new file is made as a new one, the user's own, and does not take over its owner and bits.
    struct stat directory;
    if (fstat(at.directory.get(), &directory) != 0) return errno;
    replaced.ours = replaced.st.st_uid == geteuid() || replaced.st.st_uid == directory.st_uid;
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
    if (!replaced.exists || !replaced.ours) return kOk;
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
    Destination at;
    if (const OsError error = destinationOf(requested, at, refusedLink); error != kOk) return error;
    Replaced replaced;
    if (const OsError error = checkReplaced(at, replaced); error != kOk) return error;

    TemporaryFile temporary(at.directory.get());
    OsError error = temporary.create(made == NewFile::Executable ? 0777
                                     : made == NewFile::Private  ? 0600
                                                                 : 0666);
    if (error == kOk) error = takeOver(temporary.fd(), replaced, made);
    if (error == kOk) error = posix::writeAll(temporary.fd(), bytes.data(), bytes.size());
    // Without the flush a crash soon after the rename could leave an empty file under the old name.
    if (error == kOk && fdatasync(temporary.fd()) != 0) error = errno;
    if (error == kOk) error = temporary.close();
    if (error == kOk) error = temporary.renameOver(at.leaf.c_str());
    return error;
}

}  // namespace platform
