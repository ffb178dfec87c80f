// Platform services that are not file operations: separators, names, wildcards, packed stamps and their
// texts, error texts, code-page conversion, well-known directories. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// Path separator of this platform. Relative paths are "" or start with kSep ("/a/b").
inline constexpr char kSep = '/';
// The command scripts this system runs natively: sh here; the interpreter's batch files on Windows.
enum class ScriptKind { Shell, Batch };
inline constexpr ScriptKind kNativeScripts = ScriptKind::Shell;

// 0 is success, a positive value is an errno, a negative value is one of our own reasons below.
using OsError = int;
inline constexpr OsError kOk = 0;
inline constexpr OsError kErrSameFile = -1;       // a copy or move whose source and target are one file
inline constexpr OsError kErrNotRegular = -2;     // a copy source or target that is not a regular file
inline constexpr OsError kErrTargetWritten = -3;  // a target written earlier in this run from another source
inline constexpr OsError kErrLinkMet = -4;  // a symbolic link below the root an action was planned under
inline constexpr OsError kErrSourceChanged = -5;       // the source was written to while it was being copied
inline constexpr OsError kErrRootChanged = -6;         // a root is no longer the directory its scan walked
inline constexpr OsError kErrNotPrivate = -7;          // a file or directory we read back is not ours alone
inline constexpr OsError kErrBusy = -8;                // another execution or undo holds the journals
inline constexpr OsError kErrForeignLink = -9;         // a link another user planted where we write
inline constexpr OsError kErrNotInMemory = -10;        // a read that may not wait finds bytes not in memory
inline constexpr OsError kErrNoTrash = -20;            // the volume has no trash this user may use
inline constexpr OsError kErrTrashEntryGone = -21;     // a file a run sent to the trash is no longer there
inline constexpr OsError kErrTrashEntryChanged = -22;  // a trash entry was swapped or rewritten since
inline constexpr OsError kErrInTrash = -23;            // a path inside the desktop's trash: never written

// The system's message for an error, in French where the system has a French catalogue of its messages
// (else in the user's locale), with trailing blanks, control characters and periods removed.
std::string errorText(OsError error);

// Windows wildcard rules: ASCII letters ignore case, '*' any run, '?' one character, "*" and "*.*" match
// every name, "" matches nothing, a trailing ".*" also matches a name without extension and a trailing "."
// matches a name without a dot.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// True for the names our temporary files get (".fopa-" six letters or digits ".tmp"): a file by that name
// is a copy under way or left by a run that was cut short, never one of the user's files.
bool isOurTemporaryName(std::string_view name);

// Name and path equality as the file system sees it: exact bytes on POSIX. nameHash agrees with it.
bool sameName(std::string_view a, std::string_view b);
std::size_t nameHash(std::string_view name);
// The same, for tables keyed by names or paths.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return nameHash(name); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return sameName(a, b); }
};

// Packed MS-DOS date and time in local time: year-1980 in bits 25-31, month 21-24, day 16-20, hours 11-15,
// minutes 5-10, seconds/2 0-4. Years before 1980 clamp to 1980-01-01 00:00:00, after 2107 to the maximum.
// Stamps compare as unsigned 32-bit numbers.
using Stamp = std::uint32_t;
inline constexpr Stamp kStampMin = (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
inline constexpr Stamp kStampMax = 0xFF9FBF7Du;              // 2107-12-31 23:59:58
Stamp packStamp(std::time_t localTimeSeconds);
Stamp packStamp(const std::tm& local);
// `seconds` since the epoch as the local calendar time, to the second (all fields 0 where it has none).
std::tm localCalendar(std::time_t seconds);
std::tm unpackStamp(Stamp stamp);
bool isValidStamp(Stamp stamp);  // month 1-12, day 1-31, hours < 24, minutes < 60, seconds < 60

// The stamp's date in the user's short date format, its time in the long time format (LC_TIME locale).
std::string dateText(Stamp stamp);
std::string timeText(Stamp stamp);

// UTF-8 text to the Windows interpreter's OEM code page (CP850). False when a character has no exact
// equivalent there; out is then unspecified.
bool toOemCodePage(std::string_view utf8, std::string& out, const char* codePage = "CP850");

// Path rules of the system: whether a text names a path from a root (here "/…"; "C:\\…" or
// "\\\\server\\share" elsewhere), a name below a directory without doubling the root's own separator, whether
// a path ends with a separator that is not the root's own, and the path without such separators.
bool isAbsolutePath(std::string_view path);
std::string joinedPath(std::string directory, std::string_view name);
bool hasTrailingSeparator(std::string_view path);
std::string withoutTrailingSeparators(std::string path);

// Directory of the running executable, ending with kSep.
std::string executableDir();
// The user's home directory, without a trailing separator.
std::string homeDir();

// Where the program keeps its own files, each directory ending with kSep. Portable: the profile store, logs
// and scripts lie beside the executable when its directory is writable and already holds fopa.ini.
// Otherwise (installed): the store in $XDG_CONFIG_HOME/folderpact/ (default ~/.config/folderpact/), logs
// and scripts in $XDG_DATA_HOME/folderpact/ (default ~/.local/share/folderpact/). Without any home
// directory to put them under, beside the executable after all.
struct FileHomes {
    std::string store;  // holds fopa.ini
    std::string data;   // logs and scripts
    bool portable = false;
};
FileHomes fileHomesFor(const std::string& executableDir);
FileHomes fileHomes();  // of the running executable
// Where the program keeps the state of its runs (their journals): $XDG_STATE_HOME/folderpact, by default
// ~/.local/state/folderpact, without a trailing separator.
std::string stateDirectory();
// Where the program keeps what it can always compute again (digests of files): $XDG_CACHE_HOME/folderpact,
// by default ~/.cache/folderpact, without a trailing separator; "" without any home to put it under.
std::string cacheDirectory();
// Creates the directories of an installed layout that do not exist yet (0700, as the XDG rules ask), so the
// first save finds its directory. A failure is left for that save to report with its reason.
void createFileHomes(const FileHomes& homes);
// Raises the soft limit of open descriptors to the hard limit, so deep trees can be walked by descriptor.
void raiseOpenFileLimit();
// The soft limit of open descriptors (what a parallel walk may keep open is a share of it).
std::uint64_t openFileLimit();
// The processors this process may run on (its affinity, which taskset or a container narrows), at least 1:
// what pools of threads are sized by, since threads beyond it only take turns.
unsigned usableProcessors();
// The width in columns of the terminal `stream` writes to; 0 when it is no terminal or tells none.
std::size_t terminalColumns(std::FILE* stream);

}  // namespace platform
