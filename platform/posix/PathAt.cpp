#include "platform/posix/PathAt.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/posix/Fd.h"

namespace platform::posix {

namespace {

constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens `relative` below `from` in pieces shorter than PATH_MAX, each cut at a separator.
int openInPieces(int from, std::string_view relative) {
    int current = from;
    std::string piece;
    auto descend = [&]() {
        const int next = openat(current, piece.c_str(), kPathFlags);
        const int saved = errno;
        if (current != from) close(current);
        errno = saved;
        current = next;
        piece.clear();
        return next >= 0;
    };
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (!piece.empty() && piece.size() + 1 + component.size() >= PATH_MAX && !descend()) return -1;
        if (!piece.empty()) piece += '/';
        piece += component;
    }
    if (!piece.empty() && !descend()) return -1;
    // The path named `from` itself ("/" or "."): give a descriptor the caller may close.
    if (current == from) return openat(from, ".", kPathFlags);
    return current;
}

// The components of a relative path, empty ones (doubled separators) left out.
std::vector<std::string_view> componentsOf(std::string_view relative) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        if (end > start) parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::atomic<bool> openat2Missing{false};
std::atomic<bool> componentWalkOnly{false};

bool isLinkAt(int dir, const std::string& name) {
    struct stat st;
    return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Replaces the descriptor `current` (closing it unless it is `from`) by `next`, keeping errno.
int stepTo(int from, int current, int next) {
    const int saved = errno;
    if (current != from) close(current);
    errno = saved;
    return next;
}

// One directory at a time with O_NOFOLLOW, as kernels without openat2 allow. ".." would leave the tree.
int walkComponents(int from, const std::vector<std::string_view>& parts, OsError& error) {
    int current = from;
    for (const std::string_view part : parts) {
        const std::string name(part);
        if (name == "..") {
            error = EXDEV;
            return stepTo(from, current, -1);
        }
        const int next = openat(current, name.c_str(), kPathFlags | O_NOFOLLOW);
        if (next < 0) {
            error = (errno == ENOTDIR || errno == ELOOP) && isLinkAt(current, name) ? kErrLinkMet : errno;
            return stepTo(from, current, -1);
        }
        current = stepTo(from, current, next);
    }
    if (current == from) current = openat(from, ".", kPathFlags);
    if (current < 0) error = errno;
    return current;
}

// openat2 on pieces shorter than PATH_MAX. ENOSYS reports a kernel without it (the caller then walks).
int openat2InPieces(int from, const std::vector<std::string_view>& parts, OsError& error) {
    int current = from;
    std::string piece;
    open_how how{};
    how.flags = kPathFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    auto descend = [&]() {
        const int next = static_cast<int>(syscall(SYS_openat2, current, piece.c_str(), &how, sizeof how));
        if (next < 0) error = errno == ELOOP ? kErrLinkMet : errno;
        current = stepTo(from, current, next);
        piece.clear();
        return next >= 0;
    };
    for (const std::string_view part : parts) {
        if (!piece.empty() && piece.size() + 1 + part.size() >= PATH_MAX && !descend()) return -1;
        if (!piece.empty()) piece += '/';
        piece += part;
    }
    if (!piece.empty() && !descend()) return -1;
    if (current == from) current = openat(from, ".", kPathFlags);
    if (current < 0) error = errno;
    return current;
}

// The root text without its trailing separators, as a scan and the actions under it both spell it.
std::string rootKey(std::string text) {
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::optional<FileId> identityOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The directories the last scan of each side walked, by their root text.
class PinnedRoots {
public:
    void pin(int side, const std::string& text, std::optional<FileId> id) {
        if (side < 1 || side > 2) return;
        const std::lock_guard lock(mutex_);
        Pin& entry = sides_[std::size_t(side - 1)];
        entry.text = rootKey(text);
        entry.id = id;
    }
    // Whether the open root `fd` named by `text` is another directory than its scan walked.
    bool differs(const std::string& text, int fd) {
        std::optional<FileId> pinned;
        {
            const std::string key = rootKey(text);
            const std::lock_guard lock(mutex_);
            for (const Pin& entry : sides_)
                if (entry.id && entry.text == key) pinned = entry.id;
        }
        return pinned && identityOf(fd) != pinned;
    }

private:
    struct Pin {
        std::string text;
        std::optional<FileId> id;
    };
    std::mutex mutex_;
    std::array<Pin, 2> sides_;
};

PinnedRoots& pinnedRoots() {
    static PinnedRoots pins;
    return pins;
}

// The roots of the open run, by their text.
class RunRoots {
public:
    void begin() {
        const std::lock_guard lock(mutex_);
        ++depth_;
    }
    void end() {
        const std::lock_guard lock(mutex_);
        if (depth_ > 0 && --depth_ == 0) {
            roots_.clear();
            parents_ = {};
        }
    }
    // The root's descriptor, shared while a run is open; null with `error` set when it cannot be opened or
    // is no longer the directory its scan walked.
    std::shared_ptr<const Fd> open(const std::string& text, OsError& error) {
        {
            const std::lock_guard lock(mutex_);
            if (depth_ == 0) return opened(text, error);
            if (const auto it = roots_.find(text); it != roots_.end()) return it->second;
        }
        auto root = opened(text, error);
        if (!root) return root;
        const std::lock_guard lock(mutex_);
        if (depth_ == 0) return root;
        return roots_.try_emplace(text, std::move(root)).first->second;
    }

    bool inRun() {
        const std::lock_guard lock(mutex_);
        return depth_ > 0;
    }

    // A parent directory opened beneath a root, kept for the next entries of the run.
    struct KeptParent {
        std::string root;      // the root's text
        std::string relative;  // the text below the root, as the entry's path spells it
        std::shared_ptr<const Fd> dir;
        FileId id;
        std::string up;  // "..", "../..": from the directory back to the root
        FileId rootId;
    };

    // The directory kept for `relative` below the root `rootText`; none outside a run or when none is
    // kept. The caller checks it still stands there.
    std::optional<KeptParent> parent(const std::string& rootText, std::string_view relative) {
        const std::lock_guard lock(mutex_);
        if (depth_ == 0) return std::nullopt;
        for (const KeptParent& kept : parents_)
            if (kept.dir && kept.relative == relative && kept.root == rootText) return kept;
        return std::nullopt;
    }
    // A plan in walk order names the same few directories many times in a row, on each side.
    void keepParent(KeptParent kept) {
        const std::lock_guard lock(mutex_);
        if (depth_ == 0) return;
        parents_[nextParent_++ % parents_.size()] = std::move(kept);
    }

private:
    static std::shared_ptr<const Fd> opened(const std::string& text, OsError& error) {
        Fd fd(openDirectoryPath(text));
        if (!fd) {
            error = errno == 0 ? EIO : errno;
            return nullptr;
        }
        if (pinnedRoots().differs(text, fd.get())) {
            error = kErrRootChanged;
            return nullptr;
        }
        return std::make_shared<const Fd>(std::move(fd));
    }

    std::mutex mutex_;
    int depth_ = 0;
    std::unordered_map<std::string, std::shared_ptr<const Fd>> roots_;
    // A few slots, enough for the source and target directories that the main thread and the workers
    // are at; the oldest goes first.
    std::array<KeptParent, 8> parents_;
    std::size_t nextParent_ = 0;
};

RunRoots& runRoots() {
    static RunRoots roots;
    return roots;
}

}  // namespace

void beginRun() {
    runRoots().begin();
}

void endRun() {
    runRoots().end();
}

}  // namespace platform::posix

namespace platform {

void pinScannedRoot(int side, const std::string& text, std::optional<FileId> id) {
    posix::pinnedRoots().pin(side, text, id);
}

bool rootChangedSinceScan(const std::string& text) {
    const posix::Fd fd(posix::openDirectoryPath(text));
    return fd && posix::pinnedRoots().differs(text, fd.get());
}

std::optional<FileId> runRootIdentity(const std::string& text, OsError* why, std::string* where) {
    OsError error = kOk;
    const std::shared_ptr<const posix::Fd> root = posix::runRoots().open(text, error);
    std::optional<FileId> id = root ? posix::identityOf(root->get()) : std::nullopt;
    if (!id && why) *why = error == kOk ? EIO : error;
    if (where) {
        where->clear();
        if (id) {
            // The very directory opened, not the text looked up again.
            char buffer[PATH_MAX + 1];
            const std::string link = "/proc/self/fd/" + std::to_string(root->get());
            const ssize_t n = readlink(link.c_str(), buffer, PATH_MAX);
            if (n > 0 && buffer[0] == '/') where->assign(buffer, static_cast<std::size_t>(n));
        }
    }
    return id;
}

OsError setOwnerAndGroup(const Place& place, std::uint32_t owner, std::uint32_t group) {
    const posix::PathAt at(place);
    if (at.error() != kOk) return at.error();
    struct stat st;
    if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (st.st_uid == owner && st.st_gid == group) return kOk;
    return fchownat(at.dir(), at.leaf(), owner, group, AT_SYMLINK_NOFOLLOW) == 0 ? kOk : errno;
}

OsError setPermissionBits(const Place& place, std::uint32_t mode) {
    const posix::PathAt at(place);
    if (at.error() != kOk) return at.error();
    struct stat st;
    if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return kErrLinkMet;  // fchmodat cannot be kept off a link's target otherwise
    return fchmodat(at.dir(), at.leaf(), mode & 07777, 0) == 0 ? kOk : errno;
}

}  // namespace platform

namespace platform::posix {

int openDirectoryPath(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (path.size() < PATH_MAX) return openat(AT_FDCWD, path.c_str(), kPathFlags);
    if (path.front() != '/') return openInPieces(AT_FDCWD, path);
    const int root = open("/", kPathFlags);
    if (root < 0) return -1;
    const int result = openInPieces(root, std::string_view(path).substr(1));
    const int saved = errno;
    close(root);
    errno = saved;
    return result;
}

int openBeneath(int from, std::string_view relative, OsError& error) {
    error = kOk;
    const std::vector<std::string_view> parts = componentsOf(relative);
    if (!componentWalkOnly.load(std::memory_order_relaxed) &&
        !openat2Missing.load(std::memory_order_relaxed)) {
        const int fd = openat2InPieces(from, parts, error);
        if (fd >= 0 || error != ENOSYS) return fd;
        openat2Missing.store(true, std::memory_order_relaxed);
    }
    return walkComponents(from, parts, error);
}

void useComponentWalkOnly(bool enabled) {
    componentWalkOnly.store(enabled, std::memory_order_relaxed);
}

PathAt::PathAt(const Place& place, Parent parent) : dir_(AT_FDCWD) {
    const std::string& path = place.path;
    const std::size_t slash = path.rfind('/');
    const bool rooted = place.root != Place::kParentIsRoot && place.root <= path.size();
    // Below the root, the parent must be reached without links when it is not the root itself.
    if (rooted && slash != std::string::npos && slash > place.root &&
        !componentsOf(std::string_view(path).substr(place.root, slash - place.root)).empty()) {
        openParentBeneath(path, place.root, slash);
        return;
    }
    // A leaf right in its root: the run's descriptor of the root, so a root swapped since is not followed.
    if (rooted && place.root > 0 && slash != std::string::npos && slash + 1 < path.size() &&
        !componentsOf(std::string_view(path).substr(place.root)).empty()) {
        openParentAtRoot(path, place.root, slash);
        return;
    }
    if (parent == Parent::IfLong && path.size() < PATH_MAX) {
        leaf_ = path;
        if (slash != std::string::npos) prefix_ = path.substr(0, slash + 1);
        return;
    }
    openParentByPath(path, slash);
}

void PathAt::openParentByPath(const std::string& path, std::size_t slash) {
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    leaf_ = slash == std::string::npos ? path : path.substr(slash + 1);
    dir_ = openDirectoryPath(directory);
    if (dir_ < 0) {
        error_ = errno;
        return;
    }
    ownsDir_ = true;
}

void PathAt::openParentBeneath(const std::string& path, std::size_t root, std::size_t slash) {
    leaf_ = path.substr(slash + 1);
    const std::string rootText = root == 0 ? "." : path.substr(0, root);
    const std::shared_ptr<const Fd> rootFd = runRoots().open(rootText, error_);
    if (!rootFd) return;
    const std::string_view relative = std::string_view(path).substr(root, slash - root);
    if (reuseKeptParent(rootText, rootFd->get(), relative)) return;
    dir_ = openBeneath(rootFd->get(), relative, error_);
    if (dir_ < 0) {
        if (error_ == kOk) error_ = EIO;
        return;
    }
    keepParent(rootText, rootFd->get(), relative);
}

namespace {

bool sameId(const struct stat& st, const FileId& id) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} == id;
}

}  // namespace

// A directory kept from an earlier entry serves only while it is still that many levels below the root
// (".." is never a link: it names where the directory really is, so one moved out of the tree fails) and
// its name, its last component not followed, still leads to it. Otherwise it is opened afresh, which
// refuses any link on the way.
bool PathAt::reuseKeptParent(const std::string& rootText, int rootFd, std::string_view relative) {
    const std::optional<RunRoots::KeptParent> kept = runRoots().parent(rootText, relative);
    if (!kept) return false;
    // The text starts at the root's separator: from the root's descriptor it must read as relative.
    const std::string below(relative.substr(std::min(relative.find_first_not_of('/'), relative.size())));
    struct stat st;
    if (below.empty() || fstatat(rootFd, below.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode) || !sameId(st, kept->id))
        return false;
    // Right below the root the name alone says it: there is no directory between to swap.
    if (kept->up != ".." && (fstatat(kept->dir->get(), kept->up.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                             !sameId(st, kept->rootId)))
        return false;
    sharedDir_ = kept->dir;
    dir_ = sharedDir_->get();
    return true;
}

// Only within a run, and only for a text that goes down one directory a component, as openBeneath went:
// the way back up to the root is then as many "..".
void PathAt::keepParent(const std::string& rootText, int rootFd, std::string_view relative) {
    const std::vector<std::string_view> parts = componentsOf(relative);
    // Outside a run nothing is kept: the identities would only be read to be thrown away.
    const bool plain =
        runRoots().inRun() && !parts.empty() &&
        std::ranges::none_of(parts, [](std::string_view part) { return part == ".." || part == "."; });
    const std::optional<FileId> id = plain ? identityOf(dir_) : std::nullopt;
    const std::optional<FileId> rootId = id ? identityOf(rootFd) : std::nullopt;
    if (!rootId) {
        ownsDir_ = true;
        return;
    }
    RunRoots::KeptParent kept{
        rootText, std::string(relative), std::make_shared<const Fd>(Fd(dir_)), *id, "..", *rootId};
    for (std::size_t i = 1; i < parts.size(); ++i)
        kept.up += "/..";
    sharedDir_ = kept.dir;
    runRoots().keepParent(std::move(kept));
}

void PathAt::openParentAtRoot(const std::string& path, std::size_t root, std::size_t slash) {
    leaf_ = path.substr(slash + 1);
    rootFd_ = runRoots().open(path.substr(0, root), error_);
    if (rootFd_) dir_ = rootFd_->get();
}

PathAt::~PathAt() {
    if (ownsDir_) close(dir_);
}

}  // namespace platform::posix
