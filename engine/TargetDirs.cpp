#include "engine/TargetDirs.h"

#include <array>
#include <utility>

#include "platform/Platform.h"

namespace fopa {

namespace {

struct TargetGroup {
    const char* group;  // its radio group
    const char* edit;   // its target directory field
    const char* field;  // how the user knows the field
    SearchKind search;  // the search whose passes apply the group
};

constexpr std::array<TargetGroup, 10> kTargetGroups = {{
    {"rgAB", "edDossierAB", "Répertoire AB", SearchKind::Directories},
    {"rgAC", "edDossierAC", "Répertoire AC", SearchKind::Directories},
    {"rgBB", "edDossierBB", "Répertoire BB", SearchKind::Directories},
    {"rgCB", "edDossierCB", "Répertoire CB", SearchKind::Directories},
    {"rgDB", "edDossierDB", "Répertoire DB", SearchKind::Files},
    {"rgDC", "edDossierDC", "Répertoire DC", SearchKind::Files},
    {"rgEB", "edDossierEB", "Répertoire EB", SearchKind::Files},
    {"rgFB", "edDossierFB", "Répertoire FB", SearchKind::Files},
    {"rgGB", "edDossierGB", "Répertoire GB", SearchKind::Files},
    {"rgGC", "edDossierGC", "Répertoire GC", SearchKind::Files},
}};

bool runsIn(SearchKind group, SearchKind search) {
    return search == SearchKind::Both || search == group;
}

bool isAbsolute(const std::string& text) {
    return platform::isAbsolutePath(text);
}

}  // namespace

std::optional<RelativeTarget> firstRelativeTarget(const Choices& choices, SearchKind kind) {
    for (const TargetGroup& target : kTargetGroups) {
        if (!runsIn(target.search, kind) || choices.itemIndex(target.group) <= 0) continue;
        std::string text = choices.text(target.edit);
        if (!isAbsolute(text)) return RelativeTarget{target.field, std::move(text)};
    }
    return std::nullopt;
}

std::string relativeTargetMessage(const RelativeTarget& target) {
    return target.field + " : chemin absolu attendu -> Recherche annulée \"" + target.text + "\"";
}

}  // namespace fopa
