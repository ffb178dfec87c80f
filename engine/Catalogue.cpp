/*
 * Holds one table of controls and answers lookups in it by name or by typed field. The table is
 * built on first use, the three per-field indexes are built from it on theirs, and the interlocks
 * take their names from the box index. CatalogueControls copies the initial values into one map
 * per sort of value, then checks a control's kind against the table before reading or writing its
 * map. The pointers, spans and name references handed out lead into static storage that is not
 * changed once built, so callers may keep them.
 */
#include "engine/Catalogue.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/Paths.h"
#include "engine/RuleGroups.h"

namespace fopa::catalogue {
namespace {

using std::string_view_literals::operator""sv;

// The state is kept as text because a Control has a single `initial` for all kinds;
// initiallyChecked() turns "1" back into true. Without `stored`, the default is Saved::Never.
constexpr Control check(Box field, std::string_view name, bool initial, Stored stored = {}) {
    return {name, Kind::Check, initial ? "1"sv : "0"sv, {}, std::uint8_t(field), stored};
}
// Gives Kind::Text; the one Kind::List entry is therefore written out in braces in the table.
constexpr Control edit(Edit field, std::string_view name, std::string_view initial, Stored stored = {}) {
    return {name, Kind::Text, initial, {}, std::uint8_t(field), stored};
}
// Kept in a profile under its own name.
constexpr Stored byName(std::string_view name, Saved saved, bool checkedWhenMissing = false) {
    // The control's name doubles as its profile key, so renaming such a control makes the key in
    // profiles already saved read as missing.
    return {name, saved, checkedWhenMissing};
}
constexpr Stored directory(std::string_view key) {
    return {key, Saved::WithDirectories};
}
constexpr Stored bound(std::string_view key) {
    return {key, Saved::WithInterfaceWhenGiven};
}

// The rule groups take their items from the choice model's table, and are kept under their code ("AA");
// the groups of the two-way synchronisation (HA on) with its box.
constexpr std::size_t kSyncGroupsFrom = std::size_t(RuleGroup::HA);
// The position i picks the name, the items and the code and becomes the field, so kNames,
// rules::kGroups and the RuleGroup values must keep the same order. For example i = 17 takes
// "rgHA" and field 17; from HA on the groups are kept WithSync, those before it Always.
std::array<Control, rules::kGroupCount> ruleGroups() {
    // Too many names would not compile, but too few would leave empty names at the end without any
    // error.
    static constexpr std::array<std::string_view, rules::kGroupCount> kNames = {
        "rgAA", "rgAB", "rgAC", "rgBA", "rgBB", "rgCA", "rgCB", "rgDA", "rgDB", "rgDC",
        "rgEA", "rgEB", "rgFA", "rgFB", "rgGA", "rgGB", "rgGC", "rgHA", "rgHB", "rgHC"};
    std::array<Control, rules::kGroupCount> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = {kNames[i],
                     Kind::Choice,
                     "0",
                     rules::kGroups[i].items,
                     std::uint8_t(i),
                     {rules::kGroups[i].code, i < kSyncGroupsFrom ? Saved::Always : Saved::WithSync}};
    return groups;
}

// The vector must not grow or be reordered after it is returned: FieldIndex keeps pointers to its
// elements, and the order is the one a profile save follows.
const std::vector<Control>& all() {
    static const std::vector<Control> kAll = [] {
        // A new Box or Edit value needs a row here or in the unkept list below; without one,
        // building the index of its kind throws.
        std::vector<Control> list = {
            // What the profile holds besides the choices every profile keeps.
            check(Box::ExportDirectories, "cbExportRep", false, {"isSaveDir", Saved::Always}),
            check(Box::ExportInterface, "cbExportALL", false, {"isSaveALL", Saved::Always}),
            // The working directories, then the target directories of pages [2] and [3].
            edit(Edit::Root1, "edDossier1", "~/rep1", directory("dirR1")),
            edit(Edit::Root2, "edDossier2", "~/rep2", directory("dirR2")),
            edit(Edit::TargetAB, "edDossierAB", "~/repAB", directory("dirAB")),
            edit(Edit::TargetAC, "edDossierAC", "~/repAC", directory("dirAC")),
            edit(Edit::TargetBB, "edDossierBB", "~/repB", directory("dirBB")),
            edit(Edit::TargetCB, "edDossierCB", "~/repC", directory("dirCB")),
            edit(Edit::TargetDB, "edDossierDB", "~/repDB", directory("dirDB")),
            edit(Edit::TargetDC, "edDossierDC", "~/repDC", directory("dirDC")),
            edit(Edit::TargetEB, "edDossierEB", "~/repE", directory("dirEB")),
            edit(Edit::TargetFB, "edDossierFB", "~/repF", directory("dirFB")),
            edit(Edit::TargetGB, "edDossierGB", "~/repGb", directory("dirGB")),
            edit(Edit::TargetGC, "edDossierGC", "~/repGc", directory("dirGC")),
            // The interface: filters and boxes of page [1], the planned-action views of page [4], the
            // failure prompt of page [6], the trash.
            edit(Edit::Filter1, "EditFiltre1", "*.*", byName("EditFiltre1", Saved::WithInterface)),
            edit(Edit::Filter2, "EditFiltre2", "*.*", byName("EditFiltre2", Saved::WithInterface)),
            // The bounds of each side, under keys of their own: a profile without one has no bound.
            edit(Edit::MinSize1, "edTailleMin1", "", bound("TailleMin1")),
            edit(Edit::MaxSize1, "edTailleMax1", "", bound("TailleMax1")),
            edit(Edit::After1, "edApres1", "", bound("ModifApres1")),
            edit(Edit::Before1, "edAvant1", "", bound("ModifAvant1")),
            edit(Edit::MinSize2, "edTailleMin2", "", bound("TailleMin2")),
            edit(Edit::MaxSize2, "edTailleMax2", "", bound("TailleMax2")),
            edit(Edit::After2, "edApres2", "", bound("ModifApres2")),
            edit(Edit::Before2, "edAvant2", "", bound("ModifAvant2")),
            check(Box::SubDirectories1, "CBSousDossier1", true,
                  byName("CBSousDossier1", Saved::WithInterface, true)),
            check(Box::SubDirectories2, "CBSousDossier2", true,
                  byName("CBSousDossier2", Saved::WithInterface, true)),
            check(Box::Listing1, "cbListingR1", false, byName("cbListingR1", Saved::WithInterface)),
            check(Box::Listing2, "cbListingR2", false, byName("cbListingR2", Saved::WithInterface)),
            check(Box::ScrollDirLines, "cbRepScroll", true,
                  byName("cbRepScroll", Saved::WithInterface, true)),
            check(Box::HideIdleDirLines, "cbNRFRep", true, byName("cbNRFRep", Saved::WithInterface, true)),
            check(Box::ScrollFileLines, "cbFicScroll", true,
                  byName("cbFicScroll", Saved::WithInterface, true)),
            check(Box::HideIdleFileLines, "cbNRFFic", true, byName("cbNRFFic", Saved::WithInterface, true)),
            check(Box::StopOnFailure, "cbStopRun", true, byName("cbStopRun", Saved::WithInterface, true)),
            // Our own interface key: a store written before it knew of the trash keeps it on.
            check(Box::Trash, "cbTrash", true, byName("cbTrash", Saved::WithInterface, true)),
            // Our own interface key as well: a store written before the digest cache keeps it on.
            check(Box::DigestCache, "cbMD5Cache", true, byName("cbMD5Cache", Saved::WithInterface, true)),
            // The duplicate criteria of page [3]; a profile without them has none checked.
            check(Box::SameName, "cbDblNom", true, byName("cbDblNom", Saved::Always)),
            check(Box::OtherName, "cbDblNomDiff", false, byName("cbDblNomDiff", Saved::Always)),
            check(Box::SamePath, "cbDblRep", true, byName("cbDblRep", Saved::Always)),
            check(Box::OtherPath, "cbDblRepDiff", false, byName("cbDblRepDiff", Saved::Always)),
            check(Box::SameSize, "cbDblTaille", true, byName("cbDblTaille", Saved::Always)),
            check(Box::SameDate, "cbDblDate", true, byName("cbDblDate", Saved::Always)),
            check(Box::SameDirectory, "cbR1R2id", false, byName("cbR1R2id", Saved::Always)),
            check(Box::Digest, "cbDblMD5", false, byName("cbDblMD5", Saved::Always)),
            // Our own keys: a profile without them does not remember, and allows half the entries.
            check(Box::RememberSync, "cbSynchro", false, byName("cbSynchro", Saved::WithSync)),
            edit(Edit::DeletionLimit, "edLimiteSuppr", "50", byName("edLimiteSuppr", Saved::WithSync)),
        };
        // The groups go in after the fixed rows, which places HA to HC behind the synchronisation
        // box and its limit.
        for (const Control& group : ruleGroups())
            list.push_back(group);
        // Not kept in a profile: the profile box of page [1], the scripts and logs of pages [5] and [6].
        const std::initializer_list<Control> unkept = {
            edit(Edit::ProfileName, "edProfil", ""),

            {"cbProfil", Kind::List, "", {}, std::uint8_t(Edit::ProfileSelected), {}},
            edit(Edit::Script1, "edBAT1", "@/actions1.sh"),
            edit(Edit::Script2, "edBAT2", "@/actions2.sh"),
            edit(Edit::Script3, "edBAT3", "@/actions3.sh"),
            edit(Edit::LogOk, "edLogOk", "@/ok.log"),
            edit(Edit::LogBad, "edLogBAD", "@/bad.log"),
        };
        // These entries leave `stored` at its default, Saved::Never, so appending them here keeps
        // the controls that a profile holds together at the front.
        list.insert(list.end(), unkept);
        return list;
    }();
    return kAll;
}

// The field a control holds, with its kinds merged as the Controls port reads them: a box, a text, a group.
enum class FieldKind { Box, Edit, Group };
// List must count as Edit because "cbProfil" carries an Edit value, ProfileSelected; taken as a
// kind of its own, it would leave that slot of the edit index empty and the index could not be
// built.
FieldKind fieldKindOf(Kind kind) {
    switch (kind) {
        case Kind::Check:
            return FieldKind::Box;
        case Kind::Text:
        case Kind::List:
            return FieldKind::Edit;
        case Kind::Choice:
            break;
    }
    return FieldKind::Group;
}

// The controls of one kind of field, by field. Built once; a field that no control holds, or that two
// hold, is a fault of the table above and fails at the first use.
template <std::size_t Count>
struct FieldIndex {
    // Null marks a slot not yet filled; both checks in the constructor depend on this zero start.
    std::array<const Control*, Count> controls{};
    // Owned strings, since the Controls methods take const std::string&: nameOf() can return a
    // reference instead of building a string at each call.
    std::array<std::string, Count> names;

    // If this throws, the static that was being built stays uninitialised, so the next use tries
    // again and throws again.
    explicit FieldIndex(FieldKind kind) {
        for (const Control& control : all()) {
            // Field numbers are distinct only within one kind. Without this filter, box 0 and
            // group 0 would be taken for two holders of one slot.
            if (fieldKindOf(control.kind) != kind) continue;
            // at() throws std::out_of_range for a field beyond Count, which also keeps the
            // unchecked names[] access below within bounds.
            const Control*& slot = controls.at(control.field);
            if (slot) throw std::logic_error("two controls of the catalogue hold one field");
            slot = &control;
            names[control.field] = std::string(control.name);
        }
        // Looks for gaps after the whole table has been read; of() dereferences its slot without a
        // test because of this loop.
        for (const Control* control : controls)
            if (!control) throw std::logic_error("a field that no control of the catalogue holds");
    }
};

// Each index is checked apart from the others: a fault among the boxes shows when a box is first
// looked up, or when interlocks() runs, not when an edit is.
const FieldIndex<kBoxCount>& boxes() {
    static const FieldIndex<kBoxCount> kIndex(FieldKind::Box);
    return kIndex;
}
const FieldIndex<kEditCount>& edits() {
    static const FieldIndex<kEditCount> kIndex(FieldKind::Edit);
    return kIndex;
}
const FieldIndex<rules::kGroupCount>& groups() {
    static const FieldIndex<rules::kGroupCount> kIndex(FieldKind::Group);
    return kIndex;
}

// An Interlock by field instead of by name, so that the rules can be a compile-time table;
// interlocks() puts the names in at run time.
struct TypedInterlock {
    Box box;
    bool when;
    Box other;
    bool then;
};
// Checking one box of a name or path pair clears its opposite, but unchecking it leaves the
// opposite alone, so both may be off. Digest and size work in both directions: checking the digest
// checks the size, and clearing the size clears the digest.
constexpr std::array<TypedInterlock, 6> kInterlocks = {{
    {Box::SameName, true, Box::OtherName, false},
    {Box::OtherName, true, Box::SameName, false},
    {Box::SamePath, true, Box::OtherPath, false},
    {Box::OtherPath, true, Box::SamePath, false},
    {Box::SameSize, false, Box::Digest, false},
    {Box::Digest, true, Box::SameSize, true},
}};

}  // namespace

std::span<const Control> controls() {
    return all();
}

// Lets a caller test a name without the exception that named() throws.
bool contains(std::string_view name) {
    for (const Control& control : all())
        if (control.name == name) return true;
    return false;
}

// Scans in table order and returns the first match, so control names have to be distinct.
const Control& named(std::string_view name) {
    for (const Control& control : all())
        if (control.name == name) return control;
    throw std::logic_error("no control named \"" + std::string(name) + "\" in the catalogue");
}

// Both prefixes are two characters long, hence substr(2): "~/rep1" becomes inHomeDir("rep1"),
// "@/ok.log" becomes inDataDir("ok.log"), and "*.*" comes back as it is.
std::string initialText(const Control& control) {
    if (control.initial.starts_with("~/")) return inHomeDir(control.initial.substr(2));
    if (control.initial.starts_with("@/")) return inDataDir(control.initial.substr(2));
    return std::string(control.initial);
}

bool initiallyChecked(const Control& control) {
    return control.initial == "1";
}

// Meant for a Choice: "0" gives 0 and an empty text gives -1, no selection, while std::stoi throws
// on a text such as "*.*".
int initialIndex(const Control& control) {
    return control.initial.empty() ? -1 : std::stoi(std::string(control.initial));
}

// The index guarantees a non-null pointer for each field below the count; the cast value itself is
// not range-checked.
const Control& of(Box box) {
    return *boxes().controls[std::size_t(box)];
}
const Control& of(Edit edit) {
    return *edits().controls[std::size_t(edit)];
}
const Control& of(RuleGroup group) {
    return *groups().controls[std::size_t(group)];
}
const std::string& nameOf(Box box) {
    return boxes().names[std::size_t(box)];
}
const std::string& nameOf(Edit edit) {
    return edits().names[std::size_t(edit)];
}
const std::string& nameOf(RuleGroup group) {
    return groups().names[std::size_t(group)];
}

// The first rule becomes {"cbDblNom", true, "cbDblNomDiff", false}. The views point at the strings
// of the static box index, which is why nameOf() must return references and not temporaries.
std::span<const Interlock> interlocks() {
    static const std::array<Interlock, kInterlocks.size()> kNamed = [] {
        std::array<Interlock, kInterlocks.size()> named{};
        for (std::size_t i = 0; i < named.size(); ++i) {
            const TypedInterlock& rule = kInterlocks[i];
            named[i] = {nameOf(rule.box), rule.when, nameOf(rule.other), rule.then};
        }
        return named;
    }();
    return kNamed;
}

}  // namespace fopa::catalogue

namespace fopa {

namespace {

// The control of that name, checked to be of the kind the caller reads or sets.
const catalogue::Control& ofKind(std::string_view name, catalogue::Kind kind) {
    const catalogue::Control& control = catalogue::named(name);
    // Text and List are one kind here, so that text() and setText(), which ask for Text, also
    // accept the profile list.
    const bool textual = kind == catalogue::Kind::Text || kind == catalogue::Kind::List;
    const bool matches = textual
                             ? control.kind == catalogue::Kind::Text || control.kind == catalogue::Kind::List
                             : control.kind == kind;
    if (!matches) throw std::logic_error("the control \"" + std::string(name) + "\" is of another kind");
    return control;
}

// Uses find() and not operator[], so a missing name throws instead of adding an entry. The maps'
// std::less<> allows the lookup by string_view, and a const map yields a const reference.
template <typename Map>
auto& valueIn(Map& values, std::string_view name) {
    const auto found = values.find(name);
    if (found == values.end()) throw std::logic_error("no value for \"" + std::string(name) + "\"");
    return found->second;
}

}  // namespace

// Puts each control in the map of its kind, which is what lets valueIn() succeed once ofKind() has
// passed. Interlocks are not run here, so the table's initial states must already agree with them,
// as they do: same name on and different name off, size on and digest off.
CatalogueControls::CatalogueControls() {
    using catalogue::Kind;
    for (const catalogue::Control& control : catalogue::controls()) {
        const std::string name(control.name);
        switch (control.kind) {
            case Kind::Check:
                boxes_[name] = catalogue::initiallyChecked(control);
                break;
            case Kind::Text:
            case Kind::List:
                texts_[name] = catalogue::initialText(control);
                break;
            case Kind::Choice:
                indexes_[name] = catalogue::initialIndex(control);
                break;
        }
    }
}

// The call to ofKind() is made for its check alone; a result of -1 means that no item is selected.
int CatalogueControls::itemIndex(const std::string& group) const {
    ofKind(group, catalogue::Kind::Choice);
    return valueIn(indexes_, group);
}

std::string CatalogueControls::text(const std::string& edit) const {
    ofKind(edit, catalogue::Kind::Text);
    return valueIn(texts_, edit);
}

bool CatalogueControls::checked(const std::string& box) const {
    ofKind(box, catalogue::Kind::Check);
    return valueIn(boxes_, box);
}

int CatalogueControls::itemCount(const std::string& group) const {
    return int(ofKind(group, catalogue::Kind::Choice).items.size());
}

// An index outside the items selects nothing, as a radio group does.
void CatalogueControls::setItemIndex(const std::string& group, int index) {
    // itemCount() also rejects a name that is no rule group. With three items, index 2 is kept and
    // index 3 is stored as -1.
    const int count = itemCount(group);
    valueIn(indexes_, group) = index >= 0 && index < count ? index : -1;
}

// The text is stored as given: a leading "~/" or "@/" is expanded in initial values, not here.
void CatalogueControls::setText(const std::string& edit, const std::string& text) {
    ofKind(edit, catalogue::Kind::Text);
    valueIn(texts_, edit) = text;
}

// Calls itself for the boxes its rules name. Checking "cbDblMD5" while "cbDblTaille" is off stores
// the digest, then checks the size, for which no further rule applies; clearing the size later
// clears the digest in the same way.
void CatalogueControls::setChecked(const std::string& box, bool checked) {
    ofKind(box, catalogue::Kind::Check);
    bool& value = valueIn(boxes_, box);
    // A box already in the wanted state runs no rules, which also ends a chain of rules that leads
    // back to it.
    if (value == checked) return;
    // Stored before the rules run, so that a nested call sees the new state.
    value = checked;
    for (const catalogue::Interlock& rule : catalogue::interlocks())
        if (rule.box == box && rule.when == checked) setChecked(std::string(rule.other), rule.then);
}

}  // namespace fopa
