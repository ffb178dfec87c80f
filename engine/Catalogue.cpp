#include "engine/Catalogue.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/Paths.h"
#include "engine/RuleGroups.h"

namespace fopa::catalogue {
namespace {

using std::string_view_literals::operator""sv;

constexpr Control check(std::string_view name, bool initial) {
    return {name, Kind::Check, initial ? "1"sv : "0"sv, {}};
}
constexpr Control edit(std::string_view name, std::string_view initial) {
    return {name, Kind::Text, initial, {}};
}

// The rule groups take their items from the choice model's table.
std::array<Control, rules::kGroupCount> ruleGroups() {
    static constexpr std::array<std::string_view, rules::kGroupCount> kNames = {
        "rgAA", "rgAB", "rgAC", "rgBA", "rgBB", "rgCA", "rgCB", "rgDA", "rgDB",
        "rgDC", "rgEA", "rgEB", "rgFA", "rgFB", "rgGA", "rgGB", "rgGC"};
    std::array<Control, rules::kGroupCount> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = {kNames[i], Kind::Choice, "0", rules::kGroups[i].items};
    return groups;
}

const std::vector<Control>& all() {
    static const std::vector<Control> kAll = [] {
        std::vector<Control> list = {
            // Page [1]: the working directories, the profile box.
            edit("edDossier1", "~/rep1"),
            edit("edDossier2", "~/rep2"),
            edit("EditFiltre1", "*.*"),
            edit("EditFiltre2", "*.*"),
            check("CBSousDossier1", true),
            check("CBSousDossier2", true),
            check("cbListingR1", false),
            check("cbListingR2", false),
            edit("edProfil", ""),
            {"cbProfil", Kind::List, "", {}},
            check("cbExportRep", false),
            check("cbExportALL", false),
            // Pages [2] and [3]: the target directories and the duplicate criteria.
            edit("edDossierAB", "~/repAB"),
            edit("edDossierAC", "~/repAC"),
            edit("edDossierBB", "~/repB"),
            edit("edDossierCB", "~/repC"),
            edit("edDossierDB", "~/repDB"),
            edit("edDossierDC", "~/repDC"),
            edit("edDossierEB", "~/repE"),
            edit("edDossierFB", "~/repF"),
            edit("edDossierGB", "~/repGb"),
            edit("edDossierGC", "~/repGc"),
            check("cbDblNom", true),
            check("cbDblNomDiff", false),
            check("cbDblRep", true),
            check("cbDblRepDiff", false),
            check("cbDblTaille", true),
            check("cbDblDate", true),
            check("cbR1R2id", false),
            check("cbDblMD5", false),
            // Page [4]: the planned-action views.
            check("cbRepScroll", true),
            check("cbNRFRep", true),
            check("cbFicScroll", true),
            check("cbNRFFic", true),
            // Pages [5] and [6]: scripts, logs, the failure prompt.
            edit("edBAT1", "@/actions1.sh"),
            edit("edBAT2", "@/actions2.sh"),
            edit("edBAT3", "@/actions3.sh"),
            edit("edLogOk", "@/ok.log"),
            edit("edLogBAD", "@/bad.log"),
            check("cbStopRun", true),
            // Deleted and replaced files go to the trash of their volume.
            check("cbTrash", true),
        };
        for (const Control& group : ruleGroups())
            list.push_back(group);
        return list;
    }();
    return kAll;
}

constexpr std::array<Interlock, 6> kInterlocks = {{
    {"cbDblNom", true, "cbDblNomDiff", false},
    {"cbDblNomDiff", true, "cbDblNom", false},
    {"cbDblRep", true, "cbDblRepDiff", false},
    {"cbDblRepDiff", true, "cbDblRep", false},
    {"cbDblTaille", false, "cbDblMD5", false},
    {"cbDblMD5", true, "cbDblTaille", true},
}};

}  // namespace

std::span<const Control> controls() {
    return all();
}

bool contains(std::string_view name) {
    for (const Control& control : all())
        if (control.name == name) return true;
    return false;
}

const Control& named(std::string_view name) {
    for (const Control& control : all())
        if (control.name == name) return control;
    throw std::logic_error("no control named \"" + std::string(name) + "\" in the catalogue");
}

std::string initialText(const Control& control) {
    if (control.initial.starts_with("~/")) return inHomeDir(control.initial.substr(2));
    if (control.initial.starts_with("@/")) return inDataDir(control.initial.substr(2));
    return std::string(control.initial);
}

bool initiallyChecked(const Control& control) {
    return control.initial == "1";
}

int initialIndex(const Control& control) {
    return control.initial.empty() ? -1 : std::stoi(std::string(control.initial));
}

std::span<const Interlock> interlocks() {
    return kInterlocks;
}

}  // namespace fopa::catalogue

namespace fopa {

namespace {

// The control of that name, checked to be of the kind the caller reads or sets.
const catalogue::Control& ofKind(std::string_view name, catalogue::Kind kind) {
    const catalogue::Control& control = catalogue::named(name);
    const bool textual = kind == catalogue::Kind::Text || kind == catalogue::Kind::List;
    const bool matches = textual
                             ? control.kind == catalogue::Kind::Text || control.kind == catalogue::Kind::List
                             : control.kind == kind;
    if (!matches) throw std::logic_error("the control \"" + std::string(name) + "\" is of another kind");
    return control;
}

template <typename Map>
auto& valueIn(Map& values, std::string_view name) {
    const auto found = values.find(name);
    if (found == values.end()) throw std::logic_error("no value for \"" + std::string(name) + "\"");
    return found->second;
}

}  // namespace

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
    const int count = itemCount(group);
    valueIn(indexes_, group) = index >= 0 && index < count ? index : -1;
}

void CatalogueControls::setText(const std::string& edit, const std::string& text) {
    ofKind(edit, catalogue::Kind::Text);
    valueIn(texts_, edit) = text;
}

void CatalogueControls::setChecked(const std::string& box, bool checked) {
    ofKind(box, catalogue::Kind::Check);
    bool& value = valueIn(boxes_, box);
    if (value == checked) return;
    value = checked;
    for (const catalogue::Interlock& rule : catalogue::interlocks())
        if (rule.box == box && rule.when == checked) setChecked(std::string(rule.other), rule.then);
}

}  // namespace fopa
