// File-system operations the logic relies on. The operations that change the file system, and the directory
// reads of the walks, sit behind FileOps so tests can inject failures; Directory reads one directory once per
// visit.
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

// Whether `path` lies inside one of the trash directories a listing leaves out, looking only at the
// components after its first `root` bytes (the part a run planned below its root): a run writes nothing
// there, since the scan that planned it could not see what the trash holds.
bool insideTrash(const std::string& path, std::size_t root);

// One directory's entries, read once. "." and ".." are never listed; symbolic links are counted and left
// out; fifos, sockets and devices are left out; so are our own temporary files (isOurTemporaryName), which
// are counted: a scan must never offer them as the user's files. The desktop's trash directories (a
// volume's top .Trash and .Trash-<uid>, the home trash) are counted and left out too: a tree that holds one
// (a backup disk mounted at R2, a home) would otherwise have its trash mirrored, or sent to itself.
struct DirListing {
    OsError error = kOk;  // the directory could not be opened or read
    std::vector<DirEntry> entries;
    std::int64_t symlinksSkipped = 0;
    std::int64_t temporariesSkipped = 0;
    std::int64_t trashesSkipped = 0;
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

    // A directory that could not be opened, for `error`: what a fault seam hands back instead of opening.
    static Directory failed(OsError error);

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

// A full path and the length of its root: the leading part of the text that names the tree the path was
// planned under (R1, R2 or a target directory). The root is looked up as any path is, since the user may
// name a tree through a link; every component after it is opened without following a link. A path without
// a known root trusts its parent directory as its root.
struct Place {
    static constexpr std::size_t kParentIsRoot = static_cast<std::size_t>(-1);

    Place(const std::string& fullPath)
        : path(fullPath) {}  // NOLINT: any path is a place with its parent as root
    Place(const std::string& fullPath, std::size_t rootLength) : path(fullPath), root(rootLength) {}

    const std::string& path;
    std::size_t root = kParentIsRoot;
};

// The first symbolic link met below the place's root, as a full path ("" when there is none now): what a
// failure with kErrLinkMet names.
std::string linkBelowRoot(const Place& place);

// The directory a scan of side 1 or 2 walked as its root (`text` as the user gave it, perhaps through a
// link), replacing the side's earlier one; nothing forgets the side. From then on, an action whose root has
// this text runs only in that same directory: a root swapped for another since fails with kErrRootChanged.
void pinScannedRoot(int side, const std::string& text, std::optional<FileId> id);
// Whether the root `text` names another directory than its scan walked now (false when it was not scanned).
bool rootChangedSinceScan(const std::string& text);
// The identity of the directory the open run acts in under the root `text` (opened once a run, as every
// action of the run then finds it); nothing, with `why` set, when it cannot be opened. A journal keeps it so
// that an undo acts only in the very directories its run worked in. `where`, when given, gets the path the
// system gives that directory now, every link resolved ("" when it tells none): a root moved and put back
// as a link to itself is the same directory under another path.
std::optional<FileId> runRootIdentity(const std::string& text, OsError* why = nullptr,
                                      std::string* where = nullptr);

// Gives a file or directory (no link followed) this owner and group; nothing is asked of the system when it
// has them already, so that a user other than root can give back what was theirs.
OsError setOwnerAndGroup(const Place& place, std::uint32_t owner, std::uint32_t group);
// Gives a file or directory (no link followed) exactly these permission bits, whatever the umask.
OsError setPermissionBits(const Place& place, std::uint32_t mode);

// Whether a copy may replace an existing target.
enum class Replace { No, Yes };

// A copy written beside its target and not yet in place, with its source held open as it was read. It has
// no name where the file system allows (O_TMPFILE), a hidden temporary name otherwise. Destroying it drops
// the copy unless it was put in place.
class StagedCopy {
public:
    virtual ~StagedCopy() = default;
    // The hidden name of the copy while it is not in place, "" when it has none.
    virtual std::string temporaryPath() const = 0;
    // Whether the copy has the target's name.
    virtual bool placed() const = 0;
    // Drops the copy now; the error when a hidden file could not be removed (it is then left behind).
    virtual OsError drop() = 0;
    // The source's extended attributes the copy could not be given (its file system refused them), by name,
    // sorted: the copy is whole, and poorer than its source.
    virtual std::vector<std::string> attributesNotKept() const { return {}; }
};

// The operations of execution and of the walks (scans and the removal). None follows a symbolic link at the
// last component or below the place's root.
class FileOps {
public:
    virtual ~FileOps() = default;
    // True only for an existing directory (or a link to one); "" is false.
    virtual bool DirectoryExists(const std::string& path) = 0;

    // The directory reads of the walks, by default the real directory's own: the root `path` of a walk,
    // looked up as any path is; the sub-directory `name` of an open directory, never through a link (`path`
    // is its full path); and the one read of every entry of an open directory per visit. A failure to open
    // shows as the read's error. The walks call these three from several threads at once, whatever
    // ThreadSafe says.
    virtual Directory OpenDirectory(const std::string& path);
    virtual Directory OpenSubDirectory(const Directory& parent, const std::string& name,
                                       const std::string& path);
    virtual DirListing ReadDirectory(const Directory& directory, const std::string& path);
    // One level; fails when the parent is missing or the path exists.
    virtual OsError CreateDir(const Place& path) = 0;
    // Only an empty directory.
    virtual OsError RemoveDir(const Place& path) = 0;
    // The same for the sub-directory `name` of an open directory, whose full path is `path`: the removal
    // walk reaches directories of any depth this way. By default the directory's own removal.
    virtual OsError RemoveEmptyChild(const Directory& parent, const std::string& name,
                                     const std::string& path);
    // Refuses a read-only file (EACCES) and anything that is not a regular file or link. The one place where
    // a deletion of a user's file happens.
    virtual OsError RemoveFile(const Place& path) = 0;
    // Owner write bit clear.
    virtual bool FileIsReadOnly(const Place& path) = 0;
    // Renames; never replaces an existing target (EEXIST). EXDEV is returned as it is.
    virtual OsError RenameFile(const Place& source, const Place& target) = 0;

    // The steps of a copy, and of a move done by copying. A move checks that its source can be deleted,
    // stages the copy, flushes it, puts it in place and only then deletes its source: at every instant one
    // whole copy of the file has a real name. Operations that never copy (fakes of the tests) may leave
    // these as they are: they then fail with ENOSYS.

    // Refuses, before anything is copied, a source that could not be deleted afterwards: what RemoveFile
    // refuses, and a directory that does not let this user remove it.
    virtual OsError CheckDeletable(const Place& path);
    // Copies `source` beside `target`: content (holes kept; a clone where the file system can), permission
    // bits, times, and owner and group when they can be kept (set-user-ID and set-group-ID bits are dropped
    // otherwise). Refuses a target that is the source (kErrSameFile), read-only (EACCES), not a regular file
    // (kErrNotRegular), a link (kErrLinkMet), or any existing target with Replace::No (EEXIST). A source
    // written to during the copy fails with kErrSourceChanged. On failure nothing is left behind.
    virtual OsError StageCopy(const Place& source, const Place& target, Replace replace,
                              const CopyProgress& progress, std::unique_ptr<StagedCopy>& staged);
    // Writes the staged copy to the disk; its placing will then be written to the disk too.
    virtual OsError FlushStaged(StagedCopy& staged);
    // Gives the staged copy the target's name. With Replace::Yes an existing target is replaced, by the
    // refusals of StageCopy checked again: the one place where a target is replaced.
    virtual OsError PlaceStaged(StagedCopy& staged);
    // Gives the staged copy the target's name only while no file holds it: EEXIST, and nothing done, when
    // one does. ENOTSUP from operations that cannot tell; PlaceStaged then decides.
    virtual OsError PlaceStagedIfFree(StagedCopy& staged);
    // Deletes the source of a placed copy, by RemoveFile's rules, only while its name still leads to the
    // file that was copied, unchanged since (kErrSourceChanged otherwise).
    virtual OsError DeleteCopiedSource(StagedCopy& staged);

    // An execution runs between the two (the calls nest): the roots of its places are then looked up once.
    virtual void BeginRun() {}
    virtual void EndRun() {}
    // Whether the operations may be called from several threads at once (an execution then runs
    // independent entries side by side).
    virtual bool ThreadSafe() const { return false; }
    // Whether what a deletion or a replacement destroys is kept (in the trash), so that it can be taken back.
    virtual bool KeepsWhatItDestroys() const { return false; }

    // A whole copy: stages it and puts it in place, replacing an existing target.
    OsError CopyWholeFile(const Place& source, const Place& target, const CopyProgress& progress);
};

// The real operations of this platform.
FileOps& systemFileOps();

// Identity of an existing file (not following a link at the last component).
std::optional<FileId> fileId(const std::string& path);

// What tells one state of a file's content from another without reading it: its identity, size, and its
// modification and change times to the nanosecond. A rewrite that keeps size and modification time still
// moves the change time, which no user can set back.
struct FileVersion {
    FileId id;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
// The version of a regular file (not following a link at the last component); nullopt for anything else.
std::optional<FileVersion> fileVersion(const std::string& path);

// Reads the whole file in chunks into sink, whatever its size. kOk, or the error that stopped the read.
OsError readWholeFile(const std::string& path,
                      const std::function<void(const unsigned char*, std::size_t)>& sink);

// Whether a read may wait for the device, or takes only what memory holds.
enum class Wait { ForDevice, MemoryOnly };

// Reads the first `limit` bytes of a regular file into `bytes` (fewer when the file is shorter), and its
// identity into `id`. kOk, or the error that stopped the read. With Wait::MemoryOnly, when some of the bytes
// would have to come from the device: kErrNotInMemory, `bytes` empty and `id` set (the device may have been
// asked for them meanwhile, as the read-ahead of the page cache does); where the system cannot tell, the
// read waits for the device as with Wait::ForDevice.
OsError readFirstBytes(const std::string& path, std::size_t limit, std::string& bytes, FileId& id,
                       Wait wait = Wait::ForDevice);
// The same, with the versions of the file opened as it was opened and as the reading ended (its identity
// among them); on kErrNotInMemory only `opened` is set.
OsError readFirstBytes(const std::string& path, std::size_t limit, std::string& bytes, FileVersion& opened,
                       FileVersion& ended, Wait wait = Wait::ForDevice);

// Tells the system that the first `length` bytes of the regular file at `path` are read soon, for it to
// fetch them meanwhile; a hint, which a system may ignore, and which no failure stops.
void willRead(const std::string& path, std::uint64_t length);
// Reads the first `length` bytes of the regular file at `path` and forgets them: they are then in memory,
// for a while, for another read to take from there. A failure stops it silently, for that read to meet.
void readIntoMemory(const std::string& path, std::uint64_t length);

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
    // The version of the open file now; nullopt when it cannot be told.
    std::optional<FileVersion> version() const;

private:
    int fd_ = -1;
};

// Device of the path, or of its deepest existing ancestor when it does not exist yet.
std::optional<std::uint64_t> deviceOf(const std::string& path);

// The absolute `path` with its directories resolved (".", "..", links, repeated separators), its last name
// kept as it is, not followed: one text for one place reached under several. `path` itself where its
// directory cannot be resolved.
std::string withResolvedDirectory(const std::string& path);

// Whether the directory `inner` lies strictly below the directory `outer`, both resolved as a walk
// reaches them (links followed). False when either cannot be resolved.
bool liesBelow(const std::string& inner, const std::string& outer);

// Replaces the file at `path` with exactly `bytes`, or leaves it as it was: the bytes go to a temporary file
// beside it, are flushed to the disk, then renamed over it. A file being replaced keeps its permission bits
// (and its owner when that can be kept); a read-only one is refused (EACCES), as is anything that is not a
// regular file (kErrNotRegular, EISDIR). A symbolic link at `path` is followed (the file it names is
// replaced and the link stays) only when it belongs to the user running the program or to the owner of the
// directory that holds it, the rule the kernel keeps for sticky directories, applied everywhere: a link
// someone else planted in /tmp never turns the write into one elsewhere (kErrForeignLink, the link named in
// `refusedLink`). How a new file is made:
enum class NewFile {
    AsUmask,     // as the umask allows (the profile store, listings, batch scripts)
    Private,     // 0600: a log tells of the user's files to nobody else
    Executable,  // a shell script: every execute bit the umask allows; one it replaces keeps its bits and
                 // gains execute wherever it may be read
};
OsError writeFileAtomically(const std::string& path, std::string_view bytes, NewFile made = NewFile::AsUmask,
                            std::string* refusedLink = nullptr);

}  // namespace platform
