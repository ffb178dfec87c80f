/*
 * Turns the arguments of an unattended run into settings and flags, and writes the French messages
 * around them: help, refusals, failed scans. A single table drives the parsing, the checking and
 * the search for a help or version request, so the three agree on which arguments are options and
 * which are values. Parsing never fails: it skips what it does not know and leaves complaints to
 * the check, which walks the same arguments again. Nothing is kept between calls; each one works
 * from the argument list it is given.
 */
#include "engine/CommandLine.h"

#include <array>
#include <optional>

#include "engine/Scripts.h"
#include "platform/Platform.h"

namespace fopa::cmdline {
namespace {

// One row of the table. takesValue decides how many arguments the option uses up, two or one;
// apply receives an empty string when the option takes none.
struct Option {
    std::string_view name;
    bool takesValue;
    void (*apply)(Parsed& parsed, const std::string& value);
};

void set(Parsed& parsed, Target target, const std::string& value) {
    parsed.settings.push_back({target, value});
}

// Names must be in lower case here, since the argument is folded before the comparison and a
// capital in a row would never match. The size must equal the number of rows: a spare row would
// have an empty name, which an empty argument matches, and parse() would then call its null apply.
constexpr std::array<Option, 15> kOptions = {{
    {"-r1", true, [](Parsed& p, const std::string& v) { set(p, Target::R1, v); }},
    {"-r2", true, [](Parsed& p, const std::string& v) { set(p, Target::R2, v); }},
    {"-p", true, [](Parsed& p, const std::string& v) { set(p, Target::Profile, v); }},
    {"-logok", true,
     [](Parsed& p, const std::string& v) {
         set(p, Target::LogOk, v);
         p.flags.isLogOk = true;
     }},
    {"-logbad", true,
     [](Parsed& p, const std::string& v) {
         set(p, Target::LogBad, v);
         p.flags.isLogBad = true;
     }},
    {"-q", false, [](Parsed& p, const std::string&) { p.flags.isQuit = true; }},
    {"-c", false, [](Parsed& p, const std::string&) { p.flags.isCompute = true; }},
    {"-x", false,
     [](Parsed& p, const std::string&) {
         p.flags.isExecute = true;
         // Executing needs a plan, so -x asks for the computation too and works without -c.
         p.flags.isCompute = true;
     }},
    {"-s", false, [](Parsed& p, const std::string&) { p.flags.isShowRun = true; }},
    {"-undo", false, [](Parsed& p, const std::string&) { p.flags.isUndo = true; }},
    {"-f", false, [](Parsed& p, const std::string&) { set(p, Target::StopRunOff, ""); }},
    {"-bat1", true,
     [](Parsed& p, const std::string& v) {
         set(p, Target::Bat1, v);
         p.flags.isBat1 = true;
     }},
    {"-bat2", true,
     [](Parsed& p, const std::string& v) {
         set(p, Target::Bat2, v);
         p.flags.isBat2 = true;
     }},
    {"-bat3", true,
     [](Parsed& p, const std::string& v) {
         set(p, Target::Bat3, v);
         p.flags.isBat3 = true;
     }},
    {"-bat", true,
     [](Parsed& p, const std::string& v) {
         set(p, Target::Bat1, scriptInDirectory(v, 1));
         set(p, Target::Bat2, scriptInDirectory(v, 2));
         set(p, Target::Bat3, scriptInDirectory(v, 3));
         // The three paths are set as if given one by one, but the single flags stay untouched:
         // code that tests only isBat1 to isBat3 would miss this export.
         p.flags.isBatAll = true;
     }},
}};

// Only ASCII letters fold: a path-like argument with other bytes is compared as it is.
std::string foldedAscii(std::string_view text) {
    std::string folded(text);
    // "-LogOK" becomes "-logok". The bytes of an accented UTF-8 letter lie outside A to Z and pass
    // through unchanged.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// The result points into the static table, so it stays valid for the whole run; null means the
// argument is no option. The whole name must match, so "-bat" and "-bat1" cannot be confused
// whatever the order of the rows.
const Option* optionNamed(const std::string& argument) {
    const std::string folded = foldedAscii(argument);
    for (const Option& option : kOptions)
        if (option.name == folded) return &option;
    return nullptr;
}

// An empty file or directory name is no name: "-bat ''" would write /actions1.sh, "-r1 ''" scan the current
// directory.
bool namesAPlace(const Option& option) {
    // Only asked about options that take a value. The profile is the one such value that is
    // neither a file nor a directory, so an empty one is let through.
    return option.name != "-p";
}

}  // namespace

// Settings pile up in argument order, and a repeated option adds a second entry instead of
// replacing the first. With {"-r1", "-x"}, R1 is set to "-x" and isExecute stays false.
Parsed parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    for (std::size_t i = 0; i < arguments.size();) {
        const Option* option = optionNamed(arguments[i]);
        if (option && option->takesValue) {
            option->apply(parsed, i + 1 < arguments.size() ? arguments[i + 1] : std::string());
            // May step one past the end when the value is missing; the loop test is a "less than",
            // so it still stops.
            i += 2;
            continue;
        }
        if (option) option->apply(parsed, {});
        ++i;
    }
    // True as soon as there is one argument, even one that matched no option.
    parsed.flags.isArgs = !arguments.empty();
    return parsed;
}

// Must consume arguments exactly as parse() does, or a value would be reported as a stray
// argument. Messages quote the argument as typed, not folded.
std::vector<std::string> problems(const std::vector<std::string>& arguments) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Option* option = optionNamed(arguments[i]);
        if (!option) {
            found.push_back(arguments[i].starts_with('-') ? "option inconnue : " + arguments[i]
                                                          : "argument inattendu : " + arguments[i]);
            continue;
        }
        if (!option->takesValue) continue;
        // Tested before the next branch reads the following argument, which does not exist here.
        if (i + 1 == arguments.size())
            found.push_back("valeur manquante après " + arguments[i]);
        else if (arguments[i + 1].empty() && namesAPlace(*option))
            found.push_back("valeur vide après " + arguments[i]);
        // The value is skipped even when it was just reported, so it does not also count as an
        // unexpected argument.
        ++i;
    }
    return found;
}

std::string refusal(const std::vector<std::string>& arguments) {
    const std::vector<std::string> found = problems(arguments);
    if (found.empty()) return {};
    return "Folderpact: " + found.front() + " (folderpact --help pour l'aide)";
}

// The first request found wins: "--version -h" gives Version. These names are not in the table, so
// refusal() would reject them as unknown; this has to be asked before it. They are compared
// without folding, so "-H" is not a help request.
Convention convention(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") return Convention::Help;
        if (argument == "--version") return Convention::Version;
        const Option* option = optionNamed(argument);
        // Steps over the value, so "-p --help" names a profile and does not ask for help.
        if (option && option->takesValue) ++i;
    }
    return Convention::None;
}

// Written by hand, apart from the table: an option added there needs its line here as well.
std::string helpText() {
    return "Usage : folderpact [options]\n"
           "Sans affichage, la ligne de commande s'exécute dans la console ; sinon dans la fenêtre.\n"
           "  -r1 <répertoire>    répertoire de travail R1\n"
           "  -r2 <répertoire>    répertoire de travail R2\n"
           "  -p <profil>         charge ce profil (majuscules et minuscules indifférentes)\n"
           "  -c                  scanne R1 et R2 et calcule les actions\n"
           "  -x                  calcule puis exécute les actions\n"
           "  -f                  continue après chaque erreur d'exécution, sans question\n"
           "  -logok <fichier>    après l'exécution, enregistre les réussites dans ce fichier\n"
           "  -logbad <fichier>   après l'exécution, enregistre les échecs dans ce fichier\n"
           "  -bat <répertoire>   exporte les trois scripts d'actions dans ce répertoire\n"
           "  -bat1 <fichier>     exporte le script de la liste 1 dans ce fichier\n"
           "  -bat2 <fichier>     exporte le script de la liste 2 dans ce fichier\n"
           "  -bat3 <fichier>     exporte le script de la liste 3 dans ce fichier\n"
           "  -s                  dans la fenêtre : lance le travail avant son affichage\n"
           "  -undo               annule la dernière exécution qui n'a pas encore été annulée\n"
           "  -q                  quitte à la fin, sans poser aucune question\n"
           "  -h, --help          affiche cette aide\n"
           "  --version           affiche la version\n"
           "Statut de sortie : 0 sans échec, 1 au moins un échec, 2 ligne de commande ou profil "
           "inutilisable, "
           "3 arrêt par un signal.\n"
           "Profils : fopa.ini, à côté du programme s'il y en a un et que ce répertoire est accessible en\n"
           "écriture (copie portable), sinon $XDG_CONFIG_HOME/folderpact/fopa.ini (par défaut\n"
           "~/.config/folderpact/fopa.ini). Sans -p, -c et -x chargent le premier profil par ordre\n"
           "alphabétique, s'il y en a un.\n"
           "Voir aussi : man folderpact (les options, les fichiers), man fopa.ini (le format des profils).\n";
}

std::string scriptInDirectory(std::string_view directory, int list) {
    return std::string(directory) + platform::kSep + defaultScriptName(list);
}

// Gives one cause only, the first that applies, from a root that is not there down to some
// sub-directories left out. Three unreadable ones under R1 give "Parcours de R1 incomplet : 3
// sous-répertoire(s) illisible(s)", followed by the common ending that quotes the directory.
std::string scanFailureLine(Side side, const SideScan& scan) {
    const std::string name = side == Side::R1 ? "R1" : "R2";
    const std::string stop = " -> Recherche annulée \"" + scan.directory + "\"";
    if (scan.missing) return "Répertoire " + name + " introuvable" + stop;
    if (scan.report.rootFailed)
        return "Lecture de " + name + " impossible : " + platform::errorText(scan.report.rootError) + stop;
    if (scan.report.stopped) return "Parcours de " + name + " arrêté par l'utilisateur" + stop;
    if (!scan.report.unreadableDirs.empty())
        return "Parcours de " + name + " incomplet : " + std::to_string(scan.report.unreadableDirs.size()) +
               " sous-répertoire(s) illisible(s)" + stop;
    return {};
}

}  // namespace fopa::cmdline
