// Two-way synchronisation that remembers. With "Se souvenir de la dernière synchronisation" checked, a search
// first compares both trees with the state the last completed run left (engine/SyncState): what was deleted
// on one side and not changed on the other, what changed on both sides, what changed on one side and was
// deleted on the other get plan lines of their own (groups HA, HB, HC); what is the same as then on both
// sides is left out; everything else goes to the usual rule groups exactly as without the box. After a run
// that completes, both trees are looked at again and what is the same on both sides is remembered.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "engine/NameKeys.h"
#include "engine/Settings.h"
#include "engine/SyncState.h"
#include "platform/TreeFacts.h"

namespace fopa::twoway {

// What the comparison asks of the file system besides the facts of each entry; tests replace it.
struct Options {
    std::string directory;  // where the states are kept: the journals' directory
    // Whether the volume under a root keeps modification times to two seconds only (FAT).
    std::function<bool(const std::string& root)> twoSecondTimes;
    // Whether the volume under a root takes names equal up to letter case for one (FAT, NTFS, SMB).
    std::function<bool(const std::string& root)> caselessNames;
};
Options defaultOptions();

enum class Situation {
    DeletedIn1,        // gone from R1 since, R2 unchanged
    DeletedIn2,        // gone from R2 since, R1 unchanged
    ChangedBoth,       // changed on both sides, not to the same content
    Changed1Deleted2,  // changed in R1, gone from R2
    Changed2Deleted1,  // changed in R2, gone from R1
};

struct Refined {
    std::string key;   // relative path, as the inventories spell it ("/sub/name")
    std::string key2;  // its spelling in R2 where R2 spells it otherwise (engine/NameKeys.h), else key
    sync::Kind kind = sync::Kind::File;
    Situation situation = Situation::DeletedIn1;
    std::int64_t size1 = 0;
    std::int64_t size2 = 0;
    platform::Stamp stamp1 = 0;
    platform::Stamp stamp2 = 0;
};

// What a search plans from: the state, the situations refined from it, and the inventories of what is left
// for the usual groups.
struct Prepared {
    bool active = false;  // a state is used
    std::string note;     // one line when none is: why the search is the usual one
    std::string stop;     // the search must not run: the message that says why
    sync::State state;    // the remembered state, when active
    Inventory r1;         // the entries the usual groups decide on, when active
    Inventory r2;
    std::vector<Refined> refined;  // directories first, then files, each in inventory order
    platform::TreeFacts facts1;    // both trees as the comparison saw them, when active
    platform::TreeFacts facts2;
    // The paths spelt otherwise on each side that are one file, for the usual groups to pair them; and
    // those one side spells twice, kept apart.
    names::Spellings spellings;
};

// The root text of `edit` as the pair's key uses it: its trailing separators dropped.
std::string pairRoot(SettingsReader settings, Edit edit);

// Compares the inventories with the remembered state of their roots (their texts in `settings`).
Prepared prepare(const Inventory& r1, const Inventory& r2, SettingsReader settings, const Options& options);

// The plan lines and entries of the refined directories (removals to list 3, creations to list 1) or files
// (list 2); returns how many deletions they carry over.
int planDirectories(const Prepared& prepared, SettingsReader settings, PlanView& view, ActionLists& lists);
int planFiles(const Prepared& prepared, SettingsReader settings, PlanView& view, ActionLists& lists);

// The deletions a run may carry over: the limit's percent of the entries the state knows. The message that
// stops the run when `deletions` is above it, else "".
std::string deletionLimitMessage(const Prepared& prepared, SettingsReader settings, int deletions);

// A note line in the file view (the first run, a refused state).
void showNote(PlanView& view, const std::string& note);

// What is the same on both sides now, replacing the state of the pair; what is not (a conflict left, a
// deletion not carried over) keeps what the state knew. The trees are those the comparison saw, with every
// path the run's actions name looked at again; without a comparison (the first run), both are walked. A
// change made by someone else meanwhile is seen as a change next time. Takes what `prepared` holds. "" on
// success, else the reason.
std::string record(SettingsReader settings, Prepared& prepared, const ActionLists& ran,
                   const std::string& run, const Options& options);

}  // namespace fopa::twoway
