/*
 * Stops a search from planning into a directory given as a relative or empty path.
 * firstRelativeTarget looks for such a field among the groups the search applies, and
 * relativeTargetMessage words the refusal from what it found.
 */
#include "engine/TargetDirs.h"

#include "platform/Platform.h"

namespace fopa {

namespace {

// The directory passes apply the groups A to C, the file passes the others.
SearchKind searchOf(RuleGroup group) {
    // Relies on RuleGroup declaring the directory groups before DA.
    return group < RuleGroup::DA ? SearchKind::Directories : SearchKind::Files;
}

bool runsIn(SearchKind group, SearchKind search) {
    return search == SearchKind::Both || search == group;
}

bool isAbsolute(const std::string& text) {
    return platform::isAbsolutePath(text);
}

}  // namespace

std::optional<RelativeTarget> firstRelativeTarget(const RuleChoices& rules, const TargetDirectories& targets,
                                                  SearchKind kind) {
    for (std::size_t i = 0; i < kTargetGroups.size(); ++i) {
        const RuleGroup group = kTargetGroups[i].group;
        // A group at item 0 is passed over, so its field may stay empty. Index i must mean the
        // same group in kTargetGroups and in targets.
        if (!runsIn(searchOf(group), kind) || rules[group] <= 0) continue;
        if (!isAbsolute(targets[i]))
            return RelativeTarget{"Répertoire " + std::string(groupCode(group)), targets[i]};
    }
    return std::nullopt;
}

std::string relativeTargetMessage(const RelativeTarget& target) {
    return target.field + " : chemin absolu attendu -> Recherche annulée \"" + target.text + "\"";
}

}  // namespace fopa
