// The user's choices as typed fields: every check box, edit and rule group the engine reads or sets is a
// value of Box, Edit or RuleGroup, and the catalogue (engine/Catalogue) is the one place that knows the name
// of the control behind each. A sequence reads what it needs through SettingsReader, as structs filled once
// where it starts; the passes read their groups, targets and criteria through it at each decision, since the
// user may change them while a pass pumps events.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Ports.h"
#include "engine/RuleGroups.h"
#include "engine/ScanFilter.h"
#include "engine/TabMain.h"

namespace fopa {

enum class Box : std::uint8_t {
    ExportDirectories,  // a profile saved with its directories
    ExportInterface,    // a profile saved with the interface's boxes and filters
    SubDirectories1,
    SubDirectories2,
    Listing1,
    Listing2,
    ScrollDirLines,
    HideIdleDirLines,  // the lines of the directory groups at item 0 are not written
    ScrollFileLines,
    HideIdleFileLines,
    StopOnFailure,  // each failure of an execution asks whether to go on
    Trash,          // deleted and replaced files go to the trash of their volume
    SameName,
    OtherName,
    SamePath,
    OtherPath,
    SameSize,
    SameDate,
    SameDirectory,  // R1 and R2 are one directory: its duplicates are looked for within it
    Digest,
    RememberSync,  // the last synchronisation of R1 and R2 is kept and refines the next searches
    DigestCache,   // digests are kept between searches, for files that have not changed since
};
inline constexpr std::size_t kBoxCount = 22;

enum class Edit : std::uint8_t {
    Root1,
    Root2,
    TargetAB,
    TargetAC,
    TargetBB,
    TargetCB,
    TargetDB,
    TargetDC,
    TargetEB,
    TargetFB,
    TargetGB,
    TargetGC,
    Filter1,
    Filter2,
    ProfileName,      // the name a save writes under
    ProfileSelected,  // the profile the list shows: the one a load or a delete acts on
    Script1,
    Script2,
    Script3,
    LogOk,
    LogBad,
    // The bounds of the "Bornes" page, R1's then R2's: minimum size, maximum size, written after, before.
    MinSize1,
    MaxSize1,
    After1,
    Before1,
    MinSize2,
    MaxSize2,
    After2,
    Before2,
    DeletionLimit,  // percent of the remembered entries a run may delete by carrying deletions over
};
inline constexpr std::size_t kEditCount = 30;

// In the order of rules::kGroups: a group's value is the index of its item there.
// HA: deleted on one side since the last synchronisation, unchanged on the other; HB: changed on both
// sides; HC: changed on one side, deleted on the other.
// clang-format off
enum class RuleGroup : std::uint8_t {
    AA, AB, AC, BA, BB, CA, CB, DA, DB, DC, EA, EB, FA, FB, GA, GB, GC,
    HA, HB, HC,
};
// clang-format on

// The supplementary groups and the directory each writes into, in the order AB, AC, BB, CB, DB, DC, EB, FB,
// GB, GC.
struct TargetGroup {
    RuleGroup group;
    Edit directory;
};
inline constexpr std::array<TargetGroup, 10> kTargetGroups = {{
    {RuleGroup::AB, Edit::TargetAB},
    {RuleGroup::AC, Edit::TargetAC},
    {RuleGroup::BB, Edit::TargetBB},
    {RuleGroup::CB, Edit::TargetCB},
    {RuleGroup::DB, Edit::TargetDB},
    {RuleGroup::DC, Edit::TargetDC},
    {RuleGroup::EB, Edit::TargetEB},
    {RuleGroup::FB, Edit::TargetFB},
    {RuleGroup::GB, Edit::TargetGB},
    {RuleGroup::GC, Edit::TargetGC},
}};

// "AB": the letters of the group's codes.
std::string_view groupCode(RuleGroup group);
Edit rootOf(Side side);

// What the scan of one side walks.
struct ScanSettings {
    std::string root;  // as typed
    std::string filter;
    bool subDirectories = true;
    BoundTexts bounds;
};

// The duplicate criteria.
struct Criteria {
    bool sameName = false;
    bool samePath = false;
    bool sameSize = false;
    bool sameDate = false;
    bool otherName = false;
    bool otherPath = false;
    bool digest = false;
};

// The selected item of every rule group; -1 where none is.
struct RuleChoices {
    std::array<int, rules::kGroupCount> items{};
    int operator[](RuleGroup group) const { return items[std::size_t(group)]; }
};

// The texts of the ten target directories, in the order of kTargetGroups.
struct TargetDirectories {
    std::array<std::string, kTargetGroups.size()> texts;
    const std::string& operator[](std::size_t target) const { return texts[target]; }
};

// What an execution decides once, as it starts. Whether a failure asks to go on is not among them: "Oui pour
// tout" changes it during the run (SettingsReader::checked(Box::StopOnFailure) reads it as it stands).
struct RunOptions {
    bool trash = true;
};

// The files the scripts and the logs are written into.
struct OutputFiles {
    std::array<std::string, 3> scripts;  // lists 1 to 3
    std::string successLog;
    std::string failureLog;
};

// Typed reads of the controls, each as it stands when asked. A view, as a string_view is of a string: any
// Controls converts to it, and it must not outlive them.
class SettingsReader {
public:
    SettingsReader(const Controls& controls) : controls_(&controls) {}  // NOLINT(google-explicit-constructor)

    bool checked(Box box) const;
    std::string text(Edit edit) const;
    int item(RuleGroup group) const;

    ScanSettings scan(Side side) const;
    Criteria criteria() const;
    RuleChoices rules() const;
    TargetDirectories targets() const;
    RunOptions run() const;
    OutputFiles outputs() const;

private:
    const Controls* controls_;
};

// The same controls set, each change running the control's own rules (interlocks) as a user's would.
class SettingsWriter : public SettingsReader {
public:
    explicit SettingsWriter(Controls& controls) : SettingsReader(controls), controls_(&controls) {}

    void set(Box box, bool checked);
    void set(Edit edit, const std::string& text);
    void set(RuleGroup group, int item);
    int itemCount(RuleGroup group) const;

private:
    Controls* controls_;
};

}  // namespace fopa
