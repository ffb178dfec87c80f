#include "engine/TabRep.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/DecisionTable.h"
#include "engine/ScanFilter.h"
#include "platform/Platform.h"

namespace fopa {

namespace {

using namespace table;
using platform::kSep;

constexpr Box kFilterBox = Box::HideIdleDirLines;

constexpr std::string_view kNothing = "Ne Rien Faire";
constexpr std::string_view kRemove = "Supprimer";
constexpr std::string_view kCreate = "Créer    ";  // padded to the width of "Supprimer": the paths line up
constexpr std::string_view kRemoveBoth = "Supprimer doublons";
constexpr std::string_view kKeep = "et conserver ";

// ---- The tables ----

constexpr Line doNothing() {
    return Line(kNothing, {}, {}, {}, {}, DISP_NOTHING);
}

constexpr Line removal(Text path) {
    return Line(kRemove, piece(path, clRed), {}, removeDir(path), {}, DISP_RMDIR);
}

constexpr Line creation(Text path) {
    return Line(kCreate, piece(path, clBlue), {}, makeDir(path), {}, DISP_MKDIR);
}

// The removal of one side of a pair, naming the side that is kept.
constexpr Line removalKeeping(Text removed, Text kept) {
    return Line(kRemove, piece(removed, clRed), keeping(kKeep, kept), removeDir(removed), {}, DISP_RMDIR);
}

// Both sides of a pair, R1 first.
constexpr Line bothRemoved() {
    return Line(kRemoveBoth, piece(kFull1, clRed), piece(kFull2, clRed), removeDir(kFull1), removeDir(kFull2),
                DISP_RMDIR);
}

constexpr Choice kRowsAA[] = {
    doNothing(),
    bothRemoved(),
    removalKeeping(kFull1, kFull2),
    removalKeeping(kFull2, kFull1),
};
constexpr Choice kRowsBA[] = {
    doNothing(),
    removal(kFull1),
    creation(kFull2),
    {removal(kFull1), creation(kFull2)},
};
constexpr Choice kRowsCA[] = {
    doNothing(),
    removal(kFull2),
    creation(kFull1),
    {removal(kFull2), creation(kFull1)},
};

// Create or remove the directory's place under a target directory: the first or second one of pass A, the
// one of pass B or C.
constexpr Choice kUnderExtra1[] = {doNothing(), creation(kExtra1), removal(kExtra1)};
constexpr Choice kUnderExtra2[] = {doNothing(), creation(kExtra2), removal(kExtra2)};
constexpr Choice kUnderExtra[] = {doNothing(), creation(kExtra), removal(kExtra)};

constexpr Group kAA{RuleGroup::AA, "AA", clRed, kRowsAA};
constexpr Group kAB{RuleGroup::AB, "AB", clRed, kUnderExtra1};
constexpr Group kAC{RuleGroup::AC, "AC", clRed, kUnderExtra2};
constexpr Group kBA{RuleGroup::BA, "BA", clBlue, kRowsBA};
constexpr Group kBB{RuleGroup::BB, "BB", clBlue, kUnderExtra};
constexpr Group kCA{RuleGroup::CA, "CA", clGreen, kRowsCA};
constexpr Group kCB{RuleGroup::CB, "CB", clGreen, kUnderExtra};

// A target directory of a pass: the edit that names it and the text the directory's place under it fills.
struct Target {
    Edit edit;
    Text text;
};

struct Pass {
    const char* bar;
    bool withCounterpart;  // pass A decides on the entries that have one, B and C on those that have none
    Rules rules;
    std::span<const Target> targets;
};

constexpr const Group* kGroupsA[] = {&kAA, &kAB, &kAC};
constexpr const Group* kGroupsB[] = {&kBA, &kBB};
constexpr const Group* kGroupsC[] = {&kCA, &kCB};
constexpr Target kTargetsA[] = {{Edit::TargetAB, kExtra1}, {Edit::TargetAC, kExtra2}};
constexpr Target kTargetsB[] = {{Edit::TargetBB, kExtra}};
constexpr Target kTargetsC[] = {{Edit::TargetCB, kExtra}};

constexpr Pass kPassA{"pbA", true, {kGroupsA, kFilterBox}, kTargetsA};
constexpr Pass kPassB{"pbB", false, {kGroupsB, kFilterBox}, kTargetsB};
constexpr Pass kPassC{"pbC", false, {kGroupsC, kFilterBox}, kTargetsC};

// ---- Matching ----

// The first entry of each relative path and name, from the head: a lookup gives what a walk of the list
// from its head would stop at, in constant time.
class DirIndex {
public:
    // With `joined`, an R2 path spelt otherwise than its R1 counterpart is taken for that one.
    explicit DirIndex(const RepList& list, const JoinedNames* joined = nullptr) : joined_(joined) {
        first_.reserve(static_cast<std::size_t>(countOf(list)));
        for (const rep* entry = list; entry != nullptr; entry = entry->next)
            if (joined_)
                byPath_.try_emplace(pathOf(*entry), entry);
            else
                first_.try_emplace(Key{entry->path, entry->name}, entry);
    }
    const rep* find(const rep& entry) const {
        if (joined_) {
            const auto it = byPath_.find(pathOf(entry));
            return it == byPath_.end() ? nullptr : it->second;
        }
        const auto it = first_.find(Key{entry.path, entry.name});
        return it == first_.end() ? nullptr : it->second;
    }

private:
    std::string pathOf(const rep& entry) const {
        std::string path = entry.path + kSep + entry.name;
        const auto it = joined_->find(path);
        return it == joined_->end() ? path : it->second;
    }

    const JoinedNames* joined_ = nullptr;
    std::unordered_map<std::string, const rep*, platform::NameHash, platform::NameEqual> byPath_;
    struct Key {
        std::string_view path;
        std::string_view name;
    };
    struct Hash {
        std::size_t operator()(const Key& key) const {
            const std::size_t h = platform::nameHash(key.path);
            return h ^ (platform::nameHash(key.name) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        }
    };
    struct Equal {
        bool operator()(const Key& a, const Key& b) const {
            return platform::sameName(a.path, b.path) && platform::sameName(a.name, b.name);
        }
    };
    std::unordered_map<Key, const rep*, Hash, Equal> first_;
};

// ---- Applying the tables ----

struct Ports {
    SettingsReader settings;
    PlanView& view;
    Progress& progress;
    Pump& pump;
    ActionLists& lists;
    std::int64_t setAside = 0;  // directories of one side only that the other side left out unseen
    const JoinedNames* joined = nullptr;
};

// The root text as typed, then the relative path, a separator and the name: never normalised.
std::string under(const std::string& root, const rep& entry) {
    std::string path;
    path.reserve(root.size() + entry.path.size() + 1 + entry.name.size());
    path += root;
    path += entry.path;
    path += kSep;
    path += entry.name;
    return path;
}

// The path texts of one directory, built from the edit texts as they stand when it is decided on: kFull1
// names the R1 side, kFull2 the R2 side (the counterpart's own spelling in pass A), each target text the
// walked directory's place under that target directory.
Decision decisionOf(const Pass& pass, const rep& walked, const rep& inR2, SettingsReader settings) {
    const std::string root1 = settings.text(Edit::Root1);
    const std::string root2 = settings.text(Edit::Root2);
    Decision decision;
    decision.set(kFull1, under(root1, walked), root1.size());
    decision.set(kFull2, under(root2, inR2), root2.size());
    for (const Target& target : pass.targets) {
        const std::string root = settings.text(target.edit);
        decision.set(target.text, under(root, walked), root.size());
    }
    return decision;
}

// `walked` and `other` are the sides the pass walks and looks the counterparts up in. A directory without a
// counterpart that the other side's filter left out is not missing there: that side never looked at it.
void runPass(const Pass& pass, const Inventory& walked, const Inventory& other, Ports& ports) {
    if (walked.dirs != nullptr) ports.progress.setMaximum(pass.bar, countOf(walked.dirs));
    Planner planner(pass.rules, ports.settings, ports.view, ports.lists);
    if (planner.idle()) return;
    const DirIndex index(other.dirs, ports.joined);
    // Pass A needs no look at what the other side left out: it takes only directories found on both.
    const LeftOutIndex unseen(pass.withCounterpart ? LeftOutList{} : other.leftOut);
    for (const rep* entry = walked.dirs; entry != nullptr; entry = entry->next) {
        const rep* counterpart = index.find(*entry);
        if (!counterpart && !pass.withCounterpart && unseen.covers(*entry))
            ++ports.setAside;
        else if ((counterpart != nullptr) == pass.withCounterpart)
            planner.plan(decisionOf(pass, *entry, counterpart ? *counterpart : *entry, ports.settings));
        ports.progress.step(pass.bar);
        ports.pump.pump();
    }
}

}  // namespace

void findDirsInBoth(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                    Progress& progress, Pump& pump, ActionLists& lists) {
    Ports ports{settings, view, progress, pump, lists};
    runPass(kPassA, r1, r2, ports);
}

void findDirsOnlyInR1(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                      Progress& progress, Pump& pump, ActionLists& lists) {
    Ports ports{settings, view, progress, pump, lists};
    runPass(kPassB, r1, r2, ports);
}

void findDirsOnlyInR2(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                      Progress& progress, Pump& pump, ActionLists& lists) {
    Ports ports{settings, view, progress, pump, lists};
    runPass(kPassC, r2, r1, ports);
}

void runDirectorySearch(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                        Progress& progress, Pump& pump, ActionLists& lists, const JoinedNames* joined) {
    lists.actList1.clear();
    lists.actList3.clear();
    for (const char* bar : {"pbA", "pbB", "pbC"})
        progress.setPosition(bar, 0);
    // A stop asked during a pass ends the search after it; the caller keeps the partial plan from running.
    Ports ports{settings, view, progress, pump, lists, 0, joined};
    runPass(kPassA, r1, r2, ports);
    progress.fill("pbA");
    if (pump.stopRequested()) return;
    runPass(kPassB, r1, r2, ports);
    progress.fill("pbB");
    if (pump.stopRequested()) return;
    runPass(kPassC, r2, r1, ports);
    progress.fill("pbC");
    // Said once for the whole search, not once per directory.
    if (ports.setAside > 0)
        view.showPlannedAction(setAsideLine(ports.setAside), clOlive, "", clBlack, "", clBlack, "", clBlack,
                               DISP_NOTHING);
}

}  // namespace fopa
