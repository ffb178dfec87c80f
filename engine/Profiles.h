// Profiles: named sets of the user's choices kept in the store (one initialization-file section per
// profile). The keys are rows, each the state of one control, taken from the catalogue (engine/Catalogue),
// which says under which key and with which block a profile keeps each control; the window reads and sets
// its controls through the Controls port, so the whole save and load run below the window.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ports.h"
#include "engine/Catalogue.h"

namespace fopa::profiles {

enum class Kind { Bool, Text, Int };
// When a save writes the row (and a load reads it). A row is never Saved::Never.
using Saved = catalogue::Saved;

struct Row {
    std::string_view key;
    std::string_view control;  // check box, edit or rule group (rgAA ...) the value comes from
    Kind kind;
    Saved saved;
    bool checkedByDefault = false;  // what a missing boolean reads as
};

inline constexpr std::size_t kRowCount = 52;
// In the order a save writes them: the catalogue's controls that a profile keeps, in its order.
const std::array<Row, kRowCount>& rows();

// A target directory asked for when a profile without directories selects a choice that needs one, in the
// order of kTargetGroups.
struct TargetQuestion {
    std::string_view group;    // "AB"
    std::string_view caption;  // "DossierAB"
    std::string_view prompt;   // "Répertoire AB"
};
const std::array<TargetQuestion, 10>& targetQuestions();
// The input box's fixed default for a group: the "rep<group>" directory of the user's home.
std::string defaultTargetDir(std::string_view group);

// Each operation reads the store, works and writes it back whole; the empty text means success, anything
// else is the message to show. A save or a delete holds the store's lock from its read to its write, so
// that two processes changing one store at once keep both changes; a reader takes no lock, since a write
// replaces the whole file by a rename and a reader sees either the old store or the new one.

// The profile names, in file order.
std::vector<std::string> storedNames(const std::string& store);
// The order profiles are listed in, and so the first one a run loads without -p: names compared as a person
// reads them, the same in every locale. Letters fold their case and accents ("Âne" before "bête", "é" as
// "e", "œ" as "oe"), over the Latin letters of UTF-8; names still equal then are ordered by their bytes.
bool listedBefore(std::string_view a, std::string_view b);
// The profile names in that order.
std::vector<std::string> sortedNames(const std::string& store);
// Writes the rows under `name`, by the states of cbExportRep and cbExportALL. A name or value the file
// could not hold unchanged is refused before anything is written.
std::string saveProfile(const std::string& store, std::string_view name, const Controls& controls);
// Erases the section; a name that matches none erases nothing.
std::string deleteProfile(const std::string& store, std::string_view name);
// Sets the controls from the profile, in the order that makes the later row win an interlock. A profile saved
// without its directories asks through `questions` for each target directory its choices need.
std::string loadProfile(const std::string& store, std::string_view name, Controls& controls,
                        Questions& questions);

// The lock file beside the store, made at the first save and left in place.
std::string storeLockPath(const std::string& store);

// The messages, for the window and the tests.
inline constexpr std::string_view kMissingProfile = "Profil Inexistant ou Invalide !";
std::string cannotWriteMessage(const std::string& store, int error);
std::string cannotLockMessage(const std::string& lockFile, int error);
std::string invalidNameMessage(std::string_view name);
std::string invalidValueMessage(std::string_view control);

}  // namespace fopa::profiles
