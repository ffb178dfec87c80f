// File-system operations the logic relies on. The operations that change the file system sit behind
// FileOps so tests can inject failures; Directory reads one directory once per visit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace platform {

// Attribute bits of a directory search, as the attribute masks of the walker use them.
enum Attr : std::uint32_t {
    kAttrReadOnly = 1,
    kAttrHidden = 2,
    kAttrSystem = 4,
    kAttrVolumeLabel = 8,
    kAttrDirectory = 16,
    kAttrArchive = 32,
    kAttrAny = 63,
};

struct DirEntry {
    std::string name;
    std::uint32_t attr = 0;  // kAttrDirectory, kAttrReadOnly, kAttrArchive (regular files)
    std::int64_t size = 0;   // bytes, 0 for directories
    Stamp stamp = 0;         // last write, packed local time
};

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// One directory's entries, read once. "." and ".." are never listed; symbolic links are counted and left
// out; fifos, sockets and devices are left out; so are our own temporary files (isOurTemporaryName), which
// are counted: a scan must never offer them as the user's files.
struct DirListing {
    OsError error = kOk;  // the directory could not be opened or read
    std::vector<DirEntry> entries;
    std::int64_t symlinksSkipped = 0;
    std::int64_t temporariesSkipped = 0;
};

// An open directory, held by descriptor so children are opened relative to it (no length limit on the
// full path, no symbolic link followed below the root).
class Directory {
public:
    // Opens a root directory given by path (a link given as the root itself is the user's choice).
    static Directory open(const std::string& path);
    // Opens the sub-directory `name`; never follows a symbolic link.
    Directory openChild(const std::string& name) const;
    // Opens the directory that holds this one (".."), for a walk that keeps one directory open at a time.
    Directory openParent() const;

    Directory() = default;
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();

    bool isOpen() const { return fd_ >= 0; }
    OsError error() const { return error_; }
    // Device and inode of the open directory; nothing when it is not open.
    std::optional<FileId> identity() const;
    // Reads every entry, in the order the file system returns them.
    DirListing read() const;
    // Removes the empty sub-directory `name`, relative to this one (so any depth costs one call).
    OsError removeEmptyChild(const std::string& name) const;

private:
    int fd_ = -1;
    OsError error_ = kOk;
};

// The directory-search rule: an entry is reported when its name matches the wildcard and it has none of the
// attributes hidden, system, volume label or directory that the mask leaves out.
bool searchMatches(const DirEntry& entry, std::string_view pattern, std::uint32_t mask);

// Called with the bytes of the current file copied so far; a non-zero result aborts the copy with that error.
using CopyProgress = std::function<OsError(std::uint64_t bytesCopied)>;

// The operations of execution and of the removal walk. Every path is a full path; none follows a symbolic
// link at its last component.
class FileOps {
public:
    virtual ~FileOps() = default;
    // True only for an existing directory (or a link to one); "" is false.
    virtual bool DirectoryExists(const std::string& path) = 0;
    // One level; fails when the parent is missing or the path exists.
    virtual OsError CreateDir(const std::string& path) = 0;
    // Only an empty directory.
    virtual OsError RemoveDir(const std::string& path) = 0;
    // The same for the sub-directory `name` of an open directory, whose full path is `path`: the removal
    // walk reaches directories of any depth this way. By default the directory's own removal.
    virtual OsError RemoveEmptyChild(const Directory& parent, const std::string& name,
                                     const std::string& path);
    // Refuses a read-only file (EACCES) and anything that is not a regular file or link.
    virtual OsError DeleteFile(const std::string& path) = 0;
    // Owner write bit clear.
    virtual bool FileIsReadOnly(const std::string& path) = 0;
    // Copies through a temporary file in the target's directory renamed over the target; keeps the
    // modification time (ns) and permission bits. Refuses a read-only target (EACCES) and a target that is
    // the source (kErrSameFile). On failure the old target is untouched and no temporary file is left.
    virtual OsError CopyFile(const std::string& source, const std::string& target,
                             const CopyProgress& progress) = 0;
    // Renames; never replaces an existing target (EEXIST). EXDEV is returned as it is.
    virtual OsError MoveFile(const std::string& source, const std::string& target) = 0;

    // The two halves of CopyFile, for a move done by copying, whose source must go before the copy takes
    // the target's name. CopyToTemporary copies as CopyFile does, with the same refusals, but leaves the
    // copy in a new hidden file beside the target, whose full path goes to `temporary` (empty on failure,
    // when nothing is left behind). Operations that never move by copying may leave these three as they
    // are: they then fail with ENOSYS.
    virtual OsError CopyToTemporary(const std::string& source, const std::string& target,
                                    const CopyProgress& progress, std::string& temporary);
    // Renames a file over the target, replacing it with CopyFile's rules: a read-only target (EACCES),
    // one that is not a regular file (kErrNotRegular) or the file itself (kErrSameFile) is refused.
    virtual OsError RenameOver(const std::string& from, const std::string& target);
    // Removes a temporary file of CopyToTemporary, read-only or not.
    virtual OsError RemoveTemporary(const std::string& temporary);
};

// The real operations of this platform.
FileOps& systemFileOps();

// Identity of an existing file (not following a link at the last component).
std::optional<FileId> fileId(const std::string& path);

// Reads the whole file in chunks into sink, whatever its size. kOk, or the error that stopped the read.
OsError readWholeFile(const std::string& path,
                      const std::function<void(const unsigned char*, std::size_t)>& sink);

// Reads the first `limit` bytes of a regular file into `bytes` (fewer when the file is shorter), and its
// identity into `id`. kOk, or the error that stopped the read.
OsError readFirstBytes(const std::string& path, std::size_t limit, std::string& bytes, FileId& id);

// A regular file opened for reading from its start, read piece by piece (several side by side); closed with
// the object.
class ReadStream {
public:
    ReadStream() = default;
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;
    ~ReadStream();
    OsError open(const std::string& path);
    // Fills `buffer` with up to `size` bytes and returns how many: fewer only at the end of the file. On a
    // failure returns 0 and sets `error`.
    std::size_t read(unsigned char* buffer, std::size_t size, OsError& error);

private:
    int fd_ = -1;
};

// Device of the path, or of its deepest existing ancestor when it does not exist yet.
std::optional<std::uint64_t> deviceOf(const std::string& path);

// Replaces the file at `path` with exactly `bytes`, or leaves it as it was: the bytes go to a temporary file
// beside it, are flushed to the disk, then renamed over it. A file being replaced keeps its permission bits
// (and its owner when that can be kept); a read-only one is refused (EACCES), as is anything that is not a
// regular file (kErrNotRegular, EISDIR). A symbolic link at `path` is followed: the file it names is
// replaced and the link stays. An executable file (a script) is made with every execute bit the umask allows;
// one it replaces keeps its bits and gains execute wherever it may be read.
OsError writeFileAtomically(const std::string& path, std::string_view bytes, bool executable = false);

}  // namespace platform
