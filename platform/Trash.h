// The desktop trash in the freedesktop.org layout: a file moved there keeps its bytes and inode (it is a
// rename within its volume, never a copy), and a NAME.trashinfo beside it tells the file manager where it
// came from, so the user can see and restore it there too. Where a volume offers no usable trash the
// operation fails: a file is never deleted for good in its place.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace platform {

// A file in a trash: `dir` is the trash directory (holding files/ and info/), `name` its name in files/.
struct TrashEntry {
    std::string dir;
    std::string name;

    std::string filePath() const { return dir + "/files/" + name; }
    std::string infoPath() const { return dir + "/info/" + name + ".trashinfo"; }
    bool empty() const { return dir.empty(); }
    bool operator==(const TrashEntry&) const = default;
};

// The trash directory of the volume that holds `path` (a file or directory that exists): the home trash
// ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) when it lies on the same mount, else
// $topdir/.Trash/$uid when $topdir/.Trash is a sticky directory that is not a link, else $topdir/.Trash-$uid.
// The directories are created as needed (0700). kErrNoTrash, or the error that stopped the creation.
OsError trashDirectoryFor(const std::string& path, std::string& trashDir);

// Moves the file at `place` (no link followed at its last component, nor below its root) to the trash of its
// volume. The .trashinfo is written first, exclusively, which reserves the name; then the file is renamed
// into files/. On failure nothing is left in the trash and the file stays where it was.
OsError moveToTrash(const Place& place, TrashEntry& entry);

// The first half of a replacement that never leaves the name empty: the file at `place` gets a second name in
// the trash (a hard link, with its .trashinfo) while it stays in place; the caller then renames the new file
// over `path` and, if that fails, calls dropTrashLink. File systems without hard links give EPERM or
// EXDEV: the caller may then fall back to moveToTrash.
OsError linkIntoTrash(const Place& place, TrashEntry& entry);

// Takes back an entry of linkIntoTrash whose file is still at its place: removes the link and the .trashinfo.
void dropTrashLink(const TrashEntry& entry);

// Renames the entry's file back to `path`, which must be free (EEXIST otherwise: nothing is overwritten),
// then removes its .trashinfo. kErrTrashEntryGone when the file is no longer in the trash.
OsError restoreFromTrash(const TrashEntry& entry, const Place& path);
// The same, over the file at `path`, which the caller has checked is the one it means to take back (a copy
// that replaced the entry's file): the two names swap in one rename, so the place is never empty.
OsError restoreFromTrashOver(const TrashEntry& entry, const Place& path);

// The Path= value of a .trashinfo: every byte but letters, digits, '/' and "-._~" as %XX.
std::string percentEncodePath(std::string_view path);
std::string percentDecodePath(std::string_view encoded);

// The state of a file as a journal records it, not following a link at the last component nor below the
// place's root (as every function below). Without a state, `why` (when given) says what kept it away.
struct FileState {
    bool isDirectory = false;
    bool isRegular = false;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;  // modification time, nanoseconds since the epoch
    std::uint32_t mode = 0;    // permission bits
    FileId id;                 // which file it is: a rename keeps it, a copy does not

    bool operator==(const FileState&) const = default;
};
std::optional<FileState> fileState(const Place& path, OsError* why = nullptr);

// What the file operations of one action did that its undo needs, as the trashing operations saw it.
struct ActionEffects {
    TrashEntry trashed;                // the file the action deleted or replaced, now in the trash
    bool replaced = false;             // an existing target was replaced (trashed or not)
    std::optional<FileState> removed;  // a deleted file or a removed directory as it was just before
};

// The entry of the trash of `original`'s volume that holds the file `id` (another name of the same file, as a
// deletion or replacement of `original` left it there), looked for among the names such a trashing gives;
// nothing when there is none. `original` itself need not exist any more, its directory must.
std::optional<TrashEntry> findInTrash(const Place& original, const FileId& id);

// Removes from the directory of `target` the temporary files of copies (isOurTemporaryName) that a process
// stopped in the middle left behind: regular files of at most `maxSize` bytes. A copy's temporary file is
// never the only whole copy of a file, so nothing is lost. kOk, or the first error, naming its file in
// `failed`.
OsError removeLeftTemporaries(const Place& target, std::int64_t maxSize, std::string& failed);

// Removes a regular file whatever its permission bits (the undo of a copy it made). Refuses other kinds.
OsError removeRegularFile(const Place& path);

// Creates a directory with the given permission bits (exactly, whatever the umask) and modification time.
OsError createDirectoryAs(const Place& path, std::uint32_t mode, std::int64_t mtimeNs);

// Sets the modification time (nanoseconds since the epoch) of a file or directory, not following a link.
OsError setModificationTime(const Place& path, std::int64_t mtimeNs);

}  // namespace platform
