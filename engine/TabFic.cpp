#include "engine/TabFic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/BlockHash.h"
#include "engine/DecisionTable.h"
#include "engine/DiskOrder.h"
#include "engine/ScanFilter.h"
#include "platform/Trash.h"

namespace fopa {

namespace {

using namespace table;
using platform::kSep;

// ---- Grouping indexes ----

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

constexpr std::uint32_t kEnd = std::numeric_limits<std::uint32_t>::max();

// The entries of a list grouped by a key, each group chained in list order, entries numbered by their list
// position. A group's chain holds exactly the entries a walk from the head would accept, in the walk's
// order, so first-match results stay those of the walk at the cost of one lookup.
template <typename Key>
class GroupIndex {
public:
    GroupIndex(const FicList& list, Key key) : key_(key), list_(&list) {
        const auto count = static_cast<std::size_t>(countOf(list));
        next_.assign(count, kEnd);
        const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(8, 2 * count));
        slots_.resize(capacity);
        shift_ = std::numeric_limits<std::size_t>::digits - std::countr_zero(capacity);
        // Each entry goes in front of its group: taken from the tail, the chains come out in list order
        // and a slot needs no tail of its own.
        for (auto i = static_cast<std::uint32_t>(count); i-- > 0;)
            add(i);
    }

    const Key& key() const { return key_; }
    // First entry of the probe's group, or kEnd.
    std::uint32_t first(const fic& probe) const { return slots_[find(probe, key_.hash(probe))].first; }
    // The entry after `ordinal` in its group, or kEnd.
    std::uint32_t next(std::uint32_t ordinal) const { return next_[ordinal]; }
    // The list's own entry: an inventory is only appended to, so its position finds it.
    fic& entry(std::uint32_t ordinal) const { return list_->at(ordinal); }

private:
    // Two slots or more an entry: the low half of the hash tells most groups apart before their keys are
    // compared, at half the bytes of the whole.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t first = kEnd;
    };

    // Open addressing with linear probing; the multiplication spreads every bit of the hash into the slot.
    std::size_t find(const fic& probe, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash);
        for (std::size_t s = (hash * 0x9e3779b97f4a7c15ULL) >> shift_;; s = (s + 1) & mask) {
            const Slot& slot = slots_[s];
            if (slot.first == kEnd) return s;
            if (slot.hash == tag && key_.equal(entry(slot.first), probe)) return s;
        }
    }

    void add(std::uint32_t ordinal) {
        const fic& added = entry(ordinal);
        const std::size_t hash = key_.hash(added);
        Slot& slot = slots_[find(added, hash)];
        next_[ordinal] = slot.first;
        slot = {static_cast<std::uint32_t>(hash), ordinal};
    }

    Key key_;
    const FicList* list_;
    std::vector<std::uint32_t> next_;
    std::vector<Slot> slots_;
    int shift_ = 0;
};

// Two entries designate the same file: same relative path and same name, as the file system compares names.
// With `joined`, an R2 path spelt otherwise than its R1 counterpart is taken for that one.
struct SamePathAndName {
    const std::unordered_map<std::string, std::string>* joined = nullptr;

    std::size_t hash(const fic& f) const {
        if (const std::string* other = joinedPath(f)) return platform::nameHash(*other);
        return joined ? platform::nameHash(f.path + kSep + f.name)
                      : combine(platform::nameHash(f.path), platform::nameHash(f.name));
    }
    bool equal(const fic& a, const fic& b) const {
        if (!joined) return platform::sameName(a.path, b.path) && platform::sameName(a.name, b.name);
        const std::string* pa = joinedPath(a);
        const std::string* pb = joinedPath(b);
        return platform::sameName(pa ? *pa : a.path + kSep + a.name, pb ? *pb : b.path + kSep + b.name);
    }

private:
    const std::string* joinedPath(const fic& f) const {
        if (!joined) return nullptr;
        const auto it = joined->find(f.path + kSep + f.name);
        return it == joined->end() ? nullptr : &it->second;
    }
};

// The checked equality criteria of the duplicate search as a key: a group holds the candidates that pass
// all of them against its probe.
struct EqualCriteria {
    bool name = false;
    bool path = false;
    bool size = false;
    bool stamp = false;

    bool operator==(const EqualCriteria&) const = default;
    std::size_t hash(const fic& f) const {
        std::size_t h = 0;
        if (name) h = combine(h, platform::nameHash(f.name));
        if (path) h = combine(h, platform::nameHash(f.path));
        if (size) h = combine(h, static_cast<std::size_t>(f.size));
        if (stamp) h = combine(h, f.stamp);
        return h;
    }
    bool equal(const fic& a, const fic& b) const {
        return (!name || platform::sameName(a.name, b.name)) &&
               (!path || platform::sameName(a.path, b.path)) && (!size || a.size == b.size) &&
               (!stamp || a.stamp == b.stamp);
    }
};

// The checked equality criteria and the digest: a group holds the digested candidates with one digest, in
// list order (those without a digest share a group of their own).
struct EqualDigests {
    EqualCriteria criteria;

    std::size_t hash(const fic& f) const {
        const std::size_t h = combine(criteria.hash(f), f.hashed);
        return f.hashed ? combine(h, std::hash<std::string_view>{}(f.hash.view())) : h;
    }
    bool equal(const fic& a, const fic& b) const {
        return criteria.equal(a, b) && a.hashed == b.hashed && (!a.hashed || a.hash.view() == b.hash.view());
    }
};

// ---- Decision tables ----

// The words of the line of a removal that names the copy it keeps.
constexpr Piece kept(Text text) {
    return keeping(" et conserver ", text);
}

constexpr std::string_view kNothing = "Ne Rien Faire";

// Pass D, duplicates. The supplementary copies join source and directory with " vers ".
constexpr Choice kRowsDA[] = {
    {kNothing},
    {"Supprimer doublons ", piece(kFull1, clRed, " et "), piece(kFull2, clRed), del(kFull1), del(kFull2)},
    {"Supprimer ", piece(kFull1, clRed), kept(kFull2), del(kFull1)},
    {"Supprimer ", piece(kFull2, clRed), kept(kFull1), del(kFull2)},
};
constexpr Choice kRowsDB[] = {
    {kNothing},
    {"Copier    ", piece(kFull1, clBlue, " vers "), piece(kExtra1, clGreen), copy(kFull1, kExtra1, kName1)},
    {"Supprimer ", piece(kFull1, clRed, " dans "), piece(kExtra1, clGreen), del(kExtra1, kName1)},
    {"Déplacer  ", piece(kFull1, clGreen, " dans "), piece(kExtra1, clGreen), move(kFull1, kExtra1, kName1)},
};
constexpr Choice kRowsDC[] = {
    {kNothing},
    {"Copier    ", piece(kFull2, clBlue, " vers "), piece(kExtra2, clGreen), copy(kFull2, kExtra2, kName2)},
    {"Supprimer ", piece(kFull2, clRed, " dans "), piece(kExtra2, clGreen), del(kExtra2, kName2)},
    {"Déplacer  ", piece(kFull2, clGreen, " dans "), piece(kExtra2, clGreen), move(kFull2, kExtra2, kName2)},
};

// Pass E, files only in R1. "[EB.02]" deletes the copy under RE, not F1.
constexpr Choice kRowsEA[] = {
    {kNothing},
    {"Supprimer ", piece(kFull1, clRed), {}, del(kFull1)},
    {"Copier    ", piece(kFull1, clBlue, " vers "), piece(kMirror2, clGreen), copy(kFull1, kMirror2, kName1)},
    {"Déplacer  ", piece(kFull1, clGreen, " vers "), piece(kMirror2, clGreen),
     move(kFull1, kMirror2, kName1)},
};
constexpr Choice kRowsEB[] = {
    {kNothing},
    {"Copier    ", piece(kFull1, clBlue, " dans "), piece(kExtra, clGreen), copy(kFull1, kExtra, kName1)},
    {"Supprimer ", piece(kFull1, clRed, " dans "), piece(kExtra, clGreen), del(kExtra, kName1)},
    {"Déplacer  ", piece(kFull1, clGreen, " dans "), piece(kExtra, clGreen), move(kFull1, kExtra, kName1)},
};

// Pass F, files only in R2. The "[FB.03]" line is the odd one out of the moves (one blank after the verb,
// a black second part): the views have always shown it so.
constexpr Choice kRowsFA[] = {
    {kNothing},
    {"Supprimer ", piece(kFull2, clRed), {}, del(kFull2)},
    {"Copier    ", piece(kFull2, clBlue, " vers "), piece(kMirror1, clGreen), copy(kFull2, kMirror1, kName2)},
    {"Déplacer  ", piece(kFull2, clGreen, " vers "), piece(kMirror1, clGreen),
     move(kFull2, kMirror1, kName2)},
};
constexpr Choice kRowsFB[] = {
    {kNothing},
    {"Copier    ", piece(kFull2, clBlue, " dans "), piece(kExtra, clGreen), copy(kFull2, kExtra, kName2)},
    {"Supprimer ", piece(kFull2, clRed, " dans "), piece(kExtra, clGreen), del(kExtra, kName2)},
    {"Déplacer ", piece(kFull2, clGreen, " dans "), piece(kExtra, clBlack), move(kFull2, kExtra, kName2)},
};

// Pass G, same relative path and name, not one unchanged file. The GA copies and moves target the other
// side's file itself; its do-nothing verb is written in lower case.
constexpr Choice kRowsGA[] = {
    {"Ne rien faire"},
    {"Supprimer ", piece(kFull1, clRed, " et "), piece(kFull2, clRed), del(kFull1), del(kFull2)},
    {"Supprimer ", piece(kFull1, clRed), kept(kFull2), del(kFull1)},
    {"Supprimer ", piece(kFull2, clRed), kept(kFull1), del(kFull2)},
    {"Supprimer ", piece(kNewer, clRed), {}, del(kNewer)},
    {"Supprimer ", piece(kOlder, clRed), {}, del(kOlder)},
    {"Copier    ", piece(kFull1, clGreen, " vers "), piece(kFull2, clBlue), copy(kFull1, kFull2)},
    {"Copier    ", piece(kFull2, clGreen, " vers "), piece(kFull1, clBlue), copy(kFull2, kFull1)},
    {"Copier    ", piece(kNewer, clGreen, " vers "), piece(kOlder, clBlue), copy(kNewer, kOlder)},
    {"Copier    ", piece(kOlder, clGreen, " vers "), piece(kNewer, clBlue), copy(kOlder, kNewer)},
    {"Déplacer  ", piece(kFull1, clRed, " vers "), piece(kFull2, clBlue), move(kFull1, kFull2)},
    {"Déplacer  ", piece(kFull2, clRed, " vers "), piece(kFull1, clBlue), move(kFull2, kFull1)},
    {"Déplacer  ", piece(kNewer, clRed, " vers "), piece(kOlder, clBlue), move(kNewer, kOlder)},
    {"Déplacer  ", piece(kOlder, clRed, " vers "), piece(kNewer, clBlue), move(kOlder, kNewer)},
};
constexpr Choice kRowsGB[] = {
    {kNothing},
    {"Copier    ", piece(kFull1, clBlue, " dans "), piece(kExtra1, clGreen), copy(kFull1, kExtra1, kName1)},
    {"Supprimer ", piece(kFull1, clRed, " dans "), piece(kExtra1, clGreen), del(kExtra1, kName1)},
    {"Déplacer  ", piece(kFull1, clGreen, " dans "), piece(kExtra1, clGreen), move(kFull1, kExtra1, kName1)},
};
constexpr Choice kRowsGC[] = {
    {kNothing},
    {"Copier    ", piece(kFull2, clBlue, " dans "), piece(kExtra2, clGreen), copy(kFull2, kExtra2, kName2)},
    {"Supprimer ", piece(kFull2, clRed, " dans "), piece(kExtra2, clGreen), del(kExtra2, kName2)},
    {"Déplacer  ", piece(kFull2, clGreen, " dans "), piece(kExtra2, clGreen), move(kFull2, kExtra2, kName2)},
};

constexpr Group kDA{RuleGroup::DA, "DA", clRed, kRowsDA};
constexpr Group kDB{RuleGroup::DB, "DB", clRed, kRowsDB};
constexpr Group kDC{RuleGroup::DC, "DC", clRed, kRowsDC};
constexpr Group kEA{RuleGroup::EA, "EA", clBlue, kRowsEA};
constexpr Group kEB{RuleGroup::EB, "EB", clBlue, kRowsEB};
constexpr Group kFA{RuleGroup::FA, "FA", clGreen, kRowsFA};
constexpr Group kFB{RuleGroup::FB, "FB", clGreen, kRowsFB};
constexpr Group kGA{RuleGroup::GA, "GA", clOlive, kRowsGA};
constexpr Group kGB{RuleGroup::GB, "GB", clOlive, kRowsGB};
constexpr Group kGC{RuleGroup::GC, "GC", clOlive, kRowsGC};

// The groups of each pass in the order their lines are written.
constexpr Box kFilterBox = Box::HideIdleFileLines;
constexpr const Group* kGroupsD[] = {&kDC, &kDB, &kDA};
constexpr const Group* kGroupsE[] = {&kEB, &kEA};
constexpr const Group* kGroupsF[] = {&kFB, &kFA};
constexpr const Group* kGroupsG[] = {&kGB, &kGC, &kGA};
constexpr Rules kRulesD{kGroupsD, kFilterBox};
constexpr Rules kRulesE{kGroupsE, kFilterBox};
constexpr Rules kRulesF{kGroupsF, kFilterBox};
constexpr Rules kRulesG{kGroupsG, kFilterBox};

// ---- Kept copies ----

// One directory, whatever text names it: the identity of the deepest existing directory on its path and,
// below it, the components that do not exist yet. Two texts of one tree (a trailing separator, "/./", a
// link, one root inside the other) give one key.
struct DirectoryKey {
    platform::FileId directory;
    bool found = false;  // false: nothing on the path exists, the text itself is the key
    std::string rest;
    bool operator==(const DirectoryKey&) const = default;
};

struct DirectoryKeyHash {
    std::size_t operator()(const DirectoryKey& key) const {
        const std::size_t id = combine(static_cast<std::size_t>(key.directory.device),
                                       static_cast<std::size_t>(key.directory.inode));
        return combine(combine(id, key.found), std::hash<std::string>{}(key.rest));
    }
};

// One directory entry: the number of its directory and its name. Two hard links stay two entries, as
// deleting one of them loses nothing.
struct EntryKey {
    std::uint32_t directory = 0;
    std::string_view name;
    bool operator==(const EntryKey&) const = default;
};

// Numbers of directories, each directory text looked up once per search: a decision costs no system call
// beyond the first one in its directories, and the texts that reach one directory share its number.
class EntryKeys {
public:
    explicit EntryKeys(const FileSearchOptions& options) : options_(options) {}

    // `directory` ends with a separator.
    std::uint32_t directoryOf(const std::string& directory) {
        auto [it, inserted] = texts_.try_emplace(directory, 0);
        if (inserted) {
            const auto next = static_cast<std::uint32_t>(numbers_.size());
            it->second = numbers_.try_emplace(resolve(directory), next).first->second;
        }
        return it->second;
    }

private:
    DirectoryKey resolve(const std::string& directory) const {
        std::string existing = directory;
        std::vector<std::string> missing;  // innermost first
        for (;;) {
            // The trailing separator makes the look-up follow a link to the directory it names.
            if (const auto id = options_.fileId(existing)) return {*id, true, restOf(missing)};
            existing = platform::withoutTrailingSeparators(std::move(existing));
            const std::size_t cut = existing.rfind(kSep);
            if (cut == std::string::npos || existing.size() <= 1) return {{}, false, directory};
            missing.push_back(existing.substr(cut + 1));
            existing.resize(cut + 1);
        }
    }

    // The missing components in path order, each followed by a separator; "." and empty ones mean nothing
    // and ".." below a missing directory can only be read as text.
    static std::string restOf(const std::vector<std::string>& missing) {
        std::vector<std::string_view> parts;
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (it->empty() || *it == ".") continue;
            if (*it == ".." && !parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            parts.push_back(*it);
        }
        std::string rest;
        for (const std::string_view part : parts) {
            rest += part;
            rest += kSep;
        }
        return rest;
    }

    const FileSearchOptions& options_;
    std::unordered_map<std::string, std::uint32_t> texts_;
    std::unordered_map<DirectoryKey, std::uint32_t, DirectoryKeyHash> numbers_;
};

// What the decisions of one search did to an entry.
struct EntryState {
    bool kept = false;
    bool deleted = false;
    bool lastOfPair = false;  // its pair lost its other file
};

// The states of the entries the decisions touched, two for about every pair of a large search: one flat
// table of sixteen-byte slots, the names end to end in one text, no node or string of their own.
class EntryStates {
public:
    const EntryState* find(EntryKey key) const {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[slotOf(key)];
        return slot.directory == kFree ? nullptr : &slot.state;
    }

    // The entry's state, a fresh one when the entry is new.
    EntryState& operator[](EntryKey key) {
        if ((used_ + 1) * 4 > slots_.size() * 3) grow();
        Slot& slot = slots_[slotOf(key)];
        if (slot.directory == kFree) {
            slot = {key.directory,
                    static_cast<std::uint32_t>(names_.size()),
                    static_cast<std::uint32_t>(key.name.size()),
                    {}};
            names_ += key.name;
            ++used_;
        }
        return slot.state;
    }

private:
    static constexpr std::uint32_t kFree = UINT32_MAX;
    struct Slot {
        std::uint32_t directory = kFree;
        std::uint32_t nameAt = 0;
        std::uint32_t nameSize = 0;
        EntryState state;
    };

    static std::size_t hashOf(EntryKey key) {
        return combine(key.directory, std::hash<std::string_view>{}(key.name));
    }
    std::string_view nameOf(const Slot& slot) const { return {names_.data() + slot.nameAt, slot.nameSize}; }

    // Linear probing from the hash's slot: the slot holding the key, or the free one where it goes.
    std::size_t slotOf(EntryKey key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = hashOf(key) & mask;; s = (s + 1) & mask) {
            const Slot& slot = slots_[s];
            if (slot.directory == kFree || (slot.directory == key.directory && nameOf(slot) == key.name))
                return s;
        }
    }

    void grow() {
        std::vector<Slot> old =
            std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
        for (const Slot& slot : old)
            if (slot.directory != kFree) slots_[slotOf({slot.directory, nameOf(slot)})] = slot;
    }

    std::vector<Slot> slots_;
    std::string names_;
    std::size_t used_ = 0;
};

// Within one duplicate search, a file that a decision keeps (the " et conserver " file, the copy or moved
// file a supplementary action puts in its target directory) is never deleted, moved or overwritten by a
// later decision, and a file already planned to be deleted is never the one kept. With one tree reached
// under two texts, (a, b) then (b, a) would otherwise delete both files of each pair. A kept file that an
// earlier decision moved lives on where the move puts it, which is kept in its turn.
class KeptCopies {
public:
    explicit KeptCopies(const FileSearchOptions& options) : keys_(options) {}
    KeptCopies(const KeptCopies&) = delete;
    KeptCopies& operator=(const KeptCopies&) = delete;

    // The gates of the passes: the duplicates admit each decision, the later passes guard what it kept.
    Gate& admitting() { return admitting_; }
    Gate& guarding() { return guarding_; }

    // Checks a decision and, when it may be planned, records what it keeps and what it removes.
    std::optional<Refusal> admit(const Choice& choice, const Decision& decision) {
        std::vector<Touch> touches;
        for (const Line& line : choice.lines())
            for (const Entry& entry : line.entries)
                addTouches(entry, decision, touches);
        keepTheOtherFileOfThePair(choice, decision, touches);
        for (const Line& line : choice.lines())
            for (const Piece* piece : {&line.first, &line.second})
                if (piece->keeps)
                    touches.push_back(touch(decision, piece->text, kNoName, kPromised | kStays));
        const bool keeps =
            std::ranges::any_of(touches, [](const Touch& t) { return t.role & (kStays | kLastOfPair); });
        // Until something is kept nothing can be refused: the removals wait as texts, and a search that
        // keeps nothing looks up no directory.
        if (!keptAny_ && !keeps) {
            std::ranges::move(touches, std::back_inserter(pending_));
            return std::nullopt;
        }
        if (!keptAny_) {
            keptAny_ = true;
            for (Touch& t : std::exchange(pending_, {}))
                record(t);
        }
        if (auto refusal = conflict(touches)) return refusal;
        for (Touch& t : touches)
            record(t);
        return std::nullopt;
    }

    // The later passes of the same search may not delete, move or overwrite a file the duplicates kept; they
    // keep nothing of their own here.
    std::optional<Refusal> guard(const Choice& choice, const Decision& decision) {
        if (!keptAny_) return std::nullopt;
        for (const Line& line : choice.lines()) {
            for (const Entry& entry : line.entries) {
                if (entry.op == kNoOp) continue;
                Touch goes =
                    touchOfPath(decision.text[entry.path] + std::string(decision.nameOf(entry.name)));
                if (entry.op == kCopy)
                    goes = touchOfPath(decision.text[entry.to] + std::string(decision.nameOf(entry.toName)));
                const EntryState* state = states_.find(keyOf(goes));
                if (state && (state->kept || state->lastOfPair))
                    return Refusal{goes.path(), "est conservé par une décision précédente"};
            }
        }
        return std::nullopt;
    }

private:
    struct Admitting final : Gate {
        explicit Admitting(KeptCopies& k) : kept(k) {}
        std::optional<Refusal> check(const Choice& choice, const Decision& decision) override {
            return kept.admit(choice, decision);
        }
        KeptCopies& kept;
    };
    struct Guarding final : Gate {
        explicit Guarding(KeptCopies& k) : kept(k) {}
        std::optional<Refusal> check(const Choice& choice, const Decision& decision) override {
            return kept.guard(choice, decision);
        }
        KeptCopies& kept;
    };

    enum Role : std::uint8_t {
        kDeleted = 1,
        kMoved = 2,
        kOverwritten = 4,
        kStays = 8,
        kPromised = 16,
        kLastOfPair = 32,
    };
    struct Touch {
        std::string directory;  // separator included
        std::string name;
        std::uint8_t role;
        std::optional<std::uint32_t> directoryNumber;  // looked up at the first need

        std::string path() const { return directory + name; }
    };

    static Touch touch(const Decision& d, Text text, Name name, std::uint8_t role) {
        // A full path is its directory and its file's name.
        if (text == kFull1) return touch(d, kDir1, kName1, role);
        if (text == kFull2) return touch(d, kDir2, kName2, role);
        return {d.text[text], std::string(d.nameOf(name)), role, std::nullopt};
    }

    static Touch touchOfPath(const std::string& path) {
        const std::size_t cut = path.rfind(kSep) + 1;  // npos + 1: no directory
        return {path.substr(0, cut), path.substr(cut), kDeleted, std::nullopt};
    }

    static void addTouches(const Entry& entry, const Decision& d, std::vector<Touch>& touches) {
        switch (entry.op) {
            case kNoOp:
            case kMakeDir:  // not in a file table
            case kRemoveDir:
                return;
            case kDelete:
                touches.push_back(touch(d, entry.path, entry.name, kDeleted));
                return;
            case kCopy:  // a copy replaces what its target held
                touches.push_back(touch(d, entry.to, entry.toName, kOverwritten | kStays));
                return;
            case kMove:  // a move never replaces its target
                touches.push_back(touch(d, entry.path, entry.name, kMoved));
                touches.push_back(touch(d, entry.to, entry.toName, kStays));
                return;
        }
    }

    // A deletion in a target directory removes the copy kept there. When that directory is R1 or R2 under
    // another text, the path is F1 or F2 itself: the pair's other file is then the one it has left, and no
    // later decision may delete or move it.
    void keepTheOtherFileOfThePair(const Choice& choice, const Decision& d, std::vector<Touch>& touches) {
        for (const Line& line : choice.lines()) {
            for (const Entry& entry : line.entries) {
                if (entry.op != kDelete || (entry.path != kExtra1 && entry.path != kExtra2)) continue;
                Touch goes = touch(d, entry.path, entry.name, kDeleted);
                Touch file1 = touch(d, kFull1, kNoName, kLastOfPair);
                Touch file2 = touch(d, kFull2, kNoName, kLastOfPair);
                if (keyOf(goes) == keyOf(file1) && keyOf(goes) != keyOf(file2))
                    touches.push_back(std::move(file2));
                if (keyOf(goes) == keyOf(file2) && keyOf(goes) != keyOf(file1))
                    touches.push_back(std::move(file1));
            }
        }
    }

    EntryKey keyOf(Touch& t) {
        if (!t.directoryNumber) t.directoryNumber = keys_.directoryOf(t.directory);
        return {*t.directoryNumber, t.name};
    }
    // Of a touch whose key was taken.
    static EntryKey keyOfLooked(const Touch& t) { return {*t.directoryNumber, t.name}; }

    std::optional<Refusal> conflict(std::vector<Touch>& touches) {
        for (Touch& t : touches) {
            const EntryState* found = states_.find(keyOf(t));
            const EntryState state = found ? *found : EntryState{};
            if ((t.role & (kDeleted | kMoved | kOverwritten)) && state.kept)
                return Refusal{t.path(), "est conservé par une décision précédente"};
            if ((t.role & kPromised) && state.deleted)
                return Refusal{t.path(), "est déjà supprimé par une décision précédente"};
        }
        for (const Touch& t : touches) {
            const EntryState* state = states_.find(keyOfLooked(t));
            if ((t.role & (kDeleted | kMoved | kOverwritten)) && state && state->lastOfPair)
                return Refusal{t.path(), "est le dernier fichier de sa paire de doublons"};
        }
        for (const Touch& goes : touches) {
            if (!(goes.role & (kDeleted | kMoved))) continue;
            for (const Touch& stays : touches)
                if ((stays.role & kStays) && keyOfLooked(stays) == keyOfLooked(goes))
                    return Refusal{goes.path(), "serait à la fois retiré et conservé par cette décision"};
        }
        return std::nullopt;
    }

    void record(Touch& t) {
        EntryState& state = states_[keyOf(t)];
        if (t.role & kLastOfPair) {
            state.lastOfPair = true;
        } else if (t.role & kStays) {
            state = {true, false};
        } else if (t.role & kDeleted) {
            state = {false, true};
        }  // a moved file is no longer there to delete, nor kept: what it held is kept at the target
    }

    Admitting admitting_{*this};
    Guarding guarding_{*this};
    EntryKeys keys_;
    bool keptAny_ = false;
    std::vector<Touch> pending_;
    EntryStates states_;
};

// Sets the bar's maximum and tells whether the pass has anything to write.
bool startPass(const Planner& planner, Progress& progress, const char* bar, const FicList& outer) {
    if (outer.head()) progress.setMaximum(bar, countOf(outer));
    return !planner.idle();
}

void endOfEntry(Progress& progress, Pump& pump, const char* bar) {
    progress.step(bar);
    pump.pump();
}

std::string fullPath(const std::string& root, const fic& f) {
    return root + f.path + kSep + f.name;
}
std::string dirPath(const std::string& root, const fic& f) {
    return root + f.path + kSep;
}

// ---- Pass D: duplicates ----

EqualCriteria equalityOf(const Criteria& criteria) {
    return {criteria.sameName, criteria.samePath, criteria.sameSize, criteria.sameDate};
}

// Whether an R1 entry and a candidate can be one file under two different path texts: one tree on both
// sides, nested roots (a mount inside one tree included), or roots on one device (hard links, a root that
// is a link to the other tree). Otherwise no inode needs to be looked up.
bool treesMayShareFiles(bool sameDir, const std::string& root1, const std::string& root2,
                        const FileSearchOptions& options) {
    if (sameDir || root1.starts_with(root2) || root2.starts_with(root1)) return true;
    // The trailing separator makes the lookup follow a root given as a link, to the tree that was walked.
    const auto id1 = options.fileId(root1 + kSep);
    const auto id2 = options.fileId(root2 + kSep);
    return !id1 || !id2 || id1->device == id2->device;
}

// Device and inode of the entries of one list, looked up at most once each, by list position.
class Identities {
public:
    using Id = std::optional<platform::FileId>;
    Id of(std::uint32_t ordinal, const std::string& full, std::size_t count,
          const FileSearchOptions& options) {
        size(count);
        if (!known_[ordinal]) {
            const Id id = options.fileId(full);
            keep(ordinal, id.value_or(platform::FileId{}), id.has_value());
        }
        return found_[ordinal] ? Id(ids_[ordinal]) : std::nullopt;
    }

    // An identity found by other means (the open of a read ahead).
    void set(std::uint32_t ordinal, const platform::FileId& id, std::size_t count) {
        size(count);
        keep(ordinal, id, true);
    }

private:
    void size(std::size_t count) {
        if (!ids_.empty()) return;  // sized at the first look-up: most searches need none
        ids_.resize(count);
        known_.resize(count);
        found_.resize(count);
    }

    void keep(std::uint32_t ordinal, const platform::FileId& id, bool found) {
        ids_[ordinal] = id;
        known_[ordinal] = true;
        found_[ordinal] = found;
    }

    // The flags apart from the identities: an optional would pad each of them by half its size.
    std::vector<platform::FileId> ids_;
    std::vector<bool> known_;  // looked up
    std::vector<bool> found_;  // and found: ids_ holds it
};

// A partner found for F1, with the full paths the walk built for it.
struct Partner {
    fic* f2 = nullptr;
    std::uint32_t ordinal2 = 0;  // among the candidates
    std::string full1;
    std::string full2;
};

// Finds each R1 file's first partner among the candidates of the mode, through an index of the candidates
// by the checked equality criteria. Digests and identities are read only for candidates that passed every
// cheaper test, at most once per entry.
class DuplicateSearch {
public:
    DuplicateSearch(Inventory& r1, Inventory& r2, SettingsReader settings, const FileSearchOptions& options)
        : settings_(settings),
          options_(options),
          sameDir_(settings.text(Edit::Root1) == settings.text(Edit::Root2) &&
                   settings.checked(Box::SameDirectory)),
          candidates_(sameDir_ ? r1.files : r2.files),
          r1Count_(static_cast<std::size_t>(countOf(r1.files))),
          candidateCount_(static_cast<std::size_t>(countOf(candidates_))),
          mayShareFiles_(
              treesMayShareFiles(sameDir_, settings.text(Edit::Root1), settings.text(Edit::Root2), options)),
          index_(candidates_, equalityOf(settings.criteria())) {}

    // With the digest criterion: the files whose other criteria can still match another file (the groups of
    // the index that hold a candidate for some F1) are read on worker threads before the walk. First their
    // opening blocks; a file whose block differs from that of every file it may be compared with never
    // needs its digest, and the others get theirs, in parallel, into fic.hash. The walk then decides as it
    // would have, reading only what this could not settle. False when a stop was asked meanwhile: the files
    // under way end (a digest cut short is dropped), the digests already whole are kept, and the walk must
    // not run, as it would read the missing digests one by one.
    bool readDigestsAhead(fic* r1Files, Progress& progress, Pump& pump) {
        // The workers never read the controls: the roots are taken here, once.
        aheadRoots_ = {settings_.text(Edit::Root1), settings_.text(Edit::Root2)};
        std::vector<Ahead> files = filesToCompare(r1Files);
        const auto show = [&](std::size_t done) {
            progress.setPosition("pbD", static_cast<std::int64_t>(done));
            pump.pump();
            // The workers never ask the pump: this thread passes a stop on to them.
            if (pump.stopRequested()) stop_.raise();
        };
        // An empty cache has nothing to find: each file's version then comes with the opening of its block.
        if (options_.cache && options_.cache->size() > 0) {
            progress.setMaximum("pbD", static_cast<std::int64_t>(files.size()));
            takeCachedDigests(files, show);
        }
        std::vector<std::uint32_t> unhashed;
        for (std::uint32_t i = 0; i < files.size(); ++i)
            if (!files[i].f->hashed && !files[i].blockCached) unhashed.push_back(i);
        progress.setMaximum("pbD", static_cast<std::int64_t>(unhashed.size()));
        readOpeningBlocks(files, unhashed, show);
        if (!stop_.raised()) digestClasses(files, needingDigests(files), progress, show);
        for (Ahead& a : files)
            keep(a);
        if (stop_.raised()) return false;
        if (options_.cache) cacheDigests(files);
        aheadKey_ = index_.key();
        digestIndex_.emplace(candidates_, EqualDigests{index_.key()});
        progress.setMaximum("pbD", static_cast<std::int64_t>(r1Count_));
        progress.setPosition("pbD", 0);
        return true;
    }

    // F1's partner, if any; `ordinal` is F1's position in R1. In the same-directory mode the candidates are
    // the entries after F1: those that follow it in its own group.
    std::optional<Partner> partnerOf(fic& f1, std::uint32_t ordinal) {
        // Read once per F1: nothing pumps events during one walk, so no box can change within it.
        const Criteria criteria = settings_.criteria();
        if (!(equalityOf(criteria) == index_.key())) {
            index_ = GroupIndex(candidates_, equalityOf(criteria));
            digestIndex_.reset();  // digests the walk reads from now on would be missing from it
        }
        // Every digest the walk could need was read ahead: only the candidates with F1's digest can pass,
        // and they come in the order of the whole walk. F1 without one is unreadable or unlike them all.
        if (criteria.digest && digestIndex_ && aheadKey_ && *aheadKey_ == index_.key()) {
            if (!f1.hashed) return std::nullopt;
            return walk(*digestIndex_, f1, ordinal, criteria, false);
        }
        return walk(index_, f1, ordinal, criteria, criteria.digest);
    }

private:
    template <typename Index>
    std::optional<Partner> walk(const Index& index, fic& f1, std::uint32_t ordinal, const Criteria& criteria,
                                bool digests) {
        std::uint32_t i = sameDir_ ? index.next(ordinal) : index.first(f1);
        if (i == kEnd) return std::nullopt;
        Partner p;
        p.full1 = fullPath(settings_.text(Edit::Root1), f1);
        const std::string root2 = settings_.text(Edit::Root2);
        for (; i != kEnd; i = index.next(i)) {
            fic& f2 = index.entry(i);
            if (criteria.otherName && platform::sameName(f1.name, f2.name)) continue;
            if (criteria.otherPath && platform::sameName(f1.path, f2.path)) continue;
            p.full2 = fullPath(root2, f2);
            if (isSameFile(ordinal, p.full1, i, p.full2)) continue;
            if (digests && !sameDigest(f1, ordinal, p.full1, f2, i, p.full2)) continue;
            p.f2 = &f2;
            p.ordinal2 = i;
            return p;
        }
        return std::nullopt;
    }

    // F1's own file is never its duplicate: acting on the pair would act twice on one file.
    bool isSameFile(std::uint32_t ordinal1, const std::string& full1, std::uint32_t ordinal2,
                    const std::string& full2) {
        if (platform::sameName(full1, full2)) return true;
        if (!mayShareFiles_) return false;
        const auto id1 = sameDir_ ? candidateIds_.of(ordinal1, full1, candidateCount_, options_)
                                  : r1Ids_.of(ordinal1, full1, r1Count_, options_);
        if (!id1) return false;
        const auto id2 = candidateIds_.of(ordinal2, full2, candidateCount_, options_);
        return id2 && *id1 == *id2;
    }

    bool sameDigest(fic& f1, std::uint32_t ordinal1, const std::string& full1, fic& f2,
                    std::uint32_t ordinal2, const std::string& full2) {
        // Opening blocks that differ are contents that differ: no digest needed to tell.
        if (aheadKey_ && *aheadKey_ == index_.key() &&
            ((sameDir_ ? distinctCandidates_ : distinctR1_)[ordinal1] || distinctCandidates_[ordinal2]))
            return false;
        const auto prefix1 = prefixOf(f1, full1);
        if (!prefix1) return false;  // an unreadable F1 matches nothing: its candidates need not be read
        const auto prefix2 = prefixOf(f2, full2);
        return prefix2 && *prefix1 == *prefix2;
    }

    // The entry's digest prefix, computed once and kept in the entry. A file that cannot be read has none:
    // it stays not hashed, so the next search tries again, and is not read again in this one.
    std::optional<std::string_view> prefixOf(fic& f, const std::string& full) {
        if (f.hashed) return f.hash.view();
        if (unreadable_.contains(&f)) return std::nullopt;
        const auto digest =
            options_.cache ? cachedDigest(*options_.cache, full, options_.digest) : options_.digest(full);
        if (!digest) {
            unreadable_.insert(&f);
            return std::nullopt;
        }
        f.hash.assign(md5::digestPrefix(*digest));
        f.hashed = true;
        return f.hash.view();
    }

    // ---- Reading ahead ----

    // Bytes compared before any digest; a file no longer than this is digested from them.
    static constexpr std::size_t kBlock = std::size_t{16} << 10;

    // One file the walk may compare, with what the workers found.
    struct Ahead {
        // Widest members first and the flags packed at the end: one of these stands for every file compared,
        // so a million files pay for each byte of padding a megabyte.
        fic* f = nullptr;
        std::uint64_t block = 0;
        platform::FileId id;
        std::optional<platform::FileVersion> version;  // before any reading, when there is a cache
        std::optional<platform::FileVersion> after;    // as the reading that gave `digest` or `block` ended
        std::uint32_t ordinal = 0;                     // in R1, or among the candidates
        std::uint32_t group = 0;                       // ordinal of the first candidate of its group
        platform::OsError error = platform::kOk;
        std::optional<md5::Digest> digest;
        bool candidate = false;    // among the candidates (R2 against R1)
        bool whole = false;        // the block is the whole file
        bool identified = false;   // `id` is that of the file opened
        bool cached = false;       // the digest came from the cache
        bool blockCached = false;  // the block's hash came from the cache
        bool onDisk = false;       // not in memory on a rotating disk: read by that disk's reader

        Ahead(fic* file, std::uint32_t at, std::uint32_t inGroup, bool isCandidate)
            : f(file), ordinal(at), group(inGroup), candidate(isCandidate) {}
    };

    // Every R1 file with a non-empty group and every candidate of such a group; in the same-directory mode
    // the members of groups of two or more. Other files are compared with nothing.
    // They are counted before they are laid out: a vector grown by doubling would hold up to twice their
    // number, and both copies while it moves.
    std::vector<Ahead> filesToCompare(fic* r1Files) {
        std::vector<Ahead> files;
        if (sameDir_) {
            const auto eachMember = [&](const auto& visit) {
                for (std::uint32_t i = 0; i < candidateCount_; ++i) {
                    if (index_.next(i) == kEnd || index_.first(index_.entry(i)) != i) continue;
                    for (std::uint32_t j = i; j != kEnd; j = index_.next(j))
                        visit(j, i);
                }
            };
            std::size_t count = 0;
            eachMember([&](std::uint32_t, std::uint32_t) { ++count; });
            files.reserve(count);
            eachMember(
                [&](std::uint32_t j, std::uint32_t i) { files.emplace_back(&index_.entry(j), j, i, true); });
            return files;
        }
        std::vector<bool> probed(candidateCount_);
        std::vector<std::uint32_t> groups;
        std::vector<std::pair<fic*, std::uint32_t>> grouped;  // R1 files with their group
        std::size_t count = 0;
        for (fic* f = r1Files; f; f = f->next) {
            const std::uint32_t group = index_.first(*f);
            grouped.emplace_back(f, group);
            if (group == kEnd) continue;
            ++count;
            if (!probed[group]) {
                groups.push_back(group);
                for (std::uint32_t j = group; j != kEnd; j = index_.next(j))
                    ++count;
            }
            probed[group] = true;
        }
        files.reserve(count);
        for (std::uint32_t ordinal = 0; ordinal < grouped.size(); ++ordinal)
            if (grouped[ordinal].second != kEnd)
                files.emplace_back(grouped[ordinal].first, ordinal, grouped[ordinal].second, false);
        grouped = {};
        for (const std::uint32_t group : groups)
            for (std::uint32_t j = group; j != kEnd; j = index_.next(j))
                files.emplace_back(&index_.entry(j), j, group, true);
        return files;
    }

    std::string fullPathOf(const Ahead& a) const {
        return fullPath(aheadRoots_[a.candidate && !sameDir_ ? 1 : 0], *a.f);
    }

    // The files whose version the cache knows take its digest before anything is read; the others keep
    // the version they had before their reading.
    template <typename Show>
    void takeCachedDigests(std::vector<Ahead>& files, const Show& show) {
        std::vector<std::uint32_t> unhashed;
        for (std::uint32_t i = 0; i < files.size(); ++i)
            if (!files[i].f->hashed) unhashed.push_back(i);
        parallelFor(
            unhashed.size(), options_.workers, [&](std::size_t i) { lookUpCached(files[unhashed[i]]); },
            [&](std::size_t done) { show(done); }, stop_);
        for (Ahead& a : files)
            if (a.cached) keep(a);
    }

    // On a worker: writes only `a`.
    void lookUpCached(Ahead& a) const {
        a.version = platform::fileVersion(fullPathOf(a));
        if (!a.version) return;
        a.id = a.version->id;
        a.identified = true;
        a.digest = options_.cache->find(*a.version);
        a.cached = a.digest.has_value();
        if (a.cached) return;
        // A file its block told apart last time needs no reading either, unless a file like it came since.
        if (const auto block = options_.cache->findBlock(*a.version)) {
            a.block = *block;
            a.whole = false;
            a.blockCached = true;
        }
    }

    // The digests read now go to the cache, each only if its file was still as it was before the reading
    // when the reading ended.
    void cacheDigests(const std::vector<Ahead>& files) {
        for (const Ahead& a : files) {
            if (!a.version || !a.after || a.cached || a.error != platform::kOk || !a.identified) continue;
            if (a.digest) {
                options_.cache->add(*a.version, *a.after, *a.digest);
            } else if (!a.blockCached) {
                options_.cache->addBlock(*a.version, *a.after, a.block);
            }
        }
    }

    // The opening blocks of the files `which` names. When a root lies on a rotating disk, first on the pool
    // those whose bytes are in memory; then the others, on a rotating disk brought into memory by its reader
    // in inode order for the pool to read there, elsewhere read by the pool. They are marked, for their
    // digests to be read so too. Else the pool reads them all as they come.
    template <typename Show>
    void readOpeningBlocks(std::vector<Ahead>& files, const std::vector<std::uint32_t>& which,
                           const Show& show) {
        const platform::Wait wait = rootsRotate() ? platform::Wait::MemoryOnly : platform::Wait::ForDevice;
        parallelHandout(
            which.size(), options_.workers,
            [&](Handout& handout) { readFirstBlocks(files, which, handout, wait); },
            [&](std::size_t done) { show(done); }, stop_);
        std::vector<ColdFile> cold;
        for (const std::uint32_t i : which) {
            if (files[i].error != platform::kErrNotInMemory) continue;
            files[i].error = platform::kOk;  // not read yet, as any file a stop leaves
            cold.push_back({i, files[i].id});
        }
        if (cold.empty() || stop_.raised()) return;
        const std::size_t warm = which.size() - cold.size();
        const DiskQueues queues = queuesByDisk(cold, rotations_);
        for (const std::vector<std::uint32_t>& disk : queues.disks)
            for (const std::uint32_t i : disk)
                files[i].onDisk = true;
        const DiskWork disk{[&](std::uint32_t i) { fetch(files[i], kBlock + 1); },
                            [&](std::uint32_t i) { hint(files[i], kBlock + 1); },
                            [&](std::uint32_t i) { readFirstBlockAlone(files[i]); }};
        readBesideDisks(
            queues.disks, queues.pool.size(), options_.workers, disk,
            [&](Handout& handout) {
                readFirstBlocks(files, queues.pool, handout, platform::Wait::ForDevice);
            },
            [&](std::size_t done) { show(warm + done); }, stop_);
    }

    // Whether the device of a root rotates: only then is the memory asked first of each file. A disk
    // mounted beneath a root on another device is read by the pool as it comes.
    bool rootsRotate() {
        if (!options_.rotation) return false;
        bool rotates = false;
        for (const std::string& root : aheadRoots_)
            if (const auto id = platform::fileId(root)) rotates = rotations_.rotates(id->device) || rotates;
        return rotates;
    }

    // On a disk's reader: the first bytes of `a` into memory, or a word that they are read soon.
    void fetch(const Ahead& a, std::uint64_t length) const {
        if (options_.fetch) options_.fetch(fullPathOf(a), length);
    }
    void hint(const Ahead& a, std::uint64_t length) const {
        if (options_.willRead) options_.willRead(fullPathOf(a), length);
    }

    // On a worker, for a file its disk's reader fetched: its opening block from memory, unless memory has
    // let it go since, and its digest when the block is the whole file.
    void readFirstBlockAlone(Ahead& a) const {
        thread_local std::string bytes;
        bool whole = readFirstBlock(a, bytes, platform::Wait::MemoryOnly);
        if (a.error == platform::kErrNotInMemory) whole = readFirstBlock(a, bytes, platform::Wait::ForDevice);
        if (!whole) return;
        a.digest = md5::digestOf(bytes);
        std::memcpy(&a.block, a.digest->data(), sizeof a.block);
    }

    // The digests of the classes, on the pool, but for the members on a rotating disk: its reader brings
    // them into memory one by one in inode order, and the pool digests each alone (the same digests: a
    // class only spares a content's second digest, never a file's reading).
    template <typename Show>
    void digestClasses(std::vector<Ahead>& files, std::vector<std::vector<std::uint32_t>> classes,
                       Progress& progress, const Show& show) {
        std::vector<ColdFile> cold;
        for (std::vector<std::uint32_t>& members : classes)
            std::erase_if(members, [&](std::uint32_t i) {
                if (files[i].onDisk) cold.push_back({i, files[i].id});
                return files[i].onDisk;
            });
        if (cold.empty()) {
            progress.setMaximum("pbD", static_cast<std::int64_t>(classes.size()));
            parallelHandout(
                classes.size(), options_.workers,
                [&](Handout& handout) { ClassDigests(*this, files, classes, handout).run(); },
                [&](std::size_t done) { show(done); }, stop_);
            return;
        }
        std::erase_if(classes, [](const std::vector<std::uint32_t>& members) { return members.empty(); });
        const DiskQueues queues = queuesByDisk(cold, rotations_);
        for (const std::uint32_t i : queues.pool)
            classes.push_back({i});
        progress.setMaximum("pbD",
                            static_cast<std::int64_t>(classes.size() + cold.size() - queues.pool.size()));
        // Whole big files would fill memory: their digest reads what follows their start from the disk.
        constexpr std::uint64_t kFetched = std::uint64_t{4} << 20;
        const DiskWork disk{[&](std::uint32_t i) { fetch(files[i], kFetched); },
                            [&](std::uint32_t i) { hint(files[i], kFetched); },
                            [&](std::uint32_t i) { digestAlone(files, i); }};
        readBesideDisks(
            queues.disks, classes.size(), options_.workers, disk,
            [&](Handout& handout) { ClassDigests(*this, files, classes, handout).run(); },
            [&](std::size_t done) { show(done); }, stop_);
    }

    // On a worker: the digest of one file, as a class of its own.
    void digestAlone(std::vector<Ahead>& files, std::uint32_t i) const {
        const std::vector<std::vector<std::uint32_t>> one = {{i}};
        Handout handout(1, stop_);
        ClassDigests(*this, files, one, handout).run();
    }

    // On a worker: the opening blocks of the files handed out. A file no longer than the block has its
    // digest at once, and its prefix for a block hash: such files are digested md5::Lanes::kCount at a time,
    // a lane whose file is done taking the next. Reads only the entries' own strings and writes only their
    // `Ahead`.
    void readFirstBlocks(std::vector<Ahead>& files, const std::vector<std::uint32_t>& unhashed,
                         Handout& handout, platform::Wait wait) const {
        md5::Lanes lanes;
        std::array<std::string, md5::Lanes::kCount> bytes;
        std::array<Ahead*, md5::Lanes::kCount> digesting{};
        for (;;) {
            bool busy = false;
            for (std::size_t j = 0; j < digesting.size(); ++j) {
                if (!lanes.hungry(j)) {
                    busy = true;
                    continue;
                }
                if (Ahead* done = std::exchange(digesting[j], nullptr)) {
                    const md5::Digest digest = lanes.finish(j);
                    std::memcpy(&done->block, digest.data(), sizeof done->block);
                    done->digest = digest;
                    handout.ended();
                }
                // Whole files already read are digested even after a stop: none is cut short.
                while (!digesting[j]) {
                    const auto next = handout.take();
                    if (!next) break;
                    Ahead& a = files[unhashed[*next]];
                    if (!readFirstBlock(a, bytes[j], wait)) {
                        handout.ended();
                        continue;
                    }
                    digesting[j] = &a;
                    lanes.start(j);
                    lanes.feed(j, reinterpret_cast<const unsigned char*>(bytes[j].data()), bytes[j].size());
                }
                busy = busy || digesting[j];
            }
            if (!busy) return;
            lanes.run();
        }
    }

    // The file's opening block into `bytes`; true when it is the whole file, which then waits for its
    // digest, else the block's hash is kept at once. A file not in memory, when only memory is read, keeps
    // its identity for its disk to be known.
    bool readFirstBlock(Ahead& a, std::string& bytes, platform::Wait wait) const {
        platform::FileVersion opened;
        platform::FileVersion ended;
        a.error = options_.firstBytes(fullPathOf(a), kBlock + 1, bytes, opened, ended, wait);
        if (a.error == platform::kErrNotInMemory) a.id = opened.id;
        if (a.error != platform::kOk) return false;
        a.id = opened.id;
        a.identified = true;
        if (!a.version) a.version = opened;  // not looked up: the cache was empty, or there is none
        if (options_.cache) a.after = ended;
        if (!sameVersion(a, ended)) return false;
        a.whole = bytes.size() <= kBlock;
        if (a.whole) return true;
        a.block = blockHash(reinterpret_cast<const unsigned char*>(bytes.data()), kBlock);
        return false;
    }

    // A file whose version moved while it was read (written, touched, replaced under its name) has no digest
    // nor comparison from that reading: its bytes may be of two versions, and a deletion decided on them
    // could take the only copy of a content. It counts as unreadable: nothing is paired with it.
    static bool sameVersion(Ahead& a, const std::optional<platform::FileVersion>& now) {
        if (a.version && now && *now == *a.version) return true;
        a.error = platform::kErrSourceChanged;
        a.digest.reset();
        return false;
    }

    // On a worker: the digests of the classes (files whose opening blocks are equal) it is handed, up to
    // md5::Lanes::kCount classes side by side, one in each lane; each content is digested once. In a class's
    // round the first file left is digested while the second is read beside it; the others are then read
    // beside the first, with no digest. A file whose bytes are the same to the end takes that digest; one
    // that differs waits for a later round, among the files left. A lane whose class is done takes the next.
    // A stop ends the work between two chunks: a digest cut short is dropped.
    class ClassDigests {
    public:
        ClassDigests(const DuplicateSearch& search, std::vector<Ahead>& files,
                     const std::vector<std::vector<std::uint32_t>>& classes, Handout& handout)
            : search_(search), files_(files), classes_(classes), handout_(handout), theirs_(kLaneChunk) {}

        void run() {
            for (;;) {
                bool busy = false;
                for (std::size_t lane = 0; lane < rounds_.size(); ++lane) {
                    while (lanes_.hungry(lane) && !stopped()) {
                        if (!rounds_[lane].busy && !takeClass(lane)) break;
                        advance(lane);
                    }
                    busy = busy || rounds_[lane].busy;
                }
                if (stopped() || !busy) return;
                lanes_.run();
            }
        }

    private:
        // Bytes a lane reads at a time: the chunks of all the lanes stay in the processor's caches.
        static constexpr std::size_t kLaneChunk = std::size_t{32} << 10;

        struct Round {
            std::vector<std::uint32_t> pending;          // the class's files left, the one digested first
            std::optional<platform::ReadStream> mine;    // the file digested
            std::optional<platform::ReadStream> theirs;  // the file read beside it
            std::vector<unsigned char> chunk = std::vector<unsigned char>(kLaneChunk);
            bool busy = false;
            bool same = false;    // the file beside has held the same bytes so far
            bool ending = false;  // the lane holds the digested file's last bytes
        };

        bool stopped() const { return search_.stop_.raised(); }

        bool takeClass(std::size_t lane) {
            const auto next = handout_.take();
            if (!next) return false;
            rounds_[lane].pending = classes_[*next];
            rounds_[lane].busy = true;
            // What the opening blocks' reading saw says nothing of the reading of the whole content.
            for (const std::uint32_t i : rounds_[lane].pending)
                files_[i].after.reset();
            startRound(lane);
            return true;
        }

        // Opens the files of the lane's next round, or ends its class when none is left.
        void startRound(std::size_t lane) {
            Round& r = rounds_[lane];
            while (!r.pending.empty()) {
                Ahead& digested = files_[r.pending.front()];
                r.mine.emplace();
                digested.error = r.mine->open(search_.fullPathOf(digested));
                if (digested.error != platform::kOk) {
                    // Unreadable: the others wait for a round of their own.
                    r.pending.erase(r.pending.begin());
                    continue;
                }
                r.same = false;
                if (r.pending.size() > 1) {
                    Ahead& other = files_[r.pending[1]];
                    r.theirs.emplace();
                    other.error = r.theirs->open(search_.fullPathOf(other));
                    r.same = other.error == platform::kOk;
                }
                r.ending = false;
                lanes_.start(lane);
                return;
            }
            r.mine.reset();
            r.theirs.reset();
            r.busy = false;
            handout_.ended();
        }

        // The lane has taken its bytes: the next chunk of the digested file (and of the one beside it), or
        // the end of the round.
        void advance(std::size_t lane) {
            Round& r = rounds_[lane];
            if (r.ending) {
                endRound(lane);
                return;
            }
            Ahead& digested = files_[r.pending.front()];
            const std::size_t n = r.mine->read(r.chunk.data(), kLaneChunk, digested.error);
            if (digested.error != platform::kOk) {
                r.pending.erase(r.pending.begin());
                startRound(lane);
                return;
            }
            if (r.same) {
                Ahead& other = files_[r.pending[1]];
                const std::size_t m = r.theirs->read(theirs_.data(), kLaneChunk, other.error);
                r.same = other.error == platform::kOk && m == n &&
                         std::equal(r.chunk.begin(), r.chunk.begin() + static_cast<std::ptrdiff_t>(n),
                                    theirs_.begin());
            }
            lanes_.feed(lane, r.chunk.data(), n);
            r.ending = n < kLaneChunk;
        }

        // The digest is whole: the file read beside it takes it when it ended there too, and each other file
        // of the round is read beside the digested one again.
        void endRound(std::size_t lane) {
            Round& r = rounds_[lane];
            Ahead& digested = files_[r.pending.front()];
            digested.digest = lanes_.finish(lane);
            const std::optional<platform::FileVersion> digestedNow = r.mine->version();
            if (!sameVersion(digested, digestedNow)) {
                // The others wait for a round of their own.
                r.pending.erase(r.pending.begin());
                r.mine.reset();
                r.theirs.reset();
                startRound(lane);
                return;
            }
            std::vector<std::uint32_t> left;
            const auto take = [&](std::uint32_t i, bool same) {
                Ahead& other = files_[i];
                if (other.error != platform::kOk) return;
                if (same) {
                    other.digest = digested.digest;
                } else {
                    left.push_back(i);
                }
            };
            const bool cached = search_.options_.cache != nullptr;
            if (cached) digested.after = digestedNow;
            if (r.pending.size() > 1) {
                Ahead& other = files_[r.pending[1]];
                if (r.same) r.same = r.theirs->read(theirs_.data(), 1, other.error) == 0;
                if (r.same) {
                    const std::optional<platform::FileVersion> otherNow = r.theirs->version();
                    if (cached) other.after = otherNow;
                    r.same = sameVersion(other, otherNow);
                }
                take(r.pending[1], r.same);
            }
            r.mine.reset();
            r.theirs.reset();
            const std::string path = search_.fullPathOf(digested);
            for (std::size_t i = 2; i < r.pending.size(); ++i) {
                Ahead& other = files_[r.pending[i]];
                platform::OsError error = platform::kOk;
                const std::string otherPath = search_.fullPathOf(other);
                std::optional<platform::FileVersion> otherNow;
                bool same = search_.sameBytes(path, otherPath, error, other.error, &otherNow);
                if (stopped()) return;  // a comparison cut short proves nothing
                if (same) {
                    if (cached) other.after = otherNow;
                    same = sameVersion(other, otherNow);
                }
                take(r.pending[i], same);
            }
            r.pending = std::move(left);
            startRound(lane);
        }

        const DuplicateSearch& search_;
        std::vector<Ahead>& files_;
        const std::vector<std::vector<std::uint32_t>>& classes_;
        Handout& handout_;
        md5::Lanes lanes_;
        std::array<Round, md5::Lanes::kCount> rounds_;
        std::vector<unsigned char> theirs_;  // the chunk of the file read beside, compared at once
    };

    // Reads `path` beside `other` until they differ or end; true when the two hold the same bytes, `after`
    // then the version of `other` as its reading ended. A failure to read `path` sets `error`, one to read
    // `other` sets `otherError`. A stop ends the reading between two chunks (the result then means nothing).
    bool sameBytes(const std::string& path, const std::string& other, platform::OsError& error,
                   platform::OsError& otherError, std::optional<platform::FileVersion>* after) const {
        constexpr std::size_t kChunk = std::size_t{64} << 10;
        thread_local std::vector<unsigned char> mine(kChunk), theirs(kChunk);
        platform::ReadStream stream, otherStream;
        if ((error = stream.open(path)) != platform::kOk) return false;
        if ((otherError = otherStream.open(other)) != platform::kOk) return false;
        for (;;) {
            if (stop_.raised()) return false;
            const std::size_t n = stream.read(mine.data(), kChunk, error);
            if (error != platform::kOk) return false;
            const std::size_t m = otherStream.read(theirs.data(), kChunk, otherError);
            if (otherError != platform::kOk || m != n ||
                !std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(n), theirs.begin()))
                return false;
            if (n < kChunk) break;
        }
        const std::size_t more = otherStream.read(theirs.data(), 1, otherError);  // `other` ends here too
        if (otherError != platform::kOk || more != 0) return false;
        if (after) *after = otherStream.version();
        return true;
    }

    // The files whose block equals that of a file they may be compared with (of the other side against
    // R2; any other one of the group within one tree) and that are not digested yet. A group that holds a
    // digest kept from before (a listing's, an earlier search's) cannot be settled by blocks: its files
    // all get their digests.
    std::vector<std::vector<std::uint32_t>> needingDigests(const std::vector<Ahead>& files) {
        const auto keyOf = [](const Ahead& a) {
            return combine(combine(a.group, a.whole), static_cast<std::size_t>(a.block));
        };
        // The files still to settle sorted by block, so that those of one block lie side by side: counted in
        // one sorted array rather than in a map of a node per file.
        std::vector<std::pair<std::size_t, std::uint32_t>> byBlock;  // key, position in `files`
        std::vector<bool> keptDigests(candidateCount_);              // by group
        for (std::uint32_t i = 0; i < files.size(); ++i) {
            const Ahead& a = files[i];
            if (a.f->hashed) keptDigests[a.group] = true;
            if (a.f->hashed || a.error != platform::kOk) continue;
            byBlock.emplace_back(keyOf(a), i);
        }
        std::ranges::sort(byBlock);
        distinctR1_.assign(sameDir_ ? 0 : r1Count_, false);
        distinctCandidates_.assign(candidateCount_, false);
        std::vector<std::vector<std::uint32_t>> classes;
        for (std::size_t run = 0, end = 0; run < byBlock.size(); run = end) {
            std::uint32_t r1 = 0;
            std::uint32_t candidates = 0;
            for (end = run; end < byBlock.size() && byBlock[end].first == byBlock[run].first; ++end)
                ++(files[byBlock[end].second].candidate ? candidates : r1);
            std::vector<std::uint32_t> members;
            for (std::size_t k = run; k < end; ++k) {
                const std::uint32_t i = byBlock[k].second;
                const Ahead& a = files[i];
                if (a.whole) continue;
                const std::uint32_t others = sameDir_ ? candidates - 1 : (a.candidate ? r1 : candidates);
                if (others > 0 || keptDigests[a.group])
                    members.push_back(i);
                else
                    (a.candidate ? distinctCandidates_ : distinctR1_)[a.ordinal] = true;
            }
            if (!members.empty()) classes.push_back(std::move(members));
        }
        // In the order the files come, as the reading ahead has always taken them.
        std::ranges::sort(classes, {}, [](const std::vector<std::uint32_t>& c) { return c.front(); });
        return classes;
    }

    // Back on the calling thread: the digests go into the entries, unreadable files are remembered.
    void keep(const Ahead& a) {
        // The identity an open gave spares the walk a look-up on the main thread.
        if (a.identified && mayShareFiles_) {
            if (a.candidate) {
                candidateIds_.set(a.ordinal, a.id, candidateCount_);
            } else {
                r1Ids_.set(a.ordinal, a.id, r1Count_);
            }
        }
        if (a.digest && a.version && a.error == platform::kOk) digestedAs(a);
        if (a.f->hashed) return;
        if (a.error != platform::kOk) {
            unreadable_.insert(a.f);
        } else if (a.digest) {
            a.f->hash.assign(md5::digestPrefix(*a.digest));
            a.f->hashed = true;
        }
    }

    // The file as its digest was read: a deletion decided on that digest acts only on that very file,
    // unchanged since (one put in its place, or written to, is not the duplicate that was found).
    void digestedAs(const Ahead& a) {
        auto& twins = a.candidate ? candidateTwins_ : r1Twins_;
        if (twins.empty()) twins.resize(a.candidate ? candidateCount_ : r1Count_);
        twins[a.ordinal] = act::Twin{a.version->id, a.version->changedNs};
    }

public:
    // The file of R1 at `ordinal`, or the candidate at `ordinal`, as its digest was read; nothing when it
    // was not read by this search.
    std::optional<act::Twin> twinOf(bool candidate, std::uint32_t ordinal) const {
        const auto& twins = candidate || sameDir_ ? candidateTwins_ : r1Twins_;
        return ordinal < twins.size() ? twins[ordinal] : std::nullopt;
    }

private:
    const SettingsReader settings_;
    const FileSearchOptions& options_;
    const bool sameDir_;
    const FicList& candidates_;
    const std::size_t r1Count_;
    const std::size_t candidateCount_;
    const bool mayShareFiles_;
    GroupIndex<EqualCriteria> index_;
    std::unordered_set<const fic*> unreadable_;
    std::vector<std::optional<act::Twin>> r1Twins_;
    std::vector<std::optional<act::Twin>> candidateTwins_;
    Identities r1Ids_;
    Identities candidateIds_;  // also R1's in the same-directory mode
    // Read ahead under these criteria: files known to differ from all they may be compared with.
    std::optional<EqualCriteria> aheadKey_;
    std::optional<GroupIndex<EqualDigests>> digestIndex_;
    std::array<std::string, 2> aheadRoots_;  // R1 and R2 as the reading started
    std::vector<bool> distinctR1_;
    std::vector<bool> distinctCandidates_;
    StopFlag stop_;  // raised by the reading ahead's own thread, read by its workers
    DeviceRotations rotations_{options_.rotation};  // asked on the reading ahead's own thread only
};

Decision duplicatePair(SettingsReader settings, const fic& f1, Partner& partner) {
    const fic& f2 = *partner.f2;
    const std::string rootDB = settings.text(Edit::TargetDB);
    const std::string rootDC = settings.text(Edit::TargetDC);
    Decision d;
    const std::size_t root1 = settings.text(Edit::Root1).size();
    const std::size_t root2 = settings.text(Edit::Root2).size();
    d.set(kDir1, partner.full1.substr(0, partner.full1.size() - f1.name.size()), root1);
    d.set(kDir2, partner.full2.substr(0, partner.full2.size() - f2.name.size()), root2);
    d.set(kFull1, std::move(partner.full1), root1, f1.size);
    d.set(kFull2, std::move(partner.full2), root2, f2.size);
    d.set(kExtra1, dirPath(rootDB, f1), rootDB.size());
    d.set(kExtra2, dirPath(rootDC, f1), rootDC.size());  // F1's relative directory, also for F2
    d.name1 = f1.name;
    d.name2 = f2.name;
    return d;
}

// ---- Passes E, F, G ----

Decision onlyInR1(SettingsReader settings, const fic& f1) {
    const std::string root1 = settings.text(Edit::Root1);
    const std::string root2 = settings.text(Edit::Root2);
    const std::string rootEB = settings.text(Edit::TargetEB);
    Decision d;
    d.set(kFull1, fullPath(root1, f1), root1.size(), f1.size);
    d.set(kMirror2, dirPath(root2, f1), root2.size());
    d.set(kExtra, dirPath(rootEB, f1), rootEB.size());
    d.name1 = f1.name;
    return d;
}

Decision onlyInR2(SettingsReader settings, const fic& f2) {
    const std::string root1 = settings.text(Edit::Root1);
    const std::string root2 = settings.text(Edit::Root2);
    const std::string rootFB = settings.text(Edit::TargetFB);
    Decision d;
    d.set(kFull2, fullPath(root2, f2), root2.size(), f2.size);
    d.set(kMirror1, dirPath(root1, f2), root1.size());
    d.set(kExtra, dirPath(rootFB, f2), rootFB.size());
    d.name2 = f2.name;
    return d;
}

// Which file of a same-path pair was written last, when they are not one unchanged file.
enum class Change { None, R1Newer, R2Newer };

// The modification time of a regular file, to the nanosecond; nothing when it cannot be looked at.
std::optional<std::int64_t> fineTime(const std::string& full, std::size_t rootLength) {
    const std::optional<platform::FileState> state = platform::fileState(platform::Place(full, rootLength));
    if (!state || !state->isRegular) return std::nullopt;
    return state->mtimeNs;
}

// Equal stamps are one unchanged file, unless both sides were scanned and their sizes differ: one was
// rewritten within the two seconds of the other's stamp, and only the full modification times can tell
// which. When those are equal too, or cannot be read, R1's counts as the newer, the way a mirror copies.
// Equal sizes stay unchanged, so that a tree kept on a file system of two-second times is never copied
// again for its times alone; a listing's entry keeps the old rule, since its size may have lost its high
// bits and its file may not be there to look at.
Change changeOf(const std::string& root1, const fic& f1, const std::string& root2, const fic& f2) {
    // Stamps compare as unsigned numbers, so a stamp with its top bit set (2044 on) is the later one.
    if (f1.stamp != f2.stamp) return f1.stamp > f2.stamp ? Change::R1Newer : Change::R2Newer;
    if (f1.size == f2.size || f1.origin != Origin::Scan || f2.origin != Origin::Scan) return Change::None;
    const std::optional<std::int64_t> time1 = fineTime(fullPath(root1, f1), root1.size());
    const std::optional<std::int64_t> time2 = fineTime(fullPath(root2, f2), root2.size());
    return time1 && time2 && *time2 > *time1 ? Change::R2Newer : Change::R1Newer;
}

Decision samePathPair(SettingsReader settings, const fic& f1, const fic& f2, Change change) {
    const std::string root1 = settings.text(Edit::Root1);
    const std::string root2 = settings.text(Edit::Root2);
    const std::string rootGB = settings.text(Edit::TargetGB);
    const std::string rootGC = settings.text(Edit::TargetGC);
    Decision d;
    d.set(kFull1, fullPath(root1, f1), root1.size(), f1.size);
    d.set(kFull2, fullPath(root2, f2), root2.size(), f2.size);  // the R2 entry's own spelling
    d.set(kExtra1, dirPath(rootGB, f1), rootGB.size());
    d.set(kExtra2, dirPath(rootGC, f1), rootGC.size());
    d.name1 = f1.name;
    d.name2 = f2.name;
    const Text newer = change == Change::R1Newer ? kFull1 : kFull2;
    const Text older = newer == kFull1 ? kFull2 : kFull1;
    d.set(kNewer, d.text[newer], d.root[newer], d.size[newer]);
    d.set(kOlder, d.text[older], d.root[older], d.size[older]);
    return d;
}

void planDuplicates(Inventory& r1, Inventory& r2, SettingsReader settings, PlanView& view, Progress& progress,
                    Pump& pump, ActionLists& lists, const FileSearchOptions& options, KeptCopies& kept) {
    Planner planner(kRulesD, settings, view, lists, &kept.admitting());
    if (!startPass(planner, progress, "pbD", r1.files)) return;
    DuplicateSearch search(r1, r2, settings, options);
    if (options.workers > 0 && settings.criteria().digest &&
        !search.readDigestsAhead(r1.files, progress, pump))
        return;  // stopped: the search ends after this pass
    std::uint32_t ordinal = 0;
    for (fic* f1 = r1.files; f1; f1 = f1->next, ++ordinal) {
        if (auto partner = search.partnerOf(*f1, ordinal)) {
            const std::array<std::pair<std::string, std::optional<act::Twin>>, 2> digested = {
                std::pair{partner->full1, search.twinOf(false, ordinal)},
                std::pair{partner->full2, search.twinOf(true, partner->ordinal2)}};
            act* before = lists.actList2.tail();
            planner.plan(duplicatePair(settings, *f1, *partner));
            for (act* a = before ? before->next : lists.actList2.head(); a; a = a->next)
                for (const auto& [path, twin] : digested)
                    if (a->kind == ACT_DEL && a->src == path) a->twin = twin;
        }
        endOfEntry(progress, pump, "pbD");
    }
}

using Joined = std::unordered_map<std::string, std::string>;

// A file without a counterpart that the other side's filter left out is not missing there: that side
// never looked at it. Each pass counts those into `setAside`.
std::int64_t planOnlyInR1(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                          Progress& progress, Pump& pump, ActionLists& lists, KeptCopies* kept,
                          const Joined* joined = nullptr) {
    Planner planner(kRulesE, settings, view, lists, kept ? &kept->guarding() : nullptr);
    if (!startPass(planner, progress, "pbE", r1.files)) return 0;
    const GroupIndex inR2(r2.files, SamePathAndName{joined});
    const LeftOutIndex unseen(r2.leftOut);
    std::int64_t setAside = 0;
    for (const fic* f1 = r1.files; f1; f1 = f1->next) {
        if (inR2.first(*f1) == kEnd) {
            if (unseen.covers(*f1))
                ++setAside;
            else
                planner.plan(onlyInR1(settings, *f1));
        }
        endOfEntry(progress, pump, "pbE");
    }
    return setAside;
}

std::int64_t planOnlyInR2(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                          Progress& progress, Pump& pump, ActionLists& lists, KeptCopies* kept,
                          const Joined* joined = nullptr) {
    Planner planner(kRulesF, settings, view, lists, kept ? &kept->guarding() : nullptr);
    if (!startPass(planner, progress, "pbF", r2.files)) return 0;
    const GroupIndex inR1(r1.files, SamePathAndName{joined});
    const LeftOutIndex unseen(r1.leftOut);
    std::int64_t setAside = 0;
    for (const fic* f2 = r2.files; f2; f2 = f2->next) {
        if (inR1.first(*f2) == kEnd) {
            if (unseen.covers(*f2))
                ++setAside;
            else
                planner.plan(onlyInR2(settings, *f2));
        }
        endOfEntry(progress, pump, "pbF");
    }
    return setAside;
}

void planSamePath(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists, KeptCopies* kept,
                  const Joined* joined = nullptr) {
    Planner planner(kRulesG, settings, view, lists, kept ? &kept->guarding() : nullptr);
    if (!startPass(planner, progress, "pbG", r1.files)) return;
    const GroupIndex inR2(r2.files, SamePathAndName{joined});
    const std::string root1 = settings.text(Edit::Root1);
    const std::string root2 = settings.text(Edit::Root2);
    for (const fic* f1 = r1.files; f1; f1 = f1->next) {
        // Every R2 entry of F1's path and name, in list order, but those that are F1 unchanged.
        for (std::uint32_t i = inR2.first(*f1); i != kEnd; i = inR2.next(i)) {
            const fic& f2 = inR2.entry(i);
            if (const Change change = changeOf(root1, *f1, root2, f2); change != Change::None)
                planner.plan(samePathPair(settings, *f1, f2, change));
        }
        endOfEntry(progress, pump, "pbG");
    }
}

}  // namespace

void findDuplicates(Inventory& r1, Inventory& r2, SettingsReader settings, PlanView& view, Progress& progress,
                    Pump& pump, ActionLists& lists, const FileSearchOptions& options) {
    KeptCopies kept(options);
    planDuplicates(r1, r2, settings, view, progress, pump, lists, options, kept);
}

void findOnlyInR1(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists) {
    planOnlyInR1(r1, r2, settings, view, progress, pump, lists, nullptr);
}

void findOnlyInR2(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists) {
    planOnlyInR2(r1, r2, settings, view, progress, pump, lists, nullptr);
}

void findSamePath(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists) {
    planSamePath(r1, r2, settings, view, progress, pump, lists, nullptr);
}

void runFileSearch(Inventory& r1, Inventory& r2, SettingsReader settings, PlanView& view, Progress& progress,
                   Pump& pump, ActionLists& lists, const FileSearchOptions& options) {
    lists.copyTotalKB = 0;
    lists.actList2.clear();
    for (const char* bar : {"pbD", "pbE", "pbF", "pbG"})
        progress.setPosition(bar, 0);
    // A stop asked during a pass ends the search after it; the caller keeps the partial plan from running.
    // What the duplicates keep, the later passes leave in place.
    KeptCopies kept(options);
    planDuplicates(r1, r2, settings, view, progress, pump, lists, options, kept);
    progress.fill("pbD");
    if (pump.stopRequested()) return;
    std::int64_t setAside =
        planOnlyInR1(r1, r2, settings, view, progress, pump, lists, &kept, options.joinedNames);
    progress.fill("pbE");
    if (pump.stopRequested()) return;
    setAside += planOnlyInR2(r1, r2, settings, view, progress, pump, lists, &kept, options.joinedNames);
    progress.fill("pbF");
    if (pump.stopRequested()) return;
    planSamePath(r1, r2, settings, view, progress, pump, lists, &kept, options.joinedNames);
    progress.fill("pbG");
    // Said once for the whole search, not once per file.
    if (setAside > 0)
        view.showPlannedAction(setAsideLine(setAside), clOlive, "", clBlack, "", clBlack, "", clBlack,
                               DISP_FILE);
}

}  // namespace fopa
