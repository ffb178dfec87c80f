#include "engine/TwoWay.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Filter.h"
#include "core/md5.h"
#include "engine/DecisionTable.h"
#include "engine/Journal.h"
#include "platform/Ini.h"
#include "platform/Sameness.h"
#include "platform/Trash.h"
#include "platform/TreeFacts.h"

namespace fopa::twoway {

namespace {

using namespace table;
using platform::kSep;

// The code colour of the lines of what changed since the last synchronisation.
constexpr Colour kSyncColour = 0x800080;
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kHour = 3600 * kSecond;
// Time zones lie at most 26 hours apart: a shift beyond is no clock's.
constexpr std::int64_t kLargestShift = 26 * kHour;
constexpr std::size_t kBlock = 4096;

// ---- rows of the groups

constexpr std::string_view kNothing = "Ne Rien Faire";
constexpr std::string_view kGoneFrom1 = "  (supprimé dans R1 depuis la dernière synchronisation)";
constexpr std::string_view kGoneFrom2 = "  (supprimé dans R2 depuis la dernière synchronisation)";
constexpr std::string_view kBothChanged = "  (modifié des deux côtés)";
constexpr std::string_view kChangedGone = "  (modifié d'un côté, supprimé de l'autre)";

// A file deleted on one side: `kept` is the side that still holds it, `gone` the place it left.
#define FOPA_HA_ROWS(kept, gone, words)                                                                   \
    {                                                                                                     \
        {kNothing}, {"Supprimer ", piece(kept, clRed, words), {}, del(kept)},                             \
            {"Copier    ", piece(kept, clBlue, " vers "), piece(gone, clGreen, words), copy(kept, gone)}, \
    }
constexpr Choice kRowsHA1[] = FOPA_HA_ROWS(kFull2, kFull1, kGoneFrom1);
constexpr Choice kRowsHA2[] = FOPA_HA_ROWS(kFull1, kFull2, kGoneFrom2);
#undef FOPA_HA_ROWS

// A directory deleted on one side: removed after the files in it, or made again before they are copied.
constexpr Choice dirRow(std::string_view verb, Piece p, Entry e, DisplayKind display) {
    return Choice(Line(verb, p, {}, e, {}, display));
}
constexpr Choice kRowsHADir1[] = {
    dirRow(kNothing, {}, {}, DISP_NOTHING),
    dirRow("Supprimer", piece(kFull2, clRed, kGoneFrom1), removeDir(kFull2), DISP_RMDIR),
    dirRow("Créer    ", piece(kFull1, clBlue, kGoneFrom1), makeDir(kFull1), DISP_MKDIR),
};
constexpr Choice kRowsHADir2[] = {
    dirRow(kNothing, {}, {}, DISP_NOTHING),
    dirRow("Supprimer", piece(kFull1, clRed, kGoneFrom2), removeDir(kFull1), DISP_RMDIR),
    dirRow("Créer    ", piece(kFull2, clBlue, kGoneFrom2), makeDir(kFull2), DISP_MKDIR),
};

// Changed on both sides: the newer over the older, or the older kept under a name of its own beside it.
constexpr Choice kRowsHB[] = {
    {kNothing},
    {"Copier    ", piece(kNewer, clGreen, " vers "), piece(kOlder, clBlue, kBothChanged),
     copy(kNewer, kOlder)},
    Choice(Line("Déplacer  ", piece(kOlder, clGreen, " vers "), piece(kExtra, clBlue, kBothChanged),
                move(kOlder, kExtra)),
           Line("Copier    ", piece(kNewer, clGreen, " vers "), piece(kOlder, clBlue, kBothChanged),
                copy(kNewer, kOlder))),
};

// Changed on one side (`kept`), deleted on the other (`gone`).
#define FOPA_HC_ROWS(kept, gone)                                                              \
    {                                                                                         \
        {kNothing},                                                                           \
            {"Copier    ", piece(kept, clBlue, " vers "), piece(gone, clGreen, kChangedGone), \
             copy(kept, gone)},                                                               \
            {"Supprimer ", piece(kept, clRed, kChangedGone), {}, del(kept)},                  \
    }
constexpr Choice kRowsHC1[] = FOPA_HC_ROWS(kFull1, kFull2);
constexpr Choice kRowsHC2[] = FOPA_HC_ROWS(kFull2, kFull1);
#undef FOPA_HC_ROWS

constexpr Group kHA1{RuleGroup::HA, "HA", kSyncColour, kRowsHA1};
constexpr Group kHA2{RuleGroup::HA, "HA", kSyncColour, kRowsHA2};
constexpr Group kHADir1{RuleGroup::HA, "HA", kSyncColour, kRowsHADir1};
constexpr Group kHADir2{RuleGroup::HA, "HA", kSyncColour, kRowsHADir2};
constexpr Group kHB{RuleGroup::HB, "HB", kSyncColour, kRowsHB};
constexpr Group kHC1{RuleGroup::HC, "HC", kSyncColour, kRowsHC1};
constexpr Group kHC2{RuleGroup::HC, "HC", kSyncColour, kRowsHC2};

template <const Group* G, Box Filter>
struct OneGroup {
    static constexpr const Group* kGroups[] = {G};
    static constexpr Rules kRules{kGroups, Filter};
};

// ---- facts

std::string keyOf(const fic& f) {
    return f.path + kSep + f.name;
}
std::string keyOf(const rep& r) {
    return r.path + kSep + r.name;
}

std::string firstBlockDigest(const std::string& path) {
    std::string bytes;
    platform::FileId id;
    if (platform::readFirstBytes(path, kBlock, bytes, id) != platform::kOk) return {};
    const md5::Digest digest = md5::digestOf(bytes);
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

sync::SideFacts sideFacts(const platform::EntryFacts& facts) {
    return {facts.size, facts.mtimeNs, facts.id};
}

sync::Entry entryOf(sync::Kind kind, const platform::EntryFacts& one, const platform::EntryFacts& two) {
    sync::Entry entry;
    entry.kind = kind;
    entry.side1 = sideFacts(one);
    entry.side2 = sideFacts(two);
    return entry;
}

// One side of a remembered file as it is now. A time moved by whole hours (a time-zone or summer-time shift
// on a volume that keeps local times) with the same size and first block, or by less than two seconds on a
// volume of two-second times, is the file as it was.
bool unchangedSince(const sync::Entry& entry, const sync::SideFacts& then, const platform::EntryFacts& now,
                    const std::string& full, bool twoSecondTimes) {
    if (now.isDirectory || now.size != then.size) return false;
    const std::int64_t shift = now.mtimeNs - then.mtimeNs;
    if (shift == 0) return true;
    if (twoSecondTimes && std::llabs(shift) < 2 * kSecond) return true;
    if (shift % kHour == 0 && std::llabs(shift) <= kLargestShift && !entry.block.empty())
        return firstBlockDigest(full) == entry.block;
    return false;
}

// The file at `key` is the one remembered, not another put in its place: its inode and its first block.
bool sameFileAsThen(const platform::EntryFacts* now, const sync::Entry& entry, const sync::SideFacts& then,
                    const std::string& full) {
    if (!now || now->id.inode != then.id.inode) return false;
    return entry.block.empty() || firstBlockDigest(full) == entry.block;
}

// ---- the comparison with the state

struct Side {
    Side(std::string rootText, const Inventory* walked) : root(std::move(rootText)), inventory(walked) {}
    std::string root;
    const Inventory* inventory = nullptr;
    bool twoSecondTimes = false;
    std::unordered_map<std::string, const fic*> files;
    std::unordered_map<std::string, const rep*> dirs;
    std::unordered_set<std::string> dirty;  // directories holding something new or changed
    platform::TreeFacts facts;              // of every entry below the root, as it is now
    bool caseless = false;                  // R1's or R2's volume takes names equal up to case for one
    // This side's spelling of a path the other side spells otherwise, when they are one file.
    std::unordered_map<std::string, std::string> ownSpelling;
    std::unordered_map<std::string, int>
        spellings;  // file keys as a volume sees them: how many spell each, made on need

    // Whether the side holds a file whose name a volume could take for `key`'s, spelt otherwise.
    bool holdsAnotherSpelling(const std::string& key) {
        if (spellings.empty())
            for (const auto& [k, f] : files)
                ++spellings[names::nameKey(k, caseless)];
        const auto found = spellings.find(names::nameKey(key, caseless));
        return found != spellings.end() && found->second > (files.contains(key) ? 1 : 0);
    }

    const platform::EntryFacts* factsOf(const std::string& key) const {
        const auto found = facts.find(key);
        return found == facts.end() ? nullptr : &found->second;
    }
};

void index(Side& side) {
    side.files.reserve(static_cast<std::size_t>(countOf(side.inventory->files)));
    side.dirs.reserve(static_cast<std::size_t>(countOf(side.inventory->dirs)));
    for (const fic* f = side.inventory->files; f; f = f->next)
        side.files.emplace(keyOf(*f), f);
    for (const rep* r = side.inventory->dirs; r; r = r->next)
        side.dirs.emplace(keyOf(*r), r);
}

void markAncestors(Side& side, const std::string& key) {
    for (std::size_t cut = key.rfind(kSep); cut != std::string::npos && cut > 0;
         cut = key.rfind(kSep, cut - 1))
        if (!side.dirty.insert(key.substr(0, cut)).second) return;  // its parents are marked already
}

// What a root tells before anything is derived from a state that knows files under it.
std::string rootProblem(const Side& side, const char* name, const platform::FileId& then, std::size_t known) {
    const std::string knows = " alors que la dernière synchronisation y connaît " + std::to_string(known) +
                              " éléments : recherche arrêtée.";
    const std::optional<platform::FileState> now = platform::fileState(platform::Place(side.root));
    if (!now || !now->isDirectory)
        return std::string("Le répertoire ") + name + " \"" + side.root + "\" est introuvable" + knows;
    // Empty first: an unmounted volume leaves an empty mount point, another directory too.
    if (!side.inventory->files && !side.inventory->dirs)
        return std::string("Le répertoire ") + name + " \"" + side.root + "\" est vide" + knows;
    if (!(now->id == then))
        return std::string("Le répertoire ") + name + " \"" + side.root +
               "\" n'est plus celui de la dernière synchronisation" + knows;
    for (const fic* f = side.inventory->files; f; f = f->next)
        if (f->origin != Origin::Scan)
            return std::string("Le répertoire ") + name +
                   " vient d'un listing : la dernière synchronisation " +
                   "ne se compare qu'à un répertoire parcouru ; recherche arrêtée.";
    return {};
}

// This side's spelling of `key`, which the state or the other side may spell otherwise.
const std::string& spelt(const Side& side, const std::string& key) {
    if (side.files.contains(key) || side.dirs.contains(key)) return key;
    const auto it = side.ownSpelling.find(key);
    return it == side.ownSpelling.end() ? key : it->second;
}

// Pairs the spellings of both inventories: R2's joined paths map to R1's, and each side learns its own
// spelling of the other's.
void pairSpellings(Prepared& prepared, Side& one, Side& two) {
    const auto pathsOf = [](const Side& side) {
        std::vector<std::string> paths;
        paths.reserve(side.files.size() + side.dirs.size());
        for (const rep* r = side.inventory->dirs; r; r = r->next)
            paths.push_back(keyOf(*r));
        for (const fic* f = side.inventory->files; f; f = f->next)
            paths.push_back(keyOf(*f));
        return paths;
    };
    prepared.spellings = names::pairSpellings(pathsOf(one), pathsOf(two), one.caseless);
    for (const auto& [path2, path1] : prepared.spellings.joined) {
        one.ownSpelling.emplace(path2, path1);
        two.ownSpelling.emplace(path1, path2);
    }
}

class Comparison {
public:
    Comparison(Prepared& prepared, Side& one, Side& two) : p_(prepared), one_(one), two_(two) {
        leftOut_.reserve(prepared.state.entries.size());
    }

    void run() {
        classifyFiles();
        classifyDirectories();
        keepTheRest();
    }

private:
    struct Now {
        const platform::EntryFacts* facts = nullptr;
        bool changed = true;
    };

    Now fileNow(const Side& side, const std::string& key, const sync::Entry& entry,
                const sync::SideFacts& then) {
        Now now;
        now.facts = side.factsOf(key);
        now.changed =
            !now.facts || !unchangedSince(entry, then, *now.facts, side.root + key, side.twoSecondTimes);
        return now;
    }

    void refine(const std::string& key, const std::string& key2, sync::Kind kind, Situation situation,
                const fic* f1 = nullptr, const fic* f2 = nullptr, std::int64_t t1 = 0, std::int64_t t2 = 0) {
        Refined r;
        r.key = key;
        r.key2 = key2;
        leftOut_.insert(key2);
        r.kind = kind;
        r.situation = situation;
        if (f1) r.size1 = f1->size;
        if (f2) r.size2 = f2->size;
        r.stamp1 = static_cast<platform::Stamp>(t1 > t2);  // which side is newer, for the conflicts
        r.stamp2 = static_cast<platform::Stamp>(t2 > t1);
        (kind == sync::Kind::Directory ? dirs_ : files_).push_back(std::move(r));
        leftOut_.insert(key);
    }

    // A file the state knows, on each side as it is now; anything new or changed marks its directories.
    void classifyFile(const std::string& known, const sync::Entry& entry) {
        const std::string& key = spelt(one_, known);
        const std::string& key2 = spelt(two_, known);
        const auto f1 = one_.files.find(key);
        const auto f2 = two_.files.find(key2);
        const bool in1 = f1 != one_.files.end();
        const bool in2 = f2 != two_.files.end();
        if (!in1 && !in2) return;
        const Now n1 = in1 ? fileNow(one_, key, entry, entry.side1) : Now{};
        const Now n2 = in2 ? fileNow(two_, key2, entry, entry.side2) : Now{};
        if (in1 && n1.changed) markAncestors(one_, key);
        if (in2 && n2.changed) markAncestors(two_, key2);
        const std::int64_t t1 = n1.facts ? n1.facts->mtimeNs : 0;
        const std::int64_t t2 = n2.facts ? n2.facts->mtimeNs : 0;
        if (in1 && in2) {
            if (!n1.changed && !n2.changed) {
                leaveOut(key, key2);  // the same as then on both sides: nothing to do
            } else if (sameContent(key, key2, *f1->second, *f2->second)) {
                leaveOut(key, key2);  // one change made on both sides, or a time touched only
            } else if (n1.changed && n2.changed) {
                refine(key, key2, sync::Kind::File, Situation::ChangedBoth, f1->second, f2->second, t1, t2);
            } else if (n1.changed ? t1 <= t2 : t2 <= t1) {
                // Changed on one side only, but the other is as new or newer (a clock behind, an older
                // version put back): the usual groups, which go by the times, would carry the unchanged file
                // over the edit. Shown as a conflict instead, never resolved silently.
                refine(key, key2, sync::Kind::File, Situation::ChangedBoth, f1->second, f2->second, t1, t2);
            }
            return;  // changed on one side: the usual groups decide, as without a state
        }
        // Still there, only left out by that side's scan (its filter, bounds or sub-folders): not deleted,
        // and the usual groups leave it as the filters say.
        if (in1 ? two_.factsOf(key2) : one_.factsOf(key)) return;
        // Gone under this spelling, there under another (a case-only rename, a name from a volume that
        // decomposes accents): no deletion; the usual groups see both names.
        if (in1 ? two_.holdsAnotherSpelling(key) : one_.holdsAnotherSpelling(key2)) return;
        const fic* kept = in1 ? f1->second : f2->second;
        // A deletion is carried over only onto the very file remembered: another one put in its place with
        // the same size and time (a new inode, another first block) is a change.
        const bool changed =
            in1 ? n1.changed || !sameFileAsThen(one_.factsOf(key), entry, entry.side1, one_.root + key)
                : n2.changed || !sameFileAsThen(two_.factsOf(key2), entry, entry.side2, two_.root + key2);
        const Situation situation = in1 ? (changed ? Situation::Changed1Deleted2 : Situation::DeletedIn2)
                                        : (changed ? Situation::Changed2Deleted1 : Situation::DeletedIn1);
        refine(key, key2, sync::Kind::File, situation, in1 ? kept : nullptr, in2 ? kept : nullptr, t1, t2);
    }

    void leaveOut(const std::string& key, const std::string& key2) {
        leftOut_.insert(key);
        leftOut_.insert(key2);
    }

    bool sameContent(const std::string& key, const std::string& key2, const fic& a, const fic& b) const {
        return a.size == b.size && platform::sameBytes(one_.root + key, two_.root + key2);
    }

    // The state's entry for a path of `side`, under that spelling or the other side's.
    const sync::Entry* knownAs(const Side& side, const std::string& key) const {
        auto known = p_.state.entries.find(key);
        if (known == p_.state.entries.end()) {
            const Side& other = &side == &one_ ? two_ : one_;
            if (const auto it = other.ownSpelling.find(key); it != other.ownSpelling.end())
                known = p_.state.entries.find(it->second);
        }
        return known == p_.state.entries.end() ? nullptr : &known->second;
    }

    void classifyFiles() {
        for (const auto& [key, entry] : p_.state.entries)
            if (entry.kind == sync::Kind::File) classifyFile(key, entry);
        // What the state does not know is new: its directories are not as they were.
        for (Side* side : {&one_, &two_})
            for (const auto& [key, f] : side->files)
                if (!knownAs(*side, key)) markAncestors(*side, key);
        for (Side* side : {&one_, &two_})
            for (const auto& [key, r] : side->dirs) {
                const sync::Entry* known = knownAs(*side, key);
                if (!known || known->kind != sync::Kind::Directory) markAncestors(*side, key);
            }
    }

    // A remembered directory gone from one side, with nothing new or changed under it on the other.
    void classifyDirectories() {
        const auto walk = [&](const Side& side, const Side& other, Situation situation) {
            for (const rep* r = side.inventory->dirs; r; r = r->next) {
                const std::string key = keyOf(*r);
                const sync::Entry* known = knownAs(side, key);
                if (!known || known->kind != sync::Kind::Directory) continue;
                // Still on the other side, but not listed by its scan, is not deleted there.
                const std::string& there = spelt(other, key);
                if (other.dirs.contains(there) || other.factsOf(there) || side.dirty.contains(key)) continue;
                refine(key, key, sync::Kind::Directory, situation);
            }
        };
        walk(one_, two_, Situation::DeletedIn2);
        walk(two_, one_, Situation::DeletedIn1);
    }

    // The inventories the usual groups see: all but what was refined or found unchanged; in refinement
    // order, directories and then files, each in the order of their inventory.
    void keepTheRest() {
        const auto copyOf = [&](const Inventory& from, Inventory& to) {
            for (const rep* r = from.dirs; r; r = r->next)
                if (!leftOut_.contains(keyOf(*r))) addRep(to, r->path, r->name);
            for (const fic* f = from.files; f; f = f->next)
                if (!leftOut_.contains(keyOf(*f))) {
                    fic& copy =
                        addFic(to, f->path, f->name, f->size, f->stamp, f->hash.view(), f->hashed, f->origin);
                    (void)copy;
                }
        };
        copyOf(*one_.inventory, p_.r1);
        copyOf(*two_.inventory, p_.r2);
        const auto byInventory = [](std::vector<Refined>& list, const Side& a, const Side& b, bool dirs) {
            if (list.size() < 2) return;
            std::unordered_map<std::string, std::size_t> order;
            for (const Refined& r : list)
                order.emplace(r.key, 0);
            std::size_t n = 0;
            const auto number = [&](const std::string& key) {
                if (const auto it = order.find(key); it != order.end() && it->second == 0) it->second = ++n;
            };
            for (const Side* side : {&a, &b}) {
                if (dirs) {
                    for (const rep* r = side->inventory->dirs; r; r = r->next)
                        number(keyOf(*r));
                } else {
                    for (const fic* f = side->inventory->files; f; f = f->next)
                        number(keyOf(*f));
                }
            }
            std::sort(list.begin(), list.end(),
                      [&](const Refined& x, const Refined& y) { return order[x.key] < order[y.key]; });
        };
        byInventory(dirs_, one_, two_, true);
        byInventory(files_, one_, two_, false);
        p_.refined = std::move(dirs_);
        p_.refined.insert(p_.refined.end(), files_.begin(), files_.end());
    }

    Prepared& p_;
    Side& one_;
    Side& two_;
    std::vector<Refined> dirs_;
    std::vector<Refined> files_;
    std::unordered_set<std::string> leftOut_;
};

// ---- plan lines

// "nom (conflit 2026-12-31 045959).ext": the older copy's new name, beside it.
// A name that is free and that the volume takes: a number is added after the time when the name is taken
// ("… 045959 2)"), and a stem too long for one name is cut at a character's boundary. The older copy is
// never renamed onto another file.
std::string conflictName(const std::string& path, std::time_t now) {
    constexpr std::size_t kLongestName = 255;
    const std::size_t slash = path.rfind(kSep);
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > nameAt;
    const std::string directory = path.substr(0, nameAt);
    std::string stem = path.substr(nameAt, (hasExtension ? dot : path.size()) - nameAt);
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    const std::tm local = platform::localCalendar(now);
    char when[32];
    std::strftime(when, sizeof when, " (conflit %Y-%m-%d %H%M%S", &local);
    for (int n = 1; n < 1000; ++n) {
        const std::string suffix = std::string(when) + (n == 1 ? "" : " " + std::to_string(n)) + ")";
        std::string cut = stem;
        while (!cut.empty() && cut.size() + suffix.size() + extension.size() > kLongestName) {
            cut.pop_back();
            while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0U) == 0x80U)
                cut.pop_back();  // the rest of a character cut in two
            if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0U) cut.pop_back();
        }
        std::string candidate = directory + cut + suffix + extension;
        platform::OsError why = platform::kOk;
        if (!platform::fileState(platform::Place(candidate), &why) && why == ENOENT) return candidate;
    }
    return directory + stem + when + ")" + extension;  // every one taken: the rename then fails, by name
}

Decision decisionOf(const Refined& r, const std::string& root1, const std::string& root2, std::time_t now) {
    Decision d;
    d.set(kFull1, root1 + r.key, root1.size(), r.size1);
    d.set(kFull2, root2 + (r.key2.empty() ? r.key : r.key2), root2.size(), r.size2);
    const bool oneNewer = r.stamp1 != 0;
    const Text newer = oneNewer ? kFull1 : kFull2;
    const Text older = oneNewer ? kFull2 : kFull1;
    d.set(kNewer, d.text[newer], d.root[newer], d.size[newer]);
    d.set(kOlder, d.text[older], d.root[older], d.size[older]);
    d.set(kExtra, conflictName(d.text[older], now), d.root[older]);
    return d;
}

// A conflict at item 0 is shown whatever the filter of idle lines says: never resolved silently.
void showConflict(PlanView& view, const Group& group, const Decision& d, Text first, Text second,
                  std::string_view words) {
    const std::string what = second == kNone ? d.text[first] : d.text[first] + " et " + d.text[second];
    view.showPlannedAction(codeOf(group, 0), kSyncColour, std::string(kNothing), clBlack, what, kSyncColour,
                           std::string(words.substr(2)), kSyncColour, DISP_FILE);
}

int deletionsIn(const ActionLists& lists, std::size_t list2Before, std::int32_t list3Before) {
    int deletions = countOf(lists.actList3.head()) - list3Before;
    std::size_t n = 0;
    for (const act* a = lists.actList2.head(); a; a = a->next, ++n)
        if (n >= list2Before && a->kind == ACT_DEL) ++deletions;
    return deletions;
}

std::size_t lengthOf(const ActList& list) {
    return static_cast<std::size_t>(countOf(list.head()));
}

std::string rootText(SettingsReader settings, Edit edit) {
    return pairRoot(settings, edit);
}

bool caselessPair(const sync::Pair& pair, const Options& options) {
    return options.caselessNames && (options.caselessNames(pair.root1) || options.caselessNames(pair.root2));
}

std::unordered_map<std::string, std::string> joinedSpellings(const platform::TreeFacts& facts1,
                                                             const platform::TreeFacts& facts2,
                                                             bool caseless) {
    const auto pathsOf = [](const platform::TreeFacts& facts) {
        std::vector<std::string> paths;
        paths.reserve(facts.size());
        for (const auto& [key, f] : facts)
            paths.push_back(key);
        std::sort(paths.begin(), paths.end());  // the same pairs whatever the order of the walk
        return paths;
    };
    return names::pairSpellings(pathsOf(facts1), pathsOf(facts2), caseless).joined;
}

// What one side spells twice is kept apart: said once for each, never merged.
void showApart(PlanView& view, const names::Spellings& spellings) {
    for (const std::string& both : spellings.apart)
        showNote(view, "Noms que le volume confond, gardés séparés : " + both);
}

}  // namespace

// The same pair typed otherwise (a trailing separator, "/./", "..", a link among its directories) is one
// pair with one state. The root's own name is not followed: a root swapped for a link is the same pair,
// whose identity then stops the search.
std::string pairRoot(SettingsReader settings, Edit edit) {
    return platform::withResolvedDirectory(settings.text(edit));
}

Options defaultOptions() {
    return {journalDirectory(), platform::hasTwoSecondTimes, platform::hasCaselessNames};
}

Prepared prepare(const Inventory& r1, const Inventory& r2, SettingsReader settings, const Options& options) {
    Prepared prepared;
    Side one{rootText(settings, Edit::Root1), &r1};
    Side two{rootText(settings, Edit::Root2), &r2};
    sync::Loaded loaded = sync::load(options.directory, one.root, two.root);
    if (!loaded.state) {
        prepared.note =
            loaded.refused
                ? loaded.why
                : "Aucune synchronisation précédente de R1 et R2 : les choix habituels décident seuls.";
        return prepared;
    }
    prepared.state = std::move(*loaded.state);
    const std::size_t known = prepared.state.entries.size();
    if (known > 0) {
        for (const auto& [side, name, then] : {std::tuple{&one, "R1", prepared.state.pair.id1},
                                               std::tuple{&two, "R2", prepared.state.pair.id2}}) {
            prepared.stop = rootProblem(*side, name, then, known);
            if (!prepared.stop.empty()) return prepared;
        }
    }
    // The two trees are often two disks: each is walked on a thread of its own.
    platform::OsError error2 = platform::kOk;
    std::thread walk2([&] { error2 = platform::treeFacts(two.root, two.facts); });
    const platform::OsError error1 = platform::treeFacts(one.root, one.facts);
    walk2.join();
    for (const auto& [side, name, error] : {std::tuple{&one, "R1", error1}, std::tuple{&two, "R2", error2}}) {
        side->twoSecondTimes = options.twoSecondTimes && options.twoSecondTimes(side->root);
        side->caseless = options.caselessNames && options.caselessNames(side->root);
        if (error != platform::kOk) {
            prepared.stop = std::string("Le répertoire ") + name + " \"" + side->root +
                            "\" n'a pu être lu en entier (" + platform::errorText(error) +
                            ") : recherche arrêtée.";
            return prepared;
        }
    }
    // A name one side's volume takes for another is one file for the pair.
    one.caseless = two.caseless = one.caseless || two.caseless;
    index(one);
    index(two);
    pairSpellings(prepared, one, two);
    Comparison(prepared, one, two).run();
    prepared.facts1 = std::move(one.facts);
    prepared.facts2 = std::move(two.facts);
    prepared.active = true;
    return prepared;
}

int planDirectories(const Prepared& prepared, SettingsReader settings, PlanView& view, ActionLists& lists) {
    if (!prepared.active) return 0;
    const std::size_t list2 = lengthOf(lists.actList2);
    const std::int32_t list3 = countOf(lists.actList3.head());
    const std::string root1 = rootText(settings, Edit::Root1);
    const std::string root2 = rootText(settings, Edit::Root2);
    Planner gone1(OneGroup<&kHADir1, Box::HideIdleDirLines>::kRules, settings, view, lists);
    Planner gone2(OneGroup<&kHADir2, Box::HideIdleDirLines>::kRules, settings, view, lists);
    for (const Refined& r : prepared.refined) {
        if (r.kind != sync::Kind::Directory) continue;
        (r.situation == Situation::DeletedIn1 ? gone1 : gone2).plan(decisionOf(r, root1, root2, 0));
    }
    return deletionsIn(lists, list2, list3);
}

int planFiles(const Prepared& prepared, SettingsReader settings, PlanView& view, ActionLists& lists) {
    if (!prepared.active) return 0;
    showApart(view, prepared.spellings);
    const std::size_t list2 = lengthOf(lists.actList2);
    const std::int32_t list3 = countOf(lists.actList3.head());
    const std::string root1 = rootText(settings, Edit::Root1);
    const std::string root2 = rootText(settings, Edit::Root2);
    const std::time_t now = std::time(nullptr);
    constexpr Box kIdle = Box::HideIdleFileLines;
    Planner gone1(OneGroup<&kHA1, kIdle>::kRules, settings, view, lists);
    Planner gone2(OneGroup<&kHA2, kIdle>::kRules, settings, view, lists);
    Planner both(OneGroup<&kHB, kIdle>::kRules, settings, view, lists);
    Planner changed1(OneGroup<&kHC1, kIdle>::kRules, settings, view, lists);
    Planner changed2(OneGroup<&kHC2, kIdle>::kRules, settings, view, lists);
    for (const Refined& r : prepared.refined) {
        if (r.kind != sync::Kind::File) continue;
        const Decision d = decisionOf(r, root1, root2, now);
        switch (r.situation) {
            case Situation::DeletedIn1:
                gone1.plan(d);
                break;
            case Situation::DeletedIn2:
                gone2.plan(d);
                break;
            case Situation::ChangedBoth:
                if (settings.item(RuleGroup::HB) == 0)
                    showConflict(view, kHB, d, kFull1, kFull2, kBothChanged);
                else
                    both.plan(d);
                break;
            case Situation::Changed1Deleted2:
            case Situation::Changed2Deleted1: {
                const bool one = r.situation == Situation::Changed1Deleted2;
                if (settings.item(RuleGroup::HC) == 0)
                    showConflict(view, one ? kHC1 : kHC2, d, one ? kFull1 : kFull2, kNone, kChangedGone);
                else
                    (one ? changed1 : changed2).plan(d);
                break;
            }
        }
    }
    return deletionsIn(lists, list2, list3);
}

namespace {

// A percentage read as the profiles read numbers (decimal, or hexadecimal after "0x"); empty is the
// default 50.
std::optional<int> percentOf(std::string_view text) {
    if (trimBlanks(text).empty()) return 50;
    const std::optional<int> value = platform::ini::parseInteger(text);
    if (!value || *value < 0 || *value > 100) return std::nullopt;
    return value;
}

}  // namespace

std::string deletionLimitMessage(const Prepared& prepared, SettingsReader settings, int deletions) {
    if (!prepared.active || deletions == 0) return {};
    const std::string text = settings.text(Edit::DeletionLimit);
    const std::optional<int> limit = percentOf(text);
    if (!limit)
        return "Limite de suppressions \"" + text +
               "\" illisible (un pourcentage de 0 à 100 est attendu) : rien n'est exécuté.";
    const int percent = *limit;
    const std::size_t known = prepared.state.entries.size();
    if (static_cast<std::size_t>(deletions) * 100 <= known * static_cast<std::size_t>(percent)) return {};
    return std::to_string(deletions) + " suppressions reportées sur " + std::to_string(known) +
           " éléments connus de la dernière synchronisation dépassent la limite de " +
           std::to_string(percent) + " % : rien n'est exécuté. Vérifiez R1 et R2, ou relevez la limite.";
}

void showNote(PlanView& view, const std::string& note) {
    if (!note.empty())
        view.showPlannedAction("[HA]", kSyncColour, note, clBlack, "", clBlack, "", clBlack, DISP_FILE);
}

namespace {

// The entry a planned path names below `root`, looked at again after the run: gone, or as it is now.
void refresh(const std::string& root, const std::string& path, platform::TreeFacts& facts) {
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != kSep)
        return;
    const std::string key = path.substr(root.size());
    const std::optional<platform::FileState> now = platform::fileState(platform::Place(path, root.size()));
    if (!now || (!now->isRegular && !now->isDirectory)) {
        facts.erase(key);
        return;
    }
    facts[key] = {now->isDirectory, now->isDirectory ? 0 : now->size, now->mtimeNs, now->id};
}

// The key of `path` below `root`, or nothing when it lies elsewhere.
std::optional<std::string> keyBelow(const std::string& root, const std::string& path) {
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != kSep)
        return std::nullopt;
    return path.substr(root.size());
}

bool insideAny(const std::string& key, const std::unordered_set<std::string>& directories) {
    for (std::size_t at = key.rfind(kSep); at != std::string::npos && at > 0; at = key.rfind(kSep, at - 1))
        if (directories.contains(key.substr(0, at))) return true;
    return false;
}

// A directory renamed as a whole took everything below it along: what was remembered under its old name is
// gone, and what it holds under the new one is read again.
void refreshMovedDirectories(const ActionLists& ran, const std::string& root, platform::TreeFacts& facts) {
    std::unordered_set<std::string> moved;
    std::vector<std::string> arrived;
    for (const act* a = ran.actList2.head(); a; a = a->next) {
        if (a->kind != ACT_MOVE) continue;
        const auto from = keyBelow(root, a->src);
        const auto to = keyBelow(root, a->dst);
        if (!from || !to) continue;
        const auto now = facts.find(*to);
        if (now == facts.end() || !now->second.isDirectory) continue;
        moved.insert(*from);
        moved.insert(*to);
        arrived.push_back(*to);
    }
    if (moved.empty()) return;
    std::erase_if(facts, [&](const auto& entry) { return insideAny(entry.first, moved); });
    for (const std::string& to : arrived) {
        platform::TreeFacts below;
        platform::treeFacts(root + to, below);  // what could not be read is left out, as a gone entry is
        for (auto& [key, entry] : below)
            facts.emplace(to + key, entry);
    }
}

void refreshAll(const ActionLists& ran, const std::string& root, platform::TreeFacts& facts) {
    for (const ActList* list : {&ran.actList1, &ran.actList2, &ran.actList3})
        for (const act* a = list->head(); a; a = a->next) {
            refresh(root, a->src, facts);
            if (!a->dst.empty()) refresh(root, a->dst, facts);
        }
    refreshMovedDirectories(ran, root, facts);
}

}  // namespace

std::string record(SettingsReader settings, Prepared& prepared, const ActionLists& ran,
                   const std::string& run, const Options& options) {
    sync::State state;
    state.run = run;
    state.pair.root1 = pairRoot(settings, Edit::Root1);
    state.pair.root2 = pairRoot(settings, Edit::Root2);
    std::optional<sync::State> before;
    platform::TreeFacts facts1, facts2;
    const bool compared = prepared.active;
    if (compared) {
        before = std::move(prepared.state);
        facts1 = std::move(prepared.facts1);
        facts2 = std::move(prepared.facts2);
        prepared.active = false;  // spent: what it held is the run's now
    }
    state.entries.reserve(before ? before->entries.size() : facts1.size());
    for (const auto& [root, id, facts] : {std::tuple{&state.pair.root1, &state.pair.id1, &facts1},
                                          std::tuple{&state.pair.root2, &state.pair.id2, &facts2}}) {
        const std::optional<platform::FileState> top = platform::fileState(platform::Place(*root));
        if (!top) return "Mémoire de synchronisation non écrite : \"" + *root + "\" introuvable";
        *id = top->id;
        if (compared) {
            refreshAll(ran, *root, *facts);
        } else if (const platform::OsError error = platform::treeFacts(*root, *facts);
                   error != platform::kOk) {
            return "Mémoire de synchronisation non écrite : \"" + *root + "\" n'a pu être lu en entier (" +
                   platform::errorText(error) + ")";
        }
    }
    const auto knownBefore = [&](const std::string& key) -> const sync::Entry* {
        if (!before) return nullptr;
        const auto known = before->entries.find(key);
        return known == before->entries.end() ? nullptr : &known->second;
    };
    // A conflict left, a deletion not carried over, a change not copied: remembered as it was, so that the
    // next search sees it again.
    const auto keepBefore = [&](const std::string& key) {
        if (const sync::Entry* known = knownBefore(key)) state.entries.emplace(key, *known);
    };
    // One file spelt two ways is remembered under R1's spelling.
    const std::unordered_map<std::string, std::string> joined =
        joinedSpellings(facts1, facts2, caselessPair(state.pair, options));
    std::unordered_map<std::string, std::string> spelling2;
    for (const auto& [path2, path1] : joined)
        spelling2.emplace(path1, path2);
    for (const auto& [key, one] : facts1) {
        const auto renamed = spelling2.find(key);
        const std::string& key2 = renamed == spelling2.end() ? key : renamed->second;
        const auto other = facts2.find(key2);
        if (other == facts2.end() || other->second.isDirectory != one.isDirectory) {
            keepBefore(key);
            continue;
        }
        const platform::EntryFacts& two = other->second;
        if (one.isDirectory) {
            state.entries.emplace(key, entryOf(sync::Kind::Directory, one, two));
            continue;
        }
        const bool same =
            one.size == two.size && (one.mtimeNs == two.mtimeNs ||
                                     platform::sameBytes(state.pair.root1 + key, state.pair.root2 + key2));
        if (!same) {
            keepBefore(key);
            continue;
        }
        sync::Entry entry = entryOf(sync::Kind::File, one, two);
        const sync::Entry* known = knownBefore(key);
        entry.block =
            known && known->side1.size == entry.side1.size && known->side1.mtimeNs == entry.side1.mtimeNs
                ? known->block
                : firstBlockDigest(state.pair.root1 + key);
        state.entries.emplace(key, std::move(entry));
    }
    for (const auto& [key, two] : facts2)
        if (!facts1.contains(key) && !joined.contains(key)) keepBefore(key);
    // Nothing changed since (a run with nothing to do): the entries stay as they are written.
    if (before && before->pair.id1 == state.pair.id1 && before->pair.id2 == state.pair.id2 &&
        before->entries == state.entries)
        return sync::saveRun(options.directory, state.pair, run);
    return sync::save(options.directory, state);
}

}  // namespace fopa::twoway
