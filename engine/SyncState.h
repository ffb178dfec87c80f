// The last synchronisation of a pair of roots: for each relative path that was the same on both sides after
// a run, what each side held then. One SQLite database per pair, under the program's state directory beside
// the journals, held to the same rules as they are: ours alone, never followed through a link, and a file
// that is not (another user's, open to others, damaged, or another pair's) is refused whole, so that nothing
// is ever derived from a state that could lie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fopa::sync {

enum class Kind : std::uint8_t { File = 0, Directory = 1 };

// One side of a remembered entry, as the file system told it right after the run.
struct SideFacts {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    platform::FileId id;
    bool operator==(const SideFacts&) const = default;
};

struct Entry {
    Kind kind = Kind::File;
    SideFacts side1;
    SideFacts side2;
    std::string block;   // digest of the first block of the content (files), "" when none was read
    std::string digest;  // the content's digest when a search computed one, else ""
    bool operator==(const Entry&) const = default;
};

// Relative paths as the inventories spell them ("/sub/name"), to what they held.
using Entries = std::unordered_map<std::string, Entry>;

// The pair a state belongs to: both roots as absolute paths and the identities of the directories they named.
struct Pair {
    std::string root1;
    std::string root2;
    platform::FileId id1;
    platform::FileId id2;
};

struct State {
    Pair pair;
    Entries entries;
    std::string run;  // the journal of the run that wrote it ("" when unknown)
};

// Why no state can be used: none was written yet, or one is there that is refused (`why` says why).
struct Loaded {
    std::optional<State> state;
    bool refused = false;
    std::string why;
};

// The file that holds the state of the pair of roots, under `directory`.
std::string statePath(const std::string& directory, const std::string& root1, const std::string& root2);

// The state of the pair, checked: its file private and whole, its pair the one asked for (same root paths).
// Root identities are returned as stored: the caller decides what a changed directory means.
Loaded load(const std::string& directory, const std::string& root1, const std::string& root2);

// Replaces the state of the pair in one transaction, the one it replaces kept as the previous state (what an
// undo of `state.run` restores). "" on success, else the reason.
std::string save(const std::string& directory, const State& state);

// A run that left every entry as the current state remembers it: only the run is recorded, the state before
// it being the current one.
std::string saveRun(const std::string& directory, const Pair& pair, const std::string& run);

// Puts back the previous state when the current one was written by the run `run` (an undo of it ended).
// "" when done or when there was nothing to put back, else the reason.
std::string restorePrevious(const std::string& directory, const std::string& root1, const std::string& root2,
                            const std::string& run);

// The same for whichever pair's state `run` wrote, whatever roots the undo was started with.
std::string restorePreviousOfRun(const std::string& directory, const std::string& run);

}  // namespace fopa::sync
