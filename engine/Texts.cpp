/*
 * Holds the window's French texts as constants and builds the caption from the version. The long
 * texts are single strings with their own "\r\n" breaks, while the initial lines of the views are
 * arrays with one entry per line and no break inside. Everything but the caption is a view of a
 * string literal, so nothing is allocated or freed and the texts last as long as the program.
 */
#include "engine/Texts.h"

namespace fopa::texts {

// A const at namespace scope is private to its source file unless declared extern first. The
// declarations in Texts.h are what let other files link to this and the constants below, so the
// include must stay.
const std::string_view kVersion = "0.9.8";

std::string windowCaption() {
    // The version is copied into a std::string because a literal and a string_view can't be joined
    // with +. The result is "Folderpact v0.9.8" followed by the parenthesis.
    return "Folderpact v" + std::string(kVersion) + " (aKa FoPa - 04 nov 2005" + ")";
}

// Adjacent literals are joined with nothing between them: a piece without "\r\n" runs on into the
// next, so its last space must be kept or two words would merge. The codes in the examples are
// plain text: if a group's choices are renumbered, [BA.01] and the others have to be changed by
// hand. The contact address is repeated in kAboutInfos.
const std::string_view kIntroduction =
    "___|  INTRODUCTION  |____________________________________________________________________\r\n"
    "\r\n"
    "\tCe petit logiciel permet de réaliser rapidement toutes sortes de manipulations, sur des répertoires "
    "et "
    "des fichiers. Son fonctionnement se veut le plus simple possible, parcourez les onglets dans l'ordre. "
    "\r\n"
    "Ce logiciel va créer les actions nécessaires (création/suppression/déplacement) des fichiers et des "
    "répertoires, cela de façon automatique par rapport à vos choix. Vous avez ensuite la possibilité "
    "d'appliquer concrètement ces actions. Ce logiciel est en test, pour un report de bug : "
    "contact@folderpact.invalid\r\n"
    "\r\n"
    "___|  QUELQUES EXEMPLES CONCRETS  |______________________________________________________\r\n"
    "\r\n"
    "Faire un backup du répertoire R2 dans le répertoire R1 :\r\n"
    "\t[BA.01] [CA.02] [EA.01] [FA.02] [GA.08]\r\n"
    "Mettre les doublons de R1 et R2 dans un autre répertoire :\r\n"
    "\t[AB.01] [DB.01] et spécifier le même répertoire pour RA et RD\r\n"
    "Faire un roulement de backup (R1 -> R2 et R2 -> R3) :\r\n"
    "\t[AB.01] [BA.02] [CA.01] [CB.01] [DB.01] [EA.02] [FA.01] [FB.01] [GA.06] [GC.01]\r\n"
    "\tSans oublier de toujours spécifier le même répertoire pour RA, RC, RD, RF et RGc";

const std::string_view kAboutInfos =
    "Contact : contact@folderpact.invalid\r\n"
    "\r\n"
    "Conception et développement :\r\n"
    "l'équipe Folderpact\r\n"
    "\r\n"
    "Merci à tous les testeurs !";

// This describes the filter syntax to the user, so a change to the syntax has to be carried over
// here. As worded, [*.*;!*.tmp;!~*] takes notes.txt but leaves out notes.tmp and ~notes.txt, in
// whatever order the patterns stand. Tab and button names are quoted too, and must follow the
// window's labels.
const std::string_view kMainHelp =
    "..:: AIDE PAGE PRINCIPALE ::..\r\n"
    "\r\n"
    "Veuillez choisir 2 répertoires de travail puis validez vos choix avec les boutons 'OK'.\r\n"
    "Les choix et opérations, que vous effectuerez par la suite, se feront sur ces deux répertoires !\r\n"
    "En appuyant sur 'OK', FoPa recherche tous les fichiers et sous-répertoires.\r\n"
    "Une fois les deux répertoires choisis, cliquez sur 'suivant'.\r\n"
    "\r\n"
    "Dossier :\r\n"
    " * répertoire local (sur votre machine [/home/...]).\r\n"
    " * répertoire amovible (sur un cd, une clé USB, etc...).\r\n"
    " * répertoire distant (sur le réseau [/mnt/nas/...]).\r\n"
    "\r\n"
    "Filtre :\r\n"
    " * choix de fichiers spécifiques comme [*.exe] ou [backup*.zip], ou de plusieurs à la fois, séparés par "
    "';' : [*.zip;*.rar;*.tgz] ; '!' exclut, dans n'importe quel ordre : [*.*;!*.tmp;!~*]\r\n"
    " * un motif finissant par '/' vise des dossiers, jamais parcourus s'ils sont exclus : "
    "[!node_modules/] ; avec un '/' au milieu, le chemin depuis la racine : [!photos/brouillons/] ; tailles "
    "et dates : onglet 'Bornes' ; ce qui est laissé de côté, et pourquoi : onglet 'Exclus'.\r\n"
    "\r\n"
    "Sous-dossier :\r\n"
    " * Recherche (ou non) de fichiers dans les sous-dossier.\r\n"
    "\r\n"
    "Export / Import de fichiers FP0 :\r\n"
    " * FP0 : fichier principal à charger\r\n"
    " * FP1 : liste des répertoires\r\n"
    " * FP2 : liste des fichiers\r\n"
    " * Vous pouvez choisir d'exporter la liste actuelle vers un fichier FP0.\r\n"
    " * Vous pouvez choisir d'importer une liste depuis un fichier FP0.\r\n"
    "\r\n"
    "Export / Import de Profil (fopa.ini) :\r\n"
    " * En indiquant un nom, vous pouvez choisir d'exporter un profil.\r\n"
    " * Exporter Répertoires : le nom de tous les répertoires seront sauvegardés.\r\n"
    " * Exporter Interface : les paramètres de l'interface seront sauvegardés.\r\n"
    " * Vous pouvez également supprimer/importer le profil sélectionné.";

// The path example takes the root off the front and the file name off the end:
// '/data/R1/rep/fic1.txt' without '/data/R1' and 'fic1.txt' leaves '/rep/'. The relative path
// therefore excludes the name, which has its own test.
const std::string_view kFilesHelp =
    "..:: AIDE FICHIERS ::..\r\n"
    "\r\n"
    "[DX.XX] Ce sont les doublons, vous verrez en détail comment les définir.\r\n"
    "[GX.XX] Ce sont les fichiers 'supposés' identiques, ils ont même nom et même chemin relatif.\r\n"
    "\r\n"
    "Recherche des doublons :\r\n"
    " * Nom : identique, les fichiers doivent avoir le même nom.\r\n"
    " différent, les fichiers doivent avoir un nom différent.\r\n"
    " si vous ne cochez rien, aucun test de nom ne sera effectué.\r\n"
    "\r\n"
    " * Chemin : idem que précédemment, avec les chemins relatifs.\r\n"
    "Exemple de chemin relatif et absolu si R1 = '/data/R1/' et Fichier = '/data/R1/rep/fic1.txt'.\r\n"
    "Chemin Relatif : '/rep/' et Chemin Absolu '/data/R1/rep/'.\r\n"
    "\r\n"
    " * Hash MD5 : pour être plus efficace, il doit s'accompagner d'un test sur la taille.\r\n"
    " * DDM : elle peut être différente pour 2 fichiers identiques, attention à avoir le PC à l'heure.\r\n"
    " * R1 = R2 : une recherche des doublons peut se faire dans le même répertoire.\r\n"
    "Pour cela, il faut spécifier le même répertoire pour R1 et R2.\r\n"
    "Si ce n'est pas le cas, cette case reste grisée.\r\n"
    "\r\n"
    "Créer un dossier automatiquement :\r\n"
    " * Cliquez sur une 'croix rouge' et vous pourrez le créer.";

// Has no line break of its own: the split between the two literals is only in the source.
const std::string_view kWarning =
    "Le logiciel est toujours en cours de développement. Faites attention aux actions que vous effectuez. Je "
    "ne serais tenu responsable d'une perte de données.";

const std::string_view kPowerUpInfo =
    "Cliquez sur le bouton \"Power Up !\" pour effectuer toutes les tâches d'un coup. Il va scanner R1, "
    "scanner R2, et exécuter directement vos choix (que vous aurez déjà défini, sur les répertoires et les "
    "fichiers).";

// The size is part of the type and is repeated in Texts.h, so adding a line means changing both.
// One entry too many doesn't compile, but one too few does: with seven texts the eighth would
// silently be an empty view. Blank entries at even positions put an empty line above each
// sentence.
const std::array<std::string_view, 8> kPlannedDirLines = {
    "", "Ici, s'afficheront les actions que vous aurez choisi d'effectuer.",
    "", "Aucune suppression ou création de répertoires ne sera effectuée, à ce stade.",
    "", "Il s'agit uniquement d'un affichage.",
    "", "Vérifiez tout de même que ce qui est affiché concorde avec vos choix !",
};

// Differs from kPlannedDirLines only in naming files instead of directories, so a rewording of one
// normally belongs in both.
const std::array<std::string_view, 8> kPlannedFileLines = {
    "", "Ici, s'afficheront les actions que vous aurez choisi d'effectuer.",
    "", "Aucune suppression ou création de fichiers ne sera effectuée, à ce stade.",
    "", "Il s'agit uniquement d'un affichage.",
    "", "Vérifiez tout de même que ce qui est affiché concorde avec vos choix !",
};

// Shared by the success and the error memo, so the wording has to suit both. The dashes and the
// last blank entry set the notice apart from any line added after it.
const std::array<std::string_view, 7> kResultLines = {
    "",
    "Ici, s'afficheront les résultats des actions que vous aurez choisi d'effectuer.",
    "",
    "Cet emplacement indique s'il y a eu des erreurs ou non lors du déroulement des opérations",
    "",
    "-----------------------------------------------------------------------------------------------------",
    "",
};

}  // namespace fopa::texts
