/*
 * Walks a directory tree depth first, recording size, modification time and identity of the
 * regular files and directories below the root, and answers two questions about the file system
 * that holds a path. treeFacts keeps an explicit stack of open directories instead of recursing;
 * readLevel records the entries of one directory and lists the sub-directories, which treeFacts
 * then opens relative to their parent's descriptor. Symbolic links below the root are not
 * followed. An error that ends the walk leaves the facts gathered so far in place.
 */
#include "platform/TreeFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/Fd.h"

namespace platform {

namespace {

constexpr long kMsdosMagic = 0x4d44;
// exFAT, NTFS (ntfs-3g's fuse aside), ntfs3, SMB 1 and 2.
constexpr long kCaselessMagics[] = {kMsdosMagic, 0x2011BAB0, 0x5346544e, 0x7366746e, 0xFF534D42, 0xFE534D42};

EntryFacts factsOf(const struct stat& st) {
    EntryFacts facts;
    facts.isDirectory = S_ISDIR(st.st_mode);
    facts.size = facts.isDirectory ? 0 : st.st_size;
    // Widened to 64 bits before the multiplication, which would overflow a 32-bit time_t; 2 s and
    // 5 ns give 2000000005.
    facts.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    facts.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return facts;
}

// One directory being read: its descriptor and the sub-directories still to walk into.
struct Level {
    posix::Fd fd;
    std::string path;  // relative, "" for the root
    std::vector<std::string> subDirectories;
    std::size_t next = 0;
};

// Reads the names of one directory, recording its files and directories; returns its sub-directories.
OsError readLevel(Level& level, TreeFacts& facts) {
    // closedir closes the descriptor given to fdopendir, so the stream gets a copy and level.fd
    // stays open for fstatat here and openat in treeFacts.
    const int copy = dup(level.fd.get());
    if (copy < 0) return errno;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        const OsError error = errno;
        close(copy);
        return error;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(level.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        std::string path = level.path + '/' + name;
        facts.emplace(path, factsOf(st));
        if (S_ISDIR(st.st_mode)) level.subDirectories.emplace_back(name);
        errno = 0;
    }
    const OsError error = errno;
    closedir(dir);
    return error;
}

}  // namespace

OsError treeFacts(const std::string& root, TreeFacts& facts) {
    std::vector<Level> stack;
    stack.emplace_back();
    stack.back().fd = posix::Fd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!stack.back().fd) return errno;
    if (const OsError error = readLevel(stack.back(), facts); error != kOk) return error;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.subDirectories.size()) {
            stack.pop_back();
            continue;
        }
        // level and name refer into the stack, which the push_back below may reallocate, so
        // neither may be used after it. next advances before the descent, so the walk resumes at
        // the following sibling.
        const std::string& name = level.subDirectories[level.next++];
        Level child;
        child.path = level.path + '/' + name;
        child.fd =
            posix::Fd(openat(level.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.fd) return errno;
        if (const OsError error = readLevel(child, facts); error != kOk) return error;
        stack.push_back(std::move(child));
    }
    return kOk;
}

bool hasTwoSecondTimes(const std::string& path) {
    struct statfs fs;
    return statfs(path.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kMsdosMagic;
}

bool hasCaselessNames(const std::string& path) {
    struct statfs fs;
    if (statfs(path.c_str(), &fs) != 0) return false;
    for (const long magic : kCaselessMagics)
        if (static_cast<long>(fs.f_type) == magic) return true;
    return false;
}

}  // namespace platform
