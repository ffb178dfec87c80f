/*
 * Holds the French wording of the rule choices: for each two-letter group, a heading and the list
 * of options, gathered into one constant table. An option's position in its list equals the number
 * inside its brackets, and position 0 is the choice that does nothing in every group. The option
 * lists and shared headings are private to this unit; the table at the end is what ties a group's
 * code, heading and options together. Everything is a view on a string literal, so no text is
 * allocated or freed, and the views hold for the whole run.
 */
#include "engine/RuleGroups.h"

namespace fopa::rules {

namespace {

constexpr std::string_view kClassic = "  Actions Classiques  ";
constexpr std::string_view kExtra = "  Actions Supplémentaires  ";

// Position and printed number must move together: kAA[2] reads "[AA.02]". Inserting a line in the
// middle renumbers every option after it, so a new choice belongs at the end.
constexpr std::string_view kAA[] = {"[AA.00] Ne Rien Faire", "[AA.01] Supprimer R1 et R2",
                                    "[AA.02] Supprimer R1 et conserver R2",
                                    "[AA.03] Supprimer R2 et conserver R1"};
// Accented letters may take more than one byte, so size() on these views counts bytes, not letters
// on screen.
constexpr std::string_view kAB[] = {"[AB.00] Ne Rien Faire", "[AB.01] Créer ce répertoire dans RAB",
                                    "[AB.02] Supprimer ce répertoire dans RAB"};
constexpr std::string_view kAC[] = {"[AC.00] Ne Rien Faire", "[AC.01] Créer ce répertoire dans RAC",
                                    "[AC.02] Supprimer ce répertoire dans RAC"};
constexpr std::string_view kBA[] = {"[BA.00] Ne Rien Faire", "[BA.01] Supprimer R1", "[BA.02] Créer R2",
                                    "[BA.03] Supprimer R1 et créer R2"};
constexpr std::string_view kBB[] = {"[BB.00] Ne Rien Faire", "[BB.01] Créer ce répertoire dans RB",
                                    "[BB.02] Supprimer ce répertoire dans RB"};
// Mirror of BA with R1 and R2 exchanged: number 1 deletes R1 there and R2 here. A change to one
// list needs its counterpart in the other.
constexpr std::string_view kCA[] = {"[CA.00] Ne Rien Faire", "[CA.01] Supprimer R2", "[CA.02] Créer R1",
                                    "[CA.03] Supprimer R2 et créer R1"};
constexpr std::string_view kCB[] = {"[CB.00] Ne Rien Faire", "[CB.01] Créer ce répertoire dans RC",
                                    "[CB.02] Supprimer ce répertoire dans RC"};
constexpr std::string_view kDA[] = {"[DA.00] Ne Rien Faire", "[DA.01] Supprimer doublons F1 et F2",
                                    "[DA.02] Supprimer F1 et conserver F2",
                                    "[DA.03] Supprimer F2 et conserver F1"};
// Unlike the directory lists AB and AC, which stop at 2, this one has a fourth choice, the move.
constexpr std::string_view kDB[] = {"[DB.00] Ne Rien Faire", "[DB.01] Copier F1 dans RDB",
                                    "[DB.02] Supprimer F1 dans RDB", "[DB.03] Déplacer F1 dans RDB"};
constexpr std::string_view kDC[] = {"[DC.00] Ne Rien Faire", "[DC.01] Copier F2 dans RDC",
                                    "[DC.02] Supprimer F2 dans RDC", "[DC.03] Déplacer F2 dans RDC"};
constexpr std::string_view kEA[] = {"[EA.00] Ne Rien Faire", "[EA.01] Supprimer F1",
                                    "[EA.02] Copier F1 vers F2", "[EA.03] Déplacer F1 vers F2"};
constexpr std::string_view kEB[] = {"[EB.00] Ne Rien Faire", "[EB.01] Copier F1 dans RE",
                                    "[EB.02] Supprimer F1 dans RE", "[EB.03] Déplacer F1 dans RE"};
// Mirror of EA with F1 and F2 exchanged.
constexpr std::string_view kFA[] = {"[FA.00] Ne Rien Faire", "[FA.01] Supprimer F2",
                                    "[FA.02] Copier F2 vers F1", "[FA.03] Déplacer F2 vers F1"};
constexpr std::string_view kFB[] = {"[FB.00] Ne Rien Faire", "[FB.01] Copier F2 dans RF",
                                    "[FB.02] Supprimer F2 dans RF", "[FB.03] Déplacer F2 dans RF"};
// Copies (6 to 9) and moves (10 to 13) run through the same four directions in the same order, so
// a move is its copy plus four: 8 copies the newer over the older, 12 moves it.
constexpr std::string_view kGA[] = {
    "[GA.00] Ne Rien Faire",
    "[GA.01] Supprimer F1 et F2",
    "[GA.02] Supprimer F1 et conserver F2",
    "[GA.03] Supprimer F2 et conserver F1",
    "[GA.04] Supprimer fichier + récent",
    "[GA.05] Supprimer fichier - récent",
    "[GA.06] Copier F1 vers F2",
    "[GA.07] Copier F2 vers F1",
    "[GA.08] Copier + récent vers - récent",
    "[GA.09] Copier - récent vers + récent",
    "[GA.10] Déplacer F1 vers F2",
    "[GA.11] Déplacer F2 vers F1",
    "[GA.12] Déplacer + récent vers - récent",
    "[GA.13] Déplacer - récent vers + récent",
};
constexpr std::string_view kGB[] = {"[GB.00] Ne Rien Faire", "[GB.01] Copier F1 dans RGb",
                                    "[GB.02] Supprimer F1 dans RGb", "[GB.03] Déplacer F1 dans RGb"};
constexpr std::string_view kGC[] = {"[GC.00] Ne Rien Faire", "[GC.01] Copier F2 dans RGc",
                                    "[GC.02] Supprimer F2 dans RGc", "[GC.03] Déplacer F2 dans RGc"};

constexpr std::string_view kSync = "  Depuis la dernière synchronisation  ";
constexpr std::string_view kHA[] = {"[HA.00] Ne Rien Faire", "[HA.01] Reporter la suppression",
                                    "[HA.02] Recopier le supprimé"};
constexpr std::string_view kHB[] = {"[HB.00] Ne Rien Faire", "[HB.01] Le plus récent gagne",
                                    "[HB.02] Garder les deux"};
// The same wording can have another number elsewhere: "Reporter la suppression" is 1 in HA but 2
// here, so a number means nothing without its group.
constexpr std::string_view kHC[] = {"[HC.00] Ne Rien Faire", "[HC.01] Recopier le modifié",
                                    "[HC.02] Reporter la suppression"};

}  // namespace

// Each row's code must match the letters inside its options' brackets; the compiler can't check
// that. Rows beyond kGroupCount would not compile, but a missing one would leave an unfilled entry
// at the end without an error.
const std::array<GroupText, kGroupCount> kGroups = {{
    {"AA", kClassic, kAA},
    {"AB", kExtra, kAB},
    {"AC", kExtra, kAC},
    {"BA", kClassic, kBA},
    {"BB", kExtra, kBB},
    {"CA", kClassic, kCA},
    {"CB", kExtra, kCB},
    {"DA", kClassic, kDA},
    {"DB", kExtra, kDB},
    {"DC", kExtra, kDC},
    {"EA", kClassic, kEA},
    {"EB", kExtra, kEB},
    {"FA", kClassic, kFA},
    {"FB", kExtra, kFB},
    {"GA", kClassic, kGA},
    {"GB", "  Actions Supplémentaires pour F1  ", kGB},
    {"GC", "  Actions Supplémentaires pour F2  ", kGC},
    {"HA", kSync, kHA},
    {"HB", kSync, kHB},
    {"HC", kSync, kHC},
}};

}  // namespace fopa::rules
