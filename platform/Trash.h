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
// `id` and `info` are what the trashing left there (the file, and the bytes of its .trashinfo), so that a
// restore can tell the entry was not swapped for another since; entries from older journals have neither.
struct TrashEntry {
    std::string dir;
    std::string name;
    FileId id{};         // the file's device and inode, as FileState::id gives them; zero when not known
    std::string info{};  // the .trashinfo exactly as written; empty when not known

    std::string filePath() const { return dir + "/files/" + name; }
    std::string infoPath() const { return dir + "/info/" + name + ".trashinfo"; }
    bool empty() const { return dir.empty(); }
    bool operator==(const TrashEntry&) const = default;
};

// The home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
std::string homeTrashDirectory();

// The trash directory of the volume that holds `path` (a file or directory that exists): the home trash
// ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) when it lies on the same mount, else
// $topdir/.Trash/$uid, else $topdir/.Trash-$uid. The shared $topdir/.Trash is trusted only as a sticky
// directory owned by root that is not a link, and its $uid directory only as ours and closed to everyone
// else; failing that, .Trash-$uid is used. The home trash, .Trash-$uid and their files/ and info/ must be
// directories of ours, not links, that no one else may write to: kErrNotPrivate rather than use one that is
// not. The directories are created as needed (0700). kErrNoTrash, or the error that stopped the creation.
OsError trashDirectoryFor(const std::string& path, std::string& trashDir);

// Moves the file at `place` (no link followed at its last component, nor below its root) to the trash of its
// volume. The .trashinfo is written first, exclusively, which reserves the name; then the file is renamed
// into files/. On failure nothing is left in the trash and the file stays where it was. On success `entry`
// names the file, with its id and .trashinfo.
OsError moveToTrash(const Place& place, TrashEntry& entry);

// The first half of a replacement that never leaves the name empty: the file at `place` gets a second name in
// the trash (a hard link, with its .trashinfo) while it stays in place; the caller then renames the new file
// over `path` and, if that fails, calls dropTrashLink. File systems without hard links give EPERM or
// EXDEV: the caller may then fall back to moveToTrash.
OsError linkIntoTrash(const Place& place, TrashEntry& entry);

// Takes back an entry of linkIntoTrash whose file is still at its place: removes the link and the .trashinfo.
void dropTrashLink(const TrashEntry& entry);

// Whether the entry can be restored as the run left it: its trash directory, files/ and info/ are still
// private (kErrNotPrivate otherwise), its file is in files/ (kErrTrashEntryGone otherwise) and, as far as
// the entry knows them, is the same file with the same .trashinfo bytes (kErrTrashEntryChanged otherwise).
OsError checkTrashEntry(const TrashEntry& entry);

// Renames the entry's file back to `path`, which must be free (EEXIST otherwise: nothing is overwritten),
// then removes its .trashinfo. Refused with checkTrashEntry's error, touching nothing, when the entry is not
// as the run left it.
OsError restoreFromTrash(const TrashEntry& entry, const Place& path);
// The same, over the file at `path`, which the caller has checked is the one it means to take back (a copy
// that replaced the entry's file): the two names swap in one rename, so the place is never empty. Nothing
// is deleted: the file that stood at `path` stays in the trash under the entry's name, its .trashinfo
// rewritten to say it came from `path`, and `displaced` (when given) receives that entry. Where the file
// system cannot swap, that file is moved to the trash first and the entry restored into its place (or, if
// that fails, the file is put back).
OsError restoreFromTrashOver(const TrashEntry& entry, const Place& path, TrashEntry* displaced = nullptr);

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
    std::int64_t ctimeNs = 0;  // status change time, nanoseconds since the epoch: any write or chmod moves it
    std::uint32_t owner = 0;   // user id
    std::uint32_t group = 0;   // group id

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
// nothing when there is none. `original` itself need not exist any more, its directory must. The entry
// carries `id` and the .trashinfo as it reads now.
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
