// The freedesktop.org trash on POSIX. Everything works on directory descriptors: the file is renamed (or
// linked) from its parent's descriptor into the trash's files/ descriptor, so that no step copies data and
// the trash directories a volume holds are checked once they are open, not by a path that could change.
#include "platform/Trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <tuple>

#include "platform/posix/Fd.h"
#include "platform/posix/PathAt.h"
#include "platform/posix/TemporaryFile.h"

namespace platform {

std::string homeTrashDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    return homeDir() + "/.local/share/Trash";
}

namespace {

using posix::Fd;
using posix::PathAt;

constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::size_t kNameMax = 255;
constexpr int kMaxCandidates = 100000;

// Where a rename can go without a copy: the same mount (bind mounts of one file system differ here), or the
// same device when the kernel does not tell mounts apart.
struct Volume {
    std::uint64_t device = 0;
    std::uint64_t mount = 0;
    bool hasMount = false;

    bool sameAs(const Volume& other) const {
        return device == other.device && (!hasMount || !other.hasMount || mount == other.mount);
    }
};

struct Entry {
    Volume volume;
    std::uint64_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
};

std::optional<Entry> entryAt(int dir, const char* name, int flags) {
    struct statx st;
    if (statx(dir, name, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID, &st) != 0) return {};
    Entry entry;
    entry.volume.device = (std::uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
    entry.volume.hasMount = (st.stx_mask & STATX_MNT_ID) != 0;
    entry.volume.mount = entry.volume.hasMount ? st.stx_mnt_id : 0;
    entry.inode = st.stx_ino;
    entry.mode = st.stx_mode;
    entry.owner = st.stx_uid;
    return entry;
}

std::optional<Entry> entryOf(int dir) {
    return entryAt(dir, "", AT_EMPTY_PATH);
}

bool isRealDirectory(const std::optional<Entry>& entry) {
    return entry && S_ISDIR(entry->mode);
}

// The permission bits a directory of our trash must not have. Where another user may write, they could swap
// an entry for a file of theirs before it is restored; the shared trash's $uid directory is closed entirely.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
constexpr mode_t kOpenToOthers = S_IRWXG | S_IRWXO;

bool isPrivateDirectory(const std::optional<Entry>& entry, mode_t forbidden) {
    return isRealDirectory(entry) && entry->owner == geteuid() && (entry->mode & forbidden) == 0;
}

FileId idAt(int dir, const char* name) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string pathOfDescriptor(int fd) {
    std::string buffer(4096, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    for (;;) {
        const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) return buffer.substr(0, length);
        buffer.resize(buffer.size() * 2);
    }
}

// A sub-directory of `dir` that is ours alone: created 0700 when missing, then opened without following a
// link and accepted only as a directory we own without the `forbidden` bits. kErrNoTrash when it cannot be
// made or opened, kErrNotPrivate when what is there is something else.
OsError ownDirectory(int dir, const char* name, mode_t forbidden, Fd& child) {
    child.reset();
    if (mkdirat(dir, name, 0700) != 0 && errno != EEXIST) return kErrNoTrash;
    Fd opened(openat(dir, name, kDirFlags | O_NOFOLLOW));
    if (!opened) return errno == ELOOP || errno == ENOTDIR ? kErrNotPrivate : kErrNoTrash;
    if (!isPrivateDirectory(entryOf(opened.get()), forbidden)) return kErrNotPrivate;
    child = std::move(opened);
    return kOk;
}

// files/ and info/ of a trash directory.
struct TrashDirs {
    std::string path;
    Fd files;
    Fd info;
    mutable std::atomic<std::chrono::steady_clock::time_point> checked{std::chrono::steady_clock::now()};
};

OsError openTrashDirs(const Fd& trash, std::string path, TrashDirs& dirs) {
    dirs.path = std::move(path);
    if (const OsError error = ownDirectory(trash.get(), "files", kWritableByOthers, dirs.files); error != kOk)
        return error;
    return ownDirectory(trash.get(), "info", kWritableByOthers, dirs.info);
}

// The deepest existing ancestor of `path` (the path itself when it exists), opened.
Fd deepestExisting(std::string path) {
    for (;;) {
        Fd dir(posix::openDirectoryPath(path));
        if (dir || path.empty() || path == "/") return dir;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

// Creates every missing directory of `path` (0700 for the ones we make), then opens it.
Fd makeDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    return Fd(posix::openDirectoryPath(path));
}

// kErrNoTrash when the home trash is on another volume or cannot be made: the volume's own trash is then
// looked for. kErrNotPrivate when it is there but not ours alone: nothing goes anywhere else instead.
OsError homeTrash(const Volume& volume, TrashDirs& dirs) {
    const std::string path = homeTrashDirectory();
    const std::string parent = path.substr(0, path.rfind('/'));
    // The volume is the one of the directory that holds Trash: Trash itself, if a link, is judged below.
    const Fd existing = deepestExisting(parent);
    if (!existing) return kErrNoTrash;
    const auto where = entryOf(existing.get());
    if (!where || !where->volume.sameAs(volume)) return kErrNoTrash;
    const Fd parentDir = makeDirectories(parent);
    if (!parentDir) return kErrNoTrash;
    Fd trash;
    if (const OsError error = ownDirectory(parentDir.get(), "Trash", kWritableByOthers, trash); error != kOk)
        return error;
    return openTrashDirs(trash, path, dirs);
}

// The top directory of the mount that holds `dir`: the last directory reached by ".." on the same volume.
Fd topDirectory(int dir, const Volume& volume) {
    Fd current(openat(dir, ".", kDirFlags));
    for (;;) {
        if (!current) return current;
        const auto here = entryOf(current.get());
        const auto parent = entryAt(current.get(), "..", AT_SYMLINK_NOFOLLOW);
        if (!here || !parent) return Fd();
        if (!parent->volume.sameAs(volume) || parent->inode == here->inode) return current;
        current = Fd(openat(current.get(), "..", kDirFlags));
    }
}

// $topdir/.Trash, shared by all users: anyone may create a name there and the sticky bit keeps them from
// removing or renaming ours, but only while its owner is root, who alone could otherwise take the bit away
// or swap our $uid directory. Our $uid directory in it is used only as ours and closed to everyone else.
bool sharedTrash(int top, const std::string& topPath, const std::string& uid, TrashDirs& dirs) {
    const Fd shared(openat(top, ".Trash", kDirFlags | O_NOFOLLOW));
    if (!shared) return false;
    const auto entry = entryOf(shared.get());
    if (!isRealDirectory(entry) || !(entry->mode & S_ISVTX) || entry->owner != 0) return false;
    Fd mine;
    return ownDirectory(shared.get(), uid.c_str(), kOpenToOthers, mine) == kOk &&
           openTrashDirs(mine, topPath + "/.Trash/" + uid, dirs) == kOk;
}

OsError volumeTrash(int parentDir, const Volume& volume, TrashDirs& dirs) {
    const Fd top = topDirectory(parentDir, volume);
    if (!top) return kErrNoTrash;
    std::string topPath = pathOfDescriptor(top.get());
    if (topPath.empty() || topPath[0] != '/') return kErrNoTrash;
    if (topPath == "/") topPath.clear();
    const std::string uid = std::to_string(geteuid());
    if (sharedTrash(top.get(), topPath, uid, dirs)) return kOk;
    const std::string own = ".Trash-" + uid;
    Fd trash;
    if (const OsError error = ownDirectory(top.get(), own.c_str(), kWritableByOthers, trash); error != kOk)
        return error;
    return openTrashDirs(trash, topPath + "/" + own, dirs);
}

// The trash of each volume, found and checked once and then held open: a run that sends thousands of files
// to the trash pays the look-up once. Keyed by the home trash's path too, which the environment may change.
class TrashCache {
public:
    OsError find(int parentDir, const Volume& volume, std::shared_ptr<const TrashDirs>& found) {
        found.reset();
        const Key key{homeTrashDirectory(), volume.device, volume.hasMount ? volume.mount : 0};
        {
            const std::lock_guard lock(mutex_);
            if (const auto it = found_.find(key); it != found_.end()) {
                found = it->second;
                return kOk;
            }
        }
        auto dirs = std::make_shared<TrashDirs>();
        OsError error = homeTrash(volume, *dirs);
        if (error == kErrNoTrash) error = volumeTrash(parentDir, volume, *dirs);
        if (error != kOk) return error;
        const std::lock_guard lock(mutex_);
        found = found_.emplace(key, std::move(dirs)).first->second;
        return kOk;
    }
    // A trash removed or replaced since it was found (emptied by removing its directories): found again.
    void forget(const std::shared_ptr<const TrashDirs>& dirs) {
        const std::lock_guard lock(mutex_);
        for (auto it = found_.begin(); it != found_.end(); ++it)
            if (it->second == dirs) {
                found_.erase(it);
                return;
            }
    }

private:
    using Key = std::tuple<std::string, std::uint64_t, std::uint64_t>;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const TrashDirs>> found_;
};

TrashCache& trashCache() {
    static TrashCache cache;
    return cache;
}

// Whether the held directories still are the trash's, by their paths, and still ours alone: a directory
// removed or replaced is not, nor one opened to others since (the trash is then looked for, and refused).
bool stillNamed(int held, const std::string& path) {
    struct stat open, named;
    return fstat(held, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino && open.st_uid == geteuid() && (open.st_mode & kWritableByOthers) == 0;
}

bool stillInPlace(const TrashDirs& dirs) {
    return stillNamed(dirs.files.get(), dirs.path + "/files") &&
           stillNamed(dirs.info.get(), dirs.path + "/info");
}

// The held directories are checked against their paths at most once a second: a trash emptied by removing
// its directories is found again at the next check, and at once when a file cannot be placed in it.
OsError findTrash(int parentDir, const Volume& volume, std::shared_ptr<const TrashDirs>& dirs,
                  bool checkNow = false) {
    if (const OsError error = trashCache().find(parentDir, volume, dirs); error != kOk) return error;
    const auto now = std::chrono::steady_clock::now();
    if (checkNow || now - dirs->checked.load() > std::chrono::seconds(1)) {
        if (!stillInPlace(*dirs)) {
            trashCache().forget(dirs);
            if (const OsError error = trashCache().find(parentDir, volume, dirs); error != kOk) return error;
        }
        dirs->checked.store(now);
    }
    return kOk;
}

// ---- Names and the .trashinfo ----

// Cuts a name so that NAME.trashinfo fits, never in the middle of a UTF-8 sequence.
std::string fittingName(const std::string& name) {
    const std::size_t room = kNameMax - std::string_view(".trashinfo").size() - 8;  // 8: the counter
    if (name.size() <= room) return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// "photo.jpg", then "photo.2.jpg", "photo.3.jpg"...: the extension stays last so the file keeps its type.
// Past a few clashes (a trash that already holds many files of this name) the counter gives way to a random
// tag, so that sending the ten-thousandth "index.html" does not try ten thousand names first.
constexpr int kCounted = 9;

std::string candidateName(const std::string& base, int n) {
    if (n == 1) return base;
    const std::size_t dot = base.rfind('.');
    thread_local std::mt19937_64 random{std::random_device{}()};
    char tag[24];
    std::snprintf(tag, sizeof tag, ".%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
    const std::string counter = n <= kCounted ? "." + std::to_string(n) : std::string(tag);
    if (dot == std::string::npos || dot == 0) return base + counter;
    return base.substr(0, dot) + counter + base.substr(dot);
}

// Whether `name` is one candidateName gives for `base`, a counter or a tag between its stem and extension.
bool isCandidateOf(const std::string& name, const std::string& base) {
    if (name == base) return true;
    const std::size_t dot = base.rfind('.');
    const bool plain = dot == std::string::npos || dot == 0;
    const std::string stem = (plain ? base : base.substr(0, dot)) + ".";
    const std::string extension = plain ? std::string() : base.substr(dot);
    return name.size() > stem.size() + extension.size() && name.starts_with(stem) &&
           name.ends_with(extension);
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = getcwd(nullptr, 0);
    std::string absolute = cwd ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return absolute;
}

std::string trashInfo(const std::string& originalPath) {
    return "[Trash Info]\nPath=" + percentEncodePath(absolutePath(originalPath)) +
           "\nDeletionDate=" + deletionDate() + "\n";
}

// Writes NAME.trashinfo exclusively: kOk reserves the name, EEXIST means it is taken.
OsError writeInfo(int infoDir, const std::string& name, const std::string& content) {
    const std::string infoName = name + ".trashinfo";
    Fd file(openat(infoDir, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return errno;
    OsError error = posix::writeAll(file.get(), content.data(), content.size());
    const OsError closed = file.closeChecked();  // delayed write errors show up here
    if (error == kOk) error = closed;
    if (error != kOk) unlinkat(infoDir, infoName.c_str(), 0);
    return error;
}

void removeInfo(int infoDir, const std::string& name) {
    unlinkat(infoDir, (name + ".trashinfo").c_str(), 0);
}

OsError renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return kOk;
    const OsError error = errno;
    if (error != EINVAL && error != ENOSYS) return error;
    // A file system without RENAME_NOREPLACE: a hard link cannot replace anything either.
    if (linkat(fromDir, from, toDir, to, 0) != 0) return errno;
    if (unlinkat(fromDir, from, 0) != 0) {
        const OsError unlinkError = errno;
        unlinkat(toDir, to, 0);
        return unlinkError;
    }
    return kOk;
}

enum class Placing { Rename, Link };

OsError placeUnderFreeName(const PathAt& at, const TrashDirs& dirs, Placing placing, const std::string& info,
                           TrashEntry& entry) {
    const std::string base = fittingName(at.leaf());
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const std::string name = candidateName(base, n);
        const OsError reserved = writeInfo(dirs.info.get(), name, info);
        if (reserved == EEXIST) continue;
        if (reserved != kOk) return reserved;
        const OsError placed = placing == Placing::Rename
                                   ? renameNoReplace(at.dir(), at.leaf(), dirs.files.get(), name.c_str())
                               : linkat(at.dir(), at.leaf(), dirs.files.get(), name.c_str(), 0) == 0 ? kOk
                                                                                                     : errno;
        if (placed == kOk) {
            entry = {dirs.path, name, idAt(dirs.files.get(), name.c_str()), info};
            return kOk;
        }
        removeInfo(dirs.info.get(), name);
        if (placed != EEXIST) return placed == EXDEV ? kErrNoTrash : placed;
    }
    return EEXIST;
}

// Reserves a name with its .trashinfo, then puts the file under it; a name whose files/ entry is taken (a
// file left without its .trashinfo) is given up for the next one.
OsError placeInTrash(const Place& place, Placing placing, TrashEntry& entry) {
    entry = {};
    const PathAt at(place, PathAt::Parent::Always);
    if (at.error() != kOk) return at.error();
    const auto file = entryAt(at.dir(), at.leaf(), AT_SYMLINK_NOFOLLOW);
    if (!file) return errno;
    if (S_ISDIR(file->mode)) return EISDIR;
    if (!S_ISREG(file->mode) && !S_ISLNK(file->mode)) return kErrNotRegular;
    std::shared_ptr<const TrashDirs> found;
    if (const OsError error = findTrash(at.dir(), file->volume, found); error != kOk) return error;
    const std::string info = trashInfo(place.path);
    OsError error = placeUnderFreeName(at, *found, placing, info, entry);
    // A trash removed since it was last checked: found (made) again, once.
    if (error == ENOENT) {
        if (const OsError again = findTrash(at.dir(), file->volume, found, true); again != kOk) return again;
        error = placeUnderFreeName(at, *found, placing, info, entry);
    }
    return error;
}

}  // namespace

OsError trashDirectoryFor(const std::string& path, std::string& trashDir) {
    trashDir.clear();
    const PathAt at(path, PathAt::Parent::Always);
    if (at.error() != kOk) return at.error();
    const auto file = entryAt(at.dir(), at.leaf(), AT_SYMLINK_NOFOLLOW);
    if (!file) return errno;
    std::shared_ptr<const TrashDirs> dirs;
    const OsError error = findTrash(at.dir(), file->volume, dirs);
    if (error == kOk) trashDir = dirs->path;
    return error;
}

OsError moveToTrash(const Place& place, TrashEntry& entry) {
    return placeInTrash(place, Placing::Rename, entry);
}

OsError linkIntoTrash(const Place& place, TrashEntry& entry) {
    return placeInTrash(place, Placing::Link, entry);
}

void dropTrashLink(const TrashEntry& entry) {
    const PathAt file(entry.filePath(), PathAt::Parent::Always);
    struct stat st;
    // Only a second name goes: if the file has no other name left, it stays in the trash rather than be lost.
    if (file.error() != kOk || fstatat(file.dir(), file.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_nlink < 2)
        return;
    if (unlinkat(file.dir(), file.leaf(), 0) != 0) return;
    const PathAt info(entry.infoPath(), PathAt::Parent::Always);
    if (info.error() == kOk) unlinkat(info.dir(), info.leaf(), 0);
}

namespace {

constexpr std::size_t kInfoLimit = 64 * 1024;  // far above any .trashinfo: a bigger file is not one of ours

// The .trashinfo of `name`, its first `limit` bytes, read without following a link; nothing when it is not
// there or not a regular file (`error` then says why).
std::optional<std::string> readInfo(int infoDir, const std::string& name, std::size_t limit, OsError& error) {
    const std::string infoName = name + ".trashinfo";
    Fd file(openat(infoDir, infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file || fstat(file.get(), &st) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        error = kErrNotRegular;
        return {};
    }
    std::string content(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n =
            posix::retryOnInterrupt([&] { return read(file.get(), content.data() + done, limit - done); });
        if (n < 0) {
            error = errno;
            return {};
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    error = kOk;
    return content;
}

std::string infoOrNothing(int infoDir, const std::string& name) {
    OsError ignored = kOk;
    return readInfo(infoDir, name, kInfoLimit, ignored).value_or(std::string());
}

// Writes a .trashinfo over the one of `name` in one rename, so that it is never seen half written.
OsError replaceInfo(int infoDir, const std::string& name, const std::string& content) {
    posix::TemporaryFile temporary(infoDir);
    if (const OsError error = temporary.create(0600); error != kOk) return error;
    if (const OsError error = posix::writeAll(temporary.fd(), content.data(), content.size()); error != kOk)
        return error;
    if (const OsError error = temporary.close(); error != kOk) return error;
    return temporary.renameOver((name + ".trashinfo").c_str());
}

// The directories of an entry, opened by checkEntry.
struct OpenEntry {
    Fd trash;
    Fd files;
    Fd info;  // empty when info/ is missing and the entry does not know its .trashinfo
};

// A directory of the entry's trash, opened without following a link and accepted only as ours alone.
OsError openPrivate(int dir, const char* name, Fd& opened) {
    opened = Fd(openat(dir, name, kDirFlags | O_NOFOLLOW));
    if (!opened) {
        if (errno == ENOENT) return kErrTrashEntryGone;
        return errno == ELOOP || errno == ENOTDIR ? kErrNotPrivate : errno;
    }
    return isPrivateDirectory(entryOf(opened.get()), kWritableByOthers) ? kOk : kErrNotPrivate;
}

OsError checkEntry(const TrashEntry& entry, OpenEntry& open) {
    const PathAt at(entry.dir, PathAt::Parent::Always);
    if (at.error() != kOk) return at.error() == ENOENT ? kErrTrashEntryGone : at.error();
    if (const OsError error = openPrivate(at.dir(), at.leaf(), open.trash); error != kOk) return error;
    if (const OsError error = openPrivate(open.trash.get(), "files", open.files); error != kOk) return error;
    const OsError infoDir = openPrivate(open.trash.get(), "info", open.info);
    if (infoDir == kErrTrashEntryGone) {
        // A trash whose info/ went: the file is still there to restore, unless its .trashinfo was expected.
        open.info.reset();
        if (!entry.info.empty()) return kErrTrashEntryChanged;
    } else if (infoDir != kOk) {
        return infoDir;
    }

    struct stat st;
    if (fstatat(open.files.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kErrTrashEntryGone : errno;
    const FileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (entry.id != FileId{} && id != entry.id) return kErrTrashEntryChanged;
    if (entry.info.empty() || !open.info) return kOk;
    // One byte more than expected: a longer file is told apart without reading it all.
    OsError why = kOk;
    const auto info = readInfo(open.info.get(), entry.name, entry.info.size() + 1, why);
    if (!info) return why == ENOENT || why == ELOOP || why == kErrNotRegular ? kErrTrashEntryChanged : why;
    return *info == entry.info ? kOk : kErrTrashEntryChanged;
}

// After the swap the file that stood at `path` holds the entry's name in files/: it stays there as an
// entry of its own, its .trashinfo now telling where it came from and when.
TrashEntry keepDisplaced(OpenEntry& open, const TrashEntry& entry, const std::string& path) {
    TrashEntry displaced{entry.dir, entry.name, idAt(open.files.get(), entry.name.c_str()), {}};
    if (!open.info) ownDirectory(open.trash.get(), "info", kWritableByOthers, open.info);
    if (!open.info) return displaced;
    const std::string info = trashInfo(path);
    // The swap is done and stays done: if the new .trashinfo cannot be written, the entry keeps the old one.
    displaced.info = replaceInfo(open.info.get(), entry.name, info) == kOk
                         ? info
                         : infoOrNothing(open.info.get(), entry.name);
    return displaced;
}

// Where the file system cannot swap two names: the file at `path` goes to the trash, then the entry comes
// back into the place it freed; should that fail, the file is put back, so the place is not left empty.
OsError restoreInTwoSteps(const TrashEntry& entry, const Place& path, TrashEntry* displaced) {
    TrashEntry moved;
    if (const OsError error = moveToTrash(path, moved); error != kOk) return error;
    if (const OsError error = restoreFromTrash(entry, path); error != kOk) {
        restoreFromTrash(moved, path);
        return error;
    }
    if (displaced) *displaced = std::move(moved);
    return kOk;
}

bool holdsFile(int dir, const std::string& name, const FileId& id) {
    const FileId found = idAt(dir, name.c_str());
    return found != FileId{} && found == id;
}

// The first name of files/ that candidateName could have given for `base` and that holds the file.
std::optional<std::string> listedCandidate(int files, const std::string& base, const FileId& id) {
    const int fd = openat(files, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    DIR* stream = fdopendir(fd);
    if (!stream) {
        close(fd);
        return {};
    }
    std::optional<std::string> found;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (isCandidateOf(name, base) && holdsFile(files, name, id)) {
            found = name;
            break;
        }
    }
    closedir(stream);
    return found;
}

}  // namespace

OsError checkTrashEntry(const TrashEntry& entry) {
    OpenEntry open;
    return checkEntry(entry, open);
}

OsError restoreFromTrash(const TrashEntry& entry, const Place& path) {
    OpenEntry open;
    if (const OsError error = checkEntry(entry, open); error != kOk) return error;
    const PathAt to(path, PathAt::Parent::Always);
    if (to.error() != kOk) return to.error();
    if (const OsError error = renameNoReplace(open.files.get(), entry.name.c_str(), to.dir(), to.leaf());
        error != kOk)
        return error;
    if (open.info) removeInfo(open.info.get(), entry.name);
    return kOk;
}

OsError restoreFromTrashOver(const TrashEntry& entry, const Place& path, TrashEntry* displaced) {
    OpenEntry open;
    if (const OsError error = checkEntry(entry, open); error != kOk) return error;
    const PathAt to(path, PathAt::Parent::Always);
    if (to.error() != kOk) return to.error();
    if (renameat2(open.files.get(), entry.name.c_str(), to.dir(), to.leaf(), RENAME_EXCHANGE) == 0) {
        TrashEntry kept = keepDisplaced(open, entry, path.path);
        if (displaced) *displaced = std::move(kept);
        return kOk;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return restoreInTwoSteps(entry, path, displaced);
}

std::optional<TrashEntry> findInTrash(const Place& original, const FileId& id) {
    const PathAt at(original, PathAt::Parent::Always);
    if (at.error() != kOk) return {};
    // The file went from its directory to the trash of that directory's volume.
    const auto directory = entryOf(at.dir());
    std::shared_ptr<const TrashDirs> dirs;
    if (!directory || findTrash(at.dir(), directory->volume, dirs) != kOk) return {};
    const std::string base = fittingName(at.leaf());
    // The counted names first: most files are found without reading the whole trash.
    for (int n = 1; n <= kCounted; ++n) {
        const std::string name = candidateName(base, n);
        if (holdsFile(dirs->files.get(), name, id))
            return TrashEntry{dirs->path, name, id, infoOrNothing(dirs->info.get(), name)};
    }
    const auto name = listedCandidate(dirs->files.get(), base, id);
    if (!name) return {};
    return TrashEntry{dirs->path, *name, id, infoOrNothing(dirs->info.get(), *name)};
}

OsError removeLeftTemporaries(const Place& target, std::int64_t maxSize, std::string& failed) {
    const PathAt at(target, PathAt::Parent::Always);
    if (at.error() != kOk) return at.error() == ENOENT ? kOk : at.error();
    const int fd = openat(at.dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* stream = fdopendir(fd);
    if (!stream) {
        close(fd);
        return errno;
    }
    OsError error = kOk;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (!isOurTemporaryName(name) || fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_size > maxSize)
            continue;
        if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT && error == kOk) {
            error = errno;
            const std::string& path = target.path;
            failed = path.substr(0, path.rfind('/') + 1) + name;
        }
    }
    closedir(stream);
    return error;
}

std::string percentEncodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("/-._~").find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string percentDecodePath(std::string_view encoded) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && digit(encoded[i + 1]) >= 0 &&
            digit(encoded[i + 2]) >= 0) {
            out += static_cast<char>(digit(encoded[i + 1]) * 16 + digit(encoded[i + 2]));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

std::optional<FileState> fileState(const Place& path, OsError* why) {
    const PathAt at(path);
    struct stat st;
    if (at.error() != kOk || fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (why) *why = at.error() != kOk ? at.error() : errno;
        return {};
    }
    FileState state;
    state.isDirectory = S_ISDIR(st.st_mode);
    state.isRegular = S_ISREG(st.st_mode);
    state.size = st.st_size;
    state.mtimeNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    state.mode = st.st_mode & 07777;
    state.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    state.ctimeNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    state.owner = st.st_uid;
    state.group = st.st_gid;
    return state;
}

OsError removeRegularFile(const Place& path) {
    const PathAt at(path);
    struct stat st;
    if (at.error() != kOk) return at.error();
    if (fstatat(at.dir(), at.leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegular;
    return unlinkat(at.dir(), at.leaf(), 0) == 0 ? kOk : errno;
}

OsError createDirectoryAs(const Place& path, std::uint32_t mode, std::int64_t mtimeNs) {
    const PathAt at(path);
    if (at.error() != kOk) return at.error();
    if (mkdirat(at.dir(), at.leaf(), 0700) != 0) return errno;
    // The umask would narrow the bits; fchmodat gives them exactly. A failure here leaves a directory that
    // exists but has other bits: reported, since the tree is then not what it was.
    if (fchmodat(at.dir(), at.leaf(), mode & 07777, 0) != 0) return errno;
    const timespec times[2] = {{0, UTIME_OMIT}, {mtimeNs / 1000000000, mtimeNs % 1000000000}};
    if (mtimeNs > 0 && utimensat(at.dir(), at.leaf(), times, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return kOk;
}

OsError setModificationTime(const Place& path, std::int64_t mtimeNs) {
    const PathAt at(path);
    if (at.error() != kOk) return at.error();
    const timespec times[2] = {{0, UTIME_OMIT}, {mtimeNs / 1000000000, mtimeNs % 1000000000}};
    return utimensat(at.dir(), at.leaf(), times, AT_SYMLINK_NOFOLLOW) == 0 ? kOk : errno;
}

}  // namespace platform
