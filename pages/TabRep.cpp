#include "pages/TabRep.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace fopa {

namespace {

using platform::kSep;

const std::string kFilterBox = "cbNRFRep";
const std::string kEditR1 = "edDossier1";
const std::string kEditR2 = "edDossier2";

constexpr const char* kNothing = "Ne Rien Faire";
constexpr const char* kRemove = "Supprimer";
constexpr const char* kCreate = "Créer    ";  // padded to the width of "Supprimer": the paths line up
constexpr const char* kRemoveBoth = "Supprimer doublons";
constexpr const char* kKeep = "et conserver ";

// ---- The tables ----

// The path texts a line or an entry can name.
enum class Path { None, Full1, Full2, Target };

struct Piece {
    Path path = Path::None;
    Colour colour = clBlack;
    const char* prefix = "";
};

struct Planned {
    ActKind kind;
    Path path;
};

// One line and the entries it announces, added after it.
struct Step {
    const char* verb;
    Piece first;
    Piece second;
    DisplayKind display;
    std::vector<Planned> entries;
};

// A rule group: its radio group, the edit of its target directory ("" for the classic actions) and the
// steps of each choice, item 1 first. Item 0 does nothing.
struct Group {
    std::string name;
    std::string targetEdit;
    std::vector<std::vector<Step>> choices;
    std::string radio() const { return "rg" + name; }
};

Step removal(Path path) {
    return {kRemove, {path, clRed}, {}, DISP_RMDIR, {{ACT_RMDIR, path}}};
}

Step creation(Path path) {
    return {kCreate, {path, clBlue}, {}, DISP_MKDIR, {{ACT_MKDIR, path}}};
}

// The removal of one side of a pair, naming the side that is kept.
Step removalKeeping(Path removed, Path kept) {
    return {kRemove, {removed, clRed}, {kept, clGreen, kKeep}, DISP_RMDIR, {{ACT_RMDIR, removed}}};
}

// Both sides of a pair, R1 first.
Step bothRemoved() {
    return {kRemoveBoth,
            {Path::Full1, clRed},
            {Path::Full2, clRed},
            DISP_RMDIR,
            {{ACT_RMDIR, Path::Full1}, {ACT_RMDIR, Path::Full2}}};
}

// Create or remove the directory's place under the group's target directory.
Group targetGroup(std::string name, std::string edit) {
    return {std::move(name), std::move(edit), {{creation(Path::Target)}, {removal(Path::Target)}}};
}

const Group kAA{"AA",
                "",
                {
                    {bothRemoved()},
                    {removalKeeping(Path::Full1, Path::Full2)},
                    {removalKeeping(Path::Full2, Path::Full1)},
                }};
const Group kAB = targetGroup("AB", "edDossierAB");
const Group kAC = targetGroup("AC", "edDossierAC");

const Group kBA{"BA",
                "",
                {
                    {removal(Path::Full1)},
                    {creation(Path::Full2)},
                    {removal(Path::Full1), creation(Path::Full2)},
                }};
const Group kBB = targetGroup("BB", "edDossierBB");

const Group kCA{"CA",
                "",
                {
                    {removal(Path::Full2)},
                    {creation(Path::Full1)},
                    {removal(Path::Full2), creation(Path::Full1)},
                }};
const Group kCB = targetGroup("CB", "edDossierCB");

struct Pass {
    const char* bar;
    Colour codeColour;
    bool withCounterpart;  // pass A decides on the entries that have one, B and C on those that have none
    std::vector<const Group*> groups;
};

const Pass kPassA{"pbA", clRed, true, {&kAA, &kAB, &kAC}};
const Pass kPassB{"pbB", clBlue, false, {&kBA, &kBB}};
const Pass kPassC{"pbC", clGreen, false, {&kCA, &kCB}};

// ---- Matching ----

// The first entry of each relative path and name, from the head: a lookup gives what a walk of the list
// from its head would stop at, in constant time.
class DirIndex {
public:
    explicit DirIndex(const rep* list) {
        first_.reserve(static_cast<std::size_t>(countOf(list)));
        for (; list != nullptr; list = list->next)
            first_.try_emplace(Key{list->path, list->name}, list);
    }
    const rep* find(const rep& entry) const {
        const auto it = first_.find(Key{entry.path, entry.name});
        return it == first_.end() ? nullptr : it->second;
    }

private:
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
    const Choices& choices;
    PlanView& view;
    Progress& progress;
    Pump& pump;
    ActionLists& lists;
};

// The path texts of one directory, built from the edit texts as they stand when it is decided on.
struct Paths {
    std::string full1;
    std::string full2;
    std::vector<std::string> targets;  // one per group of the pass, "" for a group without a target
    std::size_t root1 = 0;             // bytes of each text that are its root's (execution stays below)
    std::size_t root2 = 0;
    std::vector<std::size_t> targetRoots;

    std::size_t rootOf(Path path, std::size_t group) const {
        return path == Path::Full1 ? root1 : path == Path::Full2 ? root2 : targetRoots[group];
    }

    const std::string& of(Path path, std::size_t group) const {
        static const std::string none;
        switch (path) {
            case Path::Full1:
                return full1;
            case Path::Full2:
                return full2;
            case Path::Target:
                return targets[group];
            case Path::None:
                break;
        }
        return none;
    }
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

// full1 names the R1 side, full2 the R2 side (the counterpart's own spelling in pass A), targets the walked
// directory's place under each target directory.
Paths pathsOf(const Pass& pass, const rep& walked, const rep& inR2, const Choices& choices) {
    const std::string root1 = choices.text(kEditR1);
    const std::string root2 = choices.text(kEditR2);
    Paths paths{under(root1, walked), under(root2, inR2), {}, root1.size(), root2.size(), {}};
    for (const Group* group : pass.groups) {
        const std::string target = group->targetEdit.empty() ? "" : choices.text(group->targetEdit);
        paths.targets.push_back(group->targetEdit.empty() ? "" : under(target, walked));
        paths.targetRoots.push_back(target.size());
    }
    return paths;
}

std::string codeOf(const Group& group, int item) {
    return "[" + group.name + "." + (item < 10 ? "0" : "") + std::to_string(item) + "]";
}

std::string pieceText(const Piece& piece, const Paths& paths, std::size_t group) {
    if (piece.path == Path::None) return "";
    return piece.prefix + paths.of(piece.path, group);
}

void plan(const Planned& entry, const std::string& path, std::size_t root, ActionLists& lists) {
    act*& list = entry.kind == ACT_RMDIR ? lists.actList3 : lists.actList1;
    list = addAction(lists, list, entry.kind, path, "", 0, root);
}

void applyStep(const Step& step, const std::string& code, Colour codeColour, const Paths& paths,
               std::size_t group, Ports& ports) {
    ports.view.showPlannedAction(code, codeColour, step.verb, clBlack, pieceText(step.first, paths, group),
                                 step.first.colour, pieceText(step.second, paths, group), step.second.colour,
                                 step.display);
    for (const Planned& entry : step.entries)
        plan(entry, paths.of(entry.path, group), paths.rootOf(entry.path, group), ports.lists);
}

// The group's choice as it stands now. An index outside the items (no item selected) plans nothing.
void applyGroup(const Pass& pass, std::size_t group, const Paths& paths, Ports& ports) {
    const Group& rules = *pass.groups[group];
    const int item = ports.choices.itemIndex(rules.radio());
    if (item == 0) {
        if (!ports.choices.checked(kFilterBox))
            ports.view.showPlannedAction(codeOf(rules, 0), pass.codeColour, kNothing, clBlack, "", clBlack,
                                         "", clBlack, DISP_NOTHING);
        return;
    }
    if (item < 1 || static_cast<std::size_t>(item) > rules.choices.size()) return;
    const std::string code = codeOf(rules, item);
    for (const Step& step : rules.choices[static_cast<std::size_t>(item) - 1])
        applyStep(step, code, pass.codeColour, paths, group, ports);
}

// Every group at "Ne Rien Faire" with those lines filtered out: the pass would show and plan nothing.
bool nothingToShow(const Pass& pass, const Choices& choices) {
    for (const Group* group : pass.groups)
        if (choices.itemIndex(group->radio()) != 0) return false;
    return choices.checked(kFilterBox);
}

void runPass(const Pass& pass, const rep* walked, const rep* other, Ports& ports) {
    if (walked != nullptr) ports.progress.setMaximum(pass.bar, walked->count);
    if (nothingToShow(pass, ports.choices)) return;
    const DirIndex index(other);
    for (const rep* entry = walked; entry != nullptr; entry = entry->next) {
        const rep* counterpart = index.find(*entry);
        if ((counterpart != nullptr) == pass.withCounterpart) {
            const Paths paths = pathsOf(pass, *entry, counterpart ? *counterpart : *entry, ports.choices);
            for (std::size_t group = 0; group < pass.groups.size(); ++group)
                applyGroup(pass, group, paths, ports);
        }
        ports.progress.step(pass.bar);
        ports.pump.pump();
    }
}

}  // namespace

void findDirsInBoth(const Inventory& r1, const Inventory& r2, const Choices& choices, PlanView& view,
                    Progress& progress, Pump& pump, ActionLists& lists) {
    Ports ports{choices, view, progress, pump, lists};
    runPass(kPassA, r1.dirs, r2.dirs, ports);
}

void findDirsOnlyInR1(const Inventory& r1, const Inventory& r2, const Choices& choices, PlanView& view,
                      Progress& progress, Pump& pump, ActionLists& lists) {
    Ports ports{choices, view, progress, pump, lists};
    runPass(kPassB, r1.dirs, r2.dirs, ports);
}

void findDirsOnlyInR2(const Inventory& r1, const Inventory& r2, const Choices& choices, PlanView& view,
                      Progress& progress, Pump& pump, ActionLists& lists) {
    Ports ports{choices, view, progress, pump, lists};
    runPass(kPassC, r2.dirs, r1.dirs, ports);
}

void runDirectorySearch(const Inventory& r1, const Inventory& r2, const Choices& choices, PlanView& view,
                        Progress& progress, Pump& pump, ActionLists& lists) {
    lists.actList1 = freeActionList(lists.actList1);
    lists.actList3 = freeActionList(lists.actList3);
    for (const char* bar : {"pbA", "pbB", "pbC"})
        progress.setPosition(bar, 0);
    // A stop asked during a pass ends the search after it; the caller keeps the partial plan from running.
    findDirsInBoth(r1, r2, choices, view, progress, pump, lists);
    progress.fill("pbA");
    if (pump.stopRequested()) return;
    findDirsOnlyInR1(r1, r2, choices, view, progress, pump, lists);
    progress.fill("pbB");
    if (pump.stopRequested()) return;
    findDirsOnlyInR2(r1, r2, choices, view, progress, pump, lists);
    progress.fill("pbC");
}

}  // namespace fopa
