// The ten target directories of the supplementary groups. Their texts are used as typed, each path of a
// decision built by appending to it: a search plans into them only when every one it would write into holds
// an absolute path, so an empty or relative field never turns into paths from the file-system root or from
// wherever the program was started.
#pragma once

#include <optional>
#include <string>

#include "engine/Settings.h"

namespace fopa {

// Which search is about to run: "Rech Rep", "Rech Fic" or both ("Lancer Recherche" and the runs that use it).
enum class SearchKind { Directories, Files, Both };

// A target directory field that the search would write into (its group stands at another item than
// "Ne Rien Faire") while its text is not an absolute path.
struct RelativeTarget {
    std::string field;  // "Répertoire EB"
    std::string text;   // what the field holds
};

// The first such field, in the order AB, AC, BB, CB, DB, DC, EB, FB, GB, GC; nullopt when the search may run.
std::optional<RelativeTarget> firstRelativeTarget(const RuleChoices& rules, const TargetDirectories& targets,
                                                  SearchKind kind);

// What the window says and an unattended run writes as its failure line when a search is stopped by it.
std::string relativeTargetMessage(const RelativeTarget& target);

}  // namespace fopa
