// Inventory records, their lists and the tree walker.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/EntryList.h"
#include "core/Filter.h"
#include "core/Ports.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fopa {

// A short text of at most 16 bytes in a fixed field (longer text is cut), as the digest prefix is kept.
class ShortText {
public:
    ShortText() = default;
    explicit ShortText(std::string_view text) { assign(text); }
    void assign(std::string_view text);
    std::string_view view() const { return {chars_.data(), length_}; }
    std::string str() const { return std::string(view()); }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    std::array<char, 16> chars_{};
    std::uint8_t length_ = 0;
};

// Where an inventory entry was read. A listing keeps only the low 32 bits of a size and nothing finer than
// the stamp, and the files it names need not be on this disk any more; a scan's entry is the file as it was.
enum class Origin : std::uint8_t { Listing, Scan };

// One file of an inventory.
// A million of these make an inventory: the fields are laid out so that none pads another, and the list
// (FicList) keeps its tail and count itself.
struct fic {
    std::string path;  // directory relative to the working directory: "" or "/sub1/sub2"
    std::string name;
    std::int64_t size = 0;
    fic* next = nullptr;
    platform::Stamp stamp = 0;  // every date comparison uses this
    ShortText hash;             // digest prefix when hashed, "0" after a scan
    bool hashed = false;
    Origin origin = Origin::Listing;

    // Display texts, always derived from the stamp.
    std::string date() const { return platform::dateText(stamp); }
    std::string time() const { return platform::timeText(stamp); }
};

// One sub-directory of an inventory.
struct rep {
    std::string path;  // relative path of the directory that contains it
    std::string name;
    rep* next = nullptr;
};

using FicList = EntryList<fic>;
using RepList = EntryList<rep>;

inline std::int32_t countOf(const FicList& list) {
    return list.size();
}
inline std::int32_t countOf(const RepList& list) {
    return list.size();
}

// One side's inventory: it owns its entries, and clearing or destroying it frees them.
struct Inventory {
    FicList files;
    RepList dirs;
    LeftOutList leftOut;  // what the scan met and did not take; empty after a listing import

    // A second inventory over these very entries, for the other side when one walk scanned both.
    Inventory shared() const { return {files.shared(), dirs.shared(), leftOut}; }
};

// Each adds an entry at the tail of the side's list and returns it.
fic& addFic(Inventory& side, std::string path, std::string name, std::int64_t size, platform::Stamp stamp,
            std::string_view hash, bool hashed, Origin origin = Origin::Listing);
rep& addRep(Inventory& side, std::string path, std::string name);

// Kinds of planned actions.
enum ActKind : std::int32_t {
    ACT_MKDIR = 0,  // create the directory src
    ACT_RMDIR = 1,  // remove the directory src
    ACT_COPY = 2,   // copy the file src to dst
    ACT_DEL = 3,    // delete the file src
    ACT_MOVE = 4,   // rename src to dst
    ACT_MOVE2 = 5,  // move src to dst by copying, then deleting src
};

// Display kinds of planned-action lines: DISP_FILE lines go to the file view, every other to the directory
// view.
enum DisplayKind : std::int32_t { DISP_NOTHING = 0, DISP_MKDIR = 1, DISP_FILE = 2, DISP_RMDIR = 3 };

// The root length of a path planned without one: its parent directory is then trusted as its root.
inline constexpr std::uint32_t kNoRoot = UINT32_MAX;

// One planned action. Each path begins with the text of the root it was planned under (R1, R2 or a target
// directory); execution follows no symbolic link after it.
struct act {
    std::int32_t kind = ACT_MKDIR;
    std::uint32_t srcRoot = kNoRoot;  // bytes of src that are its root's text
    std::string src;                  // the directory, or the source file
    std::string dst;                  // the target file; empty for ACT_MKDIR, ACT_RMDIR, ACT_DEL
    std::int64_t size = 0;            // bytes of the source file when planned (a run's summary counts copies;
                                      // execution runs the bigger copies alone)
    act* next = nullptr;
    act* last = nullptr;              // head of an appended list only: the tail entry
    std::int32_t count = 0;           // head only
    std::uint32_t dstRoot = kNoRoot;  // bytes of dst that are its root's text
    // A rename planned in place of a copy and a deletion: the file found to be the copy's very twin, as it
    // was then. Execution renames only that file, unchanged since (a rewrite moves its status-change time).
    struct Twin {
        platform::FileId id;
        std::int64_t ctimeNs = 0;
    };
    std::optional<Twin> twin;
};

using ActList = EntryList<act>;

// The three action lists and the kilobytes to copy; each list owns its entries.
struct ActionLists {
    ActList actList1;              // ACT_MKDIR, in the order of the walk
    ActList actList2;              // ACT_COPY, ACT_DEL, ACT_MOVE, ACT_MOVE2, in the order found
    ActList actList3;              // ACT_RMDIR, each new one in front
    std::int64_t copyTotalKB = 0;  // sum of size / 1024 over the ACT_COPY entries of the last file search
};

// Adds an entry to `list` (one of lists' own, or a list of the caller's) and returns it: ACT_RMDIR entries
// are put in front, every other kind is appended. An ACT_COPY adds size / 1024 to lists.copyTotalKB.
act& addAction(ActionLists& lists, ActList& list, std::int32_t kind, std::string src, std::string dst,
               std::int64_t size, std::size_t srcRoot = kNoRoot, std::size_t dstRoot = kNoRoot);
inline std::int32_t countOf(const act* list) {
    return list ? list->count : 0;
}

// True when the two paths lie on different devices (the target's deepest existing ancestor counts for a
// target that does not exist yet): a rename between them cannot work.
bool onDifferentDrives(const std::string& first, const std::string& second);

// The same test for the many moves of one search: the device of a source file is that of its directory,
// and each directory or target text is looked up once. A stale answer can only cost speed, never data: a
// rename that still meets another device is done as the copy-then-delete move.
class DriveCache {
public:
    bool onDifferentDrives(const std::string& sourceFile, const std::string& target);

private:
    std::optional<std::uint64_t> deviceOf(const std::string& path);
    std::unordered_map<std::string, std::optional<std::uint64_t>> devices_;
};

// The program-wide lists, owned by the window's logic; `state = {}` frees them all.
struct ProgramState {
    Inventory r1;  // ficR1, repR1
    Inventory r2;  // ficR2, repR2
    ActionLists actions;
};

// What a walk met besides the entries it recorded.
struct WalkReport {
    bool rootFailed = false;  // the root itself is missing or cannot be listed
    platform::OsError rootError = platform::kOk;
    std::optional<platform::FileId> root;     // the directory walked, as its scan pinned it
    std::vector<std::string> unreadableDirs;  // full paths of sub-directories that could not be listed
    // The reason each of them gave when the walk met it, at the same index: looking again later could give
    // another answer, or none once the fault has passed.
    std::vector<platform::OsError> unreadableErrors;
    std::int64_t symlinksSkipped = 0;
    std::int64_t temporariesSkipped = 0;  // our own temporary files, passed over
    std::int64_t trashesSkipped = 0;      // the desktop's trash directories, never walked
    bool stopped = false;  // the user stopped the walk: what it recorded is part of the tree only

    void addUnreadable(std::string path, platform::OsError error);
    // The recorded reason of unreadableDirs[index]; kOk when none was recorded with it.
    platform::OsError unreadableError(std::size_t index) const;
    bool operator==(const WalkReport&) const = default;
};

enum WalkMode { kWalkRemoveEmpty = 0, kWalkR1 = 1, kWalkR2 = 2 };

// What a walk works with: the lists it fills, the window's pump, the file operations of the removal mode and
// the success lines of the removal mode.
struct WalkContext {
    ProgramState& state;
    Pump& pump;
    platform::FileOps& ops;
    ExecReport* removals = nullptr;  // mode 0 writes its "Opération réussie" lines here
    WalkReport report;
    // Threads that read directories ahead of a recording walk: 0 for as many as the machine has cores, 1
    // for none. Whatever the number, the inventory and the report are those of the sequential walk.
    std::size_t workers = 0;
    // Told what a recording walk has found so far, when someone watches.
    ScanProgress* progress = nullptr;
};

// Walks `directory` depth-first. Modes 1 and 2 record the entries matching `filter` (relative paths built
// from `relPath`) into R1's or R2's inventory; mode 0 removes empty sub-directories, innermost first. Any
// depth: the walk keeps its own stack of directories still to visit and at most two directories open (the
// root and the one it stands in), finding its way back up through ".." checked against the directory it
// left. Modes 1 and 2 have directories read ahead by a pool of threads (WalkContext::workers), in the order
// the walk takes them, holding a bounded number of them open; the Pump and the ScanProgress are only called
// from the calling thread. Every directory is opened and read through the FileOps of the context.
void walkTree(WalkContext& ctx, int mode, std::string directory, const std::string& filter,
              const std::string& relPath, bool includeSubDirs, std::uint32_t mask);
// The same with the filter already read (patterns and bounds). Modes 1 and 2 also keep in the side's
// LeftOutList what the filter left out; a folder it leaves out is neither opened nor listed.
void walkTree(WalkContext& ctx, int mode, std::string directory, const Filter& filter,
              const std::string& relPath, bool includeSubDirs, std::uint32_t mask);

}  // namespace fopa
