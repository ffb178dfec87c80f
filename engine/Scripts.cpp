/*
 * Writes an action list as a batch file or an sh script, and a result log as text, through one
 * atomic file write. A list is a chain of act entries linked by next; entries whose kind does not
 * belong to the requested list number are skipped. In batch form each entry becomes one command,
 * and the first path that cannot be written abandons the whole script. In sh form the header, the
 * reason texts, the roots and the functions come first, because the calls that follow, one per
 * entry, depend on them. Numbers passed in those calls refer to shell variables for roots and for
 * targets written twice.
 */
#include "engine/Scripts.h"

#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/TabAction.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fopa {

namespace {

// ---- The Windows interpreter's batch format ----

struct BatchCommand {
    const char* word;
    // Decides both whether the destination is checked for unwritable characters and whether it is
    // printed; the other commands take the source path alone.
    bool withTarget;
};

// Indexed by kind, ACT_MKDIR (0) to ACT_MOVE2 (5). No options: the commands behave as the interpreter's
// defaults make them, except that a move is guarded, since MOVE in a batch file replaces a target silently.
constexpr BatchCommand kBatchCommands[] = {
    {"MKDIR", false}, {"RMDIR", false}, {"COPY", true}, {"DEL", false}, {"MOVE", true}, {"MOVE", true},
};

// The conversion and its refusal message both use this name, so the message cannot name a
// different page from the one tried.
const char* const kOemCodePage = "CP850";

// The interpreter reads % as the start of a variable even between double quotes, and has no way to quote
// a double quote or a line break inside a path: those paths cannot be written.
bool batchQuoted(const std::string& path, std::string& text, std::string& reason) {
    // Doubling happens on the original text, before the conversion, and the surrounding quotes are
    // added last. "100%.txt" thus becomes "100%%.txt" between quotes, which the interpreter reads
    // back as a single percent sign.
    std::string doubled;
    for (const char c : path) {
        if (c == '"') {
            reason = "contient un guillemet";
            return false;
        }
        if (c == '\r' || c == '\n') {
            reason = "contient un saut de ligne";
            return false;
        }
        doubled += c;
        if (c == '%') doubled += '%';
    }
    std::string oem;
    // On failure the caller's text is left as it was and only the reason is set, like the two
    // refusals above.
    if (!platform::toOemCodePage(doubled, oem, kOemCodePage)) {
        reason = std::string("contient un caractère absent de la page de code ") + kOemCodePage;
        return false;
    }
    text = "\"" + oem + "\"";
    return true;
}

bool batchLine(const act& entry, Script& script) {
    // The kind is used directly as an index, so the table must keep the order of the ACT
    // constants.
    const BatchCommand& command = kBatchCommands[entry.kind];
    std::string source, target;
    std::string line;
    // The reason is written straight into the script and the path is stored beside it;
    // exportScript needs both to word its message.
    if (!batchQuoted(entry.src, source, script.reason)) {
        script.unwritablePath = entry.src;
        return false;
    }
    // The destination is examined only for COPY and MOVE, so whatever dst holds cannot make a
    // MKDIR, RMDIR or DEL line fail.
    if (command.withTarget && !batchQuoted(entry.dst, target, script.reason)) {
        script.unwritablePath = entry.dst;
        return false;
    }
    // Gives a line such as IF NOT EXIST "b" MOVE "a" "b". The string_view makes this a comparison
    // of characters; two const char pointers would be compared by address.
    if (std::string_view(command.word) == "MOVE") line = "IF NOT EXIST " + target + " ";
    line += std::string(command.word) + " " + source;
    if (command.withTarget) line += " " + target;
    script.bytes += line + "\r\n";
    return true;
}

// ---- The sh script ----

// Between single quotes sh takes every byte as it is, line breaks included; a quote closes the quoting,
// is given escaped and opens it again.
std::string shellQuoted(std::string_view text) {
    // The text it's comes out as 'it'\''s', three adjoining pieces that sh joins into one word. An
    // empty text still gives '', so it keeps its place as an argument.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Indexed by kind: the shell function that does what execution does for that kind.
constexpr const char* kShellFunctions[] = {
    "fopa_mkdir", "fopa_rmdir", "fopa_copy", "fopa_delete", "fopa_move", "fopa_move2",
};

// Indexed by the list number itself, 1 to 3; the empty first slot only fills index 0.
const char* const kListDescriptions[] = {
    "",
    "création des répertoires, dans l'ordre du parcours",
    "copies, suppressions et déplacements de fichiers",
    "suppression des répertoires, dans l'ordre inverse du parcours",
};

// The reasons execution gives for the refusals the script makes itself, as shell variables.
std::string reasonVariables() {
    // The names must match the variables read by the shell functions below, because sh expands an
    // unknown name to nothing and the reason would be blank. fopa_both starts with a space since
    // fopa_move2 appends it to another reason.
    const struct {
        const char* name;
        std::string text;
    } reasons[] = {
        {"fopa_same", platform::errorText(platform::kErrSameFile)},
        {"fopa_not_regular", platform::errorText(platform::kErrNotRegular)},
        {"fopa_written", platform::errorText(platform::kErrTargetWritten)},
        {"fopa_missing", platform::errorText(ENOENT)},
        {"fopa_exists", platform::errorText(EEXIST)},
        {"fopa_denied", platform::errorText(EACCES)},
        {"fopa_not_permitted", platform::errorText(EPERM)},
        {"fopa_is_dir", platform::errorText(EISDIR)},
        {"fopa_link_met", platform::errorText(platform::kErrLinkMet)},
        {"fopa_read_only", "Fichier en lecture seule"},
        {"fopa_both", " (le fichier est maintenant aux deux endroits)"},
    };
    std::string text;
    // Quoting is needed here as well: an unquoted message with a space or an apostrophe would
    // break the assignment.
    for (const auto& reason : reasons)
        text += std::string(reason.name) + "=" + shellQuoted(reason.text) + "\n";
    return text;
}

// The functions every script starts with. Each makes the checks execution makes before it acts, prints the
// line the result logs would get (success on standard output, failure with its reason on standard error)
// and returns non-zero on failure; a refusal never stops the script.
const char* const kShellFunctionsText = R"SH(
fopa_failed=0
fopa_tmp=
fopa_uid=$(id -u)
# Arrêt par un signal : la copie en cours est abandonnée, la cible garde son ancien contenu.
trap 'if [ -n "$fopa_tmp" ]; then rm -f -- "$fopa_tmp"; fi; echo "Script interrompu" >&2; exit 1' HUP INT TERM

# Les chemins d'une action comme les journaux de résultats les nomment : MOT "source" ou MOT "source" "cible".
fopa_named() {
    if [ $# -gt 2 ]; then printf '%s "%s" "%s"' "$1" "$2" "$3"; else printf '%s "%s"' "$1" "$2"; fi
}
fopa_done() {
    printf 'Opération réussie -> '; fopa_named "$@"; printf '\n'
}
fopa_fail() { # raison mot source [cible]
    fopa_failed=1
    fopa_why=$1
    shift
    { printf '%s -> ' "$fopa_why"; fopa_named "$@"; printf '\n'; } >&2
    return 1
}
# La raison donnée par une commande : ce qui suit le dernier ": " de son message.
fopa_reason() {
    fopa_why=${fopa_out##*: }
    return 1
}

fopa_is() {
    [ -e "$1" ] || [ -L "$1" ]
}
# Lecture seule : le propriétaire ne peut pas écrire, quel que soit l'utilisateur du script (root compris).
fopa_is_read_only() {
    case $(LC_ALL=C ls -ld -- "$1" 2>/dev/null) in ??w*) return 1 ;; esac
    return 0
}
# La source d'une copie : un fichier ordinaire, jamais un lien.
fopa_source_ok() {
    if [ -L "$1" ]; then fopa_why=$fopa_not_regular; return 1; fi
    if [ ! -e "$1" ]; then fopa_why=$fopa_missing; return 1; fi
    if [ ! -f "$1" ]; then fopa_why=$fopa_not_regular; return 1; fi
}
# Une cible existante n'est remplacée que si c'est un autre fichier ordinaire (ni lien, ni répertoire) qui
# n'est pas en lecture seule.
fopa_target_ok() { # source cible
    if [ -L "$2" ]; then fopa_why=$fopa_not_regular; return 1; fi
    if [ ! -e "$2" ]; then return 0; fi
    if [ "$1" -ef "$2" ]; then fopa_why=$fopa_same; return 1; fi
    if [ ! -f "$2" ]; then fopa_why=$fopa_not_regular; return 1; fi
    if fopa_is_read_only "$2"; then fopa_why=$fopa_denied; return 1; fi
}
# La copie va dans un nouveau fichier temporaire à côté de la cible (son nom dans fopa_tmp), jamais dans la
# cible : un autre nom d'une cible à liens physiques garde son contenu.
fopa_to_temporary() { # source cible
    case $2 in */*) fopa_dir=${2%/*} ;; *) fopa_dir=. ;; esac
    fopa_out=$(mktemp -- "$fopa_dir/.fopa-XXXXXX.tmp" 2>&1) || fopa_reason || return 1
    fopa_tmp=$fopa_out
    fopa_out=$(cp -p -- "$1" "$fopa_tmp" 2>&1) && return 0
    fopa_reason
    fopa_drop
    return 1
}
fopa_drop() {
    rm -f -- "$fopa_tmp"
    fopa_tmp=
}
# Renomme le fichier temporaire à la place de la cible.
fopa_into_place() { # cible
    if [ -d "$1" ] && [ ! -L "$1" ]; then fopa_why=$fopa_not_regular; fopa_drop; return 1; fi
    if fopa_out=$(mv -f -- "$fopa_tmp" "$1" 2>&1); then fopa_tmp=; return 0; fi
    fopa_reason
    fopa_drop
    return 1
}
# Aucun lien symbolique n'est suivi sous la racine où l'action a été prévue (son numéro, 0 ou rien pour un
# chemin dont le répertoire est sûr) : chaque répertoire entre la racine et le fichier est vérifié.
fopa_beneath() { # numéro-de-racine chemin
    [ "${1:-0}" -gt 0 ] || return 0
    eval "fopa_base=\$fopa_root$1"
    fopa_rest=${2#"$fopa_base"}
    [ "$fopa_rest" != "$2" ] || return 0
    fopa_at=${fopa_base%/}
    fopa_rest=${fopa_rest#/}
    while :; do
        case $fopa_rest in */*) ;; *) return 0 ;; esac
        fopa_at=$fopa_at/${fopa_rest%%/*}
        fopa_rest=${fopa_rest#*/}
        if [ -L "$fopa_at" ]; then fopa_why="$fopa_link_met \"$fopa_at\""; return 1; fi
    done
}
# Supprimer un nom demande les droits d'écriture et de parcours sur son répertoire et, dans un répertoire
# « sticky », d'être propriétaire du fichier ou du répertoire (root le peut toujours).
fopa_deletable() { # chemin
    case $1 in */*) fopa_dir=${1%/*} ;; *) fopa_dir=. ;; esac
    [ -n "$fopa_dir" ] || fopa_dir=/
    if [ ! -w "$fopa_dir" ] || [ ! -x "$fopa_dir" ]; then fopa_why=$fopa_denied; return 1; fi
    if [ -k "$fopa_dir" ] && [ "$fopa_uid" != 0 ] && [ ! -O "$1" ] && [ ! -O "$fopa_dir" ]; then
        fopa_why=$fopa_not_permitted
        return 1
    fi
}
# Une cible déjà écrite pendant ce script depuis une autre source ne l'est pas de nouveau : les actions qui
# pourraient en rencontrer une portent le numéro de la cible en cinquième argument.
fopa_clash() { # numéro source
    [ -n "$1" ] || return 1
    eval "fopa_from=\${fopa_t$1-}"
    [ -n "$fopa_from" ] && [ "$fopa_from" != "$2" ]
}
fopa_wrote() { # numéro source
    if [ -n "$1" ]; then eval "fopa_t$1=\$2"; fi
}

fopa_mkdir() { # chemin [racine]
    fopa_beneath "$2" "$1" || { fopa_fail "$fopa_why" Création "$1"; return; }
    fopa_out=$(mkdir -- "$1" 2>&1) || { fopa_reason; fopa_fail "$fopa_why" Création "$1"; return; }
    fopa_done Création "$1"
}
fopa_rmdir() { # chemin [racine]
    fopa_beneath "$2" "$1" || { fopa_fail "$fopa_why" Suppression "$1"; return; }
    fopa_out=$(rmdir -- "$1" 2>&1) || { fopa_reason; fopa_fail "$fopa_why" Suppression "$1"; return; }
    fopa_done Suppression "$1"
}
fopa_copy() { # source cible [racine-source racine-cible [numéro]]
    if fopa_clash "$5" "$1"; then fopa_fail "$fopa_written" Copie "$1" "$2"; return; fi
    if [ "$1" = "$2" ]; then fopa_fail "$fopa_same" Copie "$1" "$2"; return; fi
    if fopa_beneath "$3" "$1" && fopa_beneath "$4" "$2" && fopa_source_ok "$1" &&
        fopa_target_ok "$1" "$2" && fopa_to_temporary "$1" "$2" && fopa_into_place "$2"; then
        fopa_wrote "$5" "$1"
        fopa_done Copie "$1" "$2"
    else
        fopa_fail "$fopa_why" Copie "$1" "$2"
    fi
}
# Un lien est supprimé lui-même, jamais ce qu'il désigne ; un fichier en lecture seule est refusé.
fopa_delete() { # chemin [racine]
    if ! fopa_beneath "$2" "$1"; then fopa_fail "$fopa_why" Suppression "$1"; return
    elif [ -L "$1" ]; then :
    elif [ ! -e "$1" ]; then fopa_fail "$fopa_missing" Suppression "$1"; return
    elif [ -d "$1" ]; then fopa_fail "$fopa_is_dir" Suppression "$1"; return
    elif [ ! -f "$1" ]; then fopa_fail "$fopa_not_regular" Suppression "$1"; return
    elif fopa_is_read_only "$1"; then fopa_fail "$fopa_denied" Suppression "$1"; return
    fi
    fopa_out=$(rm -f -- "$1" 2>&1) || { fopa_reason; fopa_fail "$fopa_why" Suppression "$1"; return; }
    fopa_done Suppression "$1"
}
# Un renommage qui ne remplace jamais une cible existante. Un fichier en lecture seule n'est que renommé
# sur place (lié sous son nouveau nom, puis délié), jamais copié sur un autre périphérique puis supprimé.
fopa_move() { # source cible [racine-source racine-cible [numéro]]
    if fopa_clash "$5" "$1"; then fopa_fail "$fopa_written" Déplacement "$1" "$2"; return; fi
    if [ "$1" = "$2" ] || { fopa_is "$2" && [ "$1" -ef "$2" ]; }; then
        fopa_fail "$fopa_same" Déplacement "$1" "$2"; return
    fi
    if ! { fopa_beneath "$3" "$1" && fopa_beneath "$4" "$2"; }; then
        fopa_fail "$fopa_why" Déplacement "$1" "$2"; return
    fi
    if fopa_is "$2"; then fopa_fail "$fopa_exists" Déplacement "$1" "$2"; return; fi
    if ! fopa_is "$1"; then fopa_fail "$fopa_missing" Déplacement "$1" "$2"; return; fi
    if [ ! -L "$1" ] && [ -f "$1" ] && fopa_is_read_only "$1"; then
        fopa_out=$(ln -- "$1" "$2" 2>&1) || { fopa_fail "$fopa_denied" Déplacement "$1" "$2"; return; }
        fopa_out=$(rm -f -- "$1" 2>&1) || {
            fopa_reason; rm -f -- "$2"; fopa_fail "$fopa_why" Déplacement "$1" "$2"; return
        }
    elif ! fopa_deletable "$1"; then
        fopa_fail "$fopa_why" Déplacement "$1" "$2"; return
    else
        fopa_out=$(mv -- "$1" "$2" 2>&1) || {
            fopa_reason; fopa_fail "$fopa_why" Déplacement "$1" "$2"; return
        }
    fi
    fopa_wrote "$5" "$1"
    fopa_done Déplacement "$1" "$2"
}
# Un déplacement par copie : une source qui ne peut être supprimée est refusée ; la copie prend la place de
# la cible, puis seulement la source est supprimée, de sorte qu'une copie entière existe toujours sous un
# vrai nom.
fopa_move2() { # source cible [racine-source racine-cible [numéro]]
    if fopa_is "$1" && [ ! -L "$1" ] && fopa_is_read_only "$1"; then
        fopa_fail "$fopa_read_only" Déplacement "$1" "$2"; return
    fi
    if fopa_clash "$5" "$1"; then fopa_fail "$fopa_written" Déplacement2 "$1" "$2"; return; fi
    if [ "$1" = "$2" ]; then fopa_fail "$fopa_same" Déplacement2 "$1" "$2"; return; fi
    if ! { fopa_beneath "$3" "$1" && fopa_beneath "$4" "$2" && fopa_source_ok "$1" && fopa_deletable "$1" &&
        fopa_target_ok "$1" "$2" && fopa_to_temporary "$1" "$2" && fopa_into_place "$2"; }; then
        fopa_fail "$fopa_why" Déplacement2 "$1" "$2"; return
    fi
    fopa_out=$(rm -f -- "$1" 2>&1) || {
        fopa_reason; fopa_fail "$fopa_why$fopa_both" Déplacement2 "$1" "$2"; return
    }
    fopa_wrote "$5" "$1"
    fopa_done Déplacement2 "$1" "$2"
}

)SH";

// The list number must be 1 to 3, as it indexes the descriptions. Each line begins with a hash
// sign after the interpreter line, so the text has no effect when the script runs.
std::string shellHeader(int list, std::int32_t count) {
    std::string text = "#!/bin/sh\n";
    text += "# Folderpact, actions n°" + std::to_string(list) + " : " + kListDescriptions[list] + " (" +
            std::to_string(count) + (count == 1 ? " action).\n" : " actions).\n");
    text +=
        "# Chaque ligne fait ce que fait l'exécution, avec les mêmes vérifications : une action refusée est\n"
        "# écrite avec sa raison sur la sortie d'erreur et le script passe à la suivante ; chaque réussite "
        "est\n"
        "# écrite sur la sortie standard. Code de sortie : 1 si une action a échoué ou si le script a été\n"
        "# interrompu, 0 sinon.\n"
        "# Une copie passe par un fichier temporaire voisin de la cible, qui prend sa place une fois "
        "complet.\n"
        "# Attention : les suppressions sont définitives, rien ne passe par une corbeille.\n";
    return text;
}

// The numbers of the targets that two entries of the list write from different sources: only their lines
// need the clash check. 0 for every other entry.
std::vector<std::size_t> clashNumbers(const act* head) {
    // Keyed by target path, as the file system tells names apart.
    std::unordered_map<std::string, std::string, platform::NameHash, platform::NameEqual> firstSource;
    // Numbers start at 1, leaving 0 to mean that no check is needed. At run time number N names
    // the variable fopa_tN, where a successful write records its source so that a later write from
    // another source can be refused.
    std::unordered_map<std::string, std::size_t, platform::NameHash, platform::NameEqual> numbers;
    for (const act* entry = head; entry; entry = entry->next) {
        // A deletion writes no target, so it can neither claim one nor clash over one.
        if (!belongsToList(2, entry->kind) || entry->kind == ACT_DEL) continue;
        // emplace keeps the first source seen for a target, and later ones are compared with it.
        // With a to x, b to x and c to y, x gets number 1 and y gets none; a repeated a to x alone
        // would not give x a number.
        const auto [it, added] = firstSource.emplace(entry->dst, entry->src);
        if (!added && !platform::sameName(it->second, entry->src))
            numbers.emplace(entry->dst, numbers.size() + 1);
    }
    // A second pass is needed because the first entry for a target is met before any clash is
    // known, yet its line must carry the number too. The result has one slot per entry of the
    // chain, whatever its kind, so that a position in the chain is an index here.
    std::vector<std::size_t> result;
    for (const act* entry = head; entry; entry = entry->next) {
        const auto it = entry->kind == ACT_DEL ? numbers.end() : numbers.find(entry->dst);
        result.push_back(it == numbers.end() ? 0 : it->second);
    }
    return result;
}

// The roots the list's actions were planned under, numbered in the order they first appear: the script
// names each once, as fopa_root1, fopa_root2 ..., and each line gives the numbers of its paths' roots.
class Roots {
public:
    // Every root is numbered up front, source before destination, because the variables are
    // written into the script ahead of the lines that refer to them.
    explicit Roots(int list, const act* head) {
        for (const act* entry = head; entry; entry = entry->next) {
            if (!belongsToList(list, entry->kind)) continue;
            number(entry->src, entry->srcRoot);
            if (hasTarget(*entry)) number(entry->dst, entry->dstRoot);
        }
    }

    // 0 for a path planned without a root: its own directory is then trusted.
    std::size_t number(const std::string& path, std::uint32_t root) {
        // root is a length: the first root bytes of the path are the root directory. For
        // "/data/a.txt" a root of 5 gives "/data". A length beyond the path is treated as no root.
        if (root == kNoRoot || root > path.size()) return 0;
        // The size is read before the insertion, so the first root gets 1. A root already known
        // keeps its number, and the new one offered is dropped.
        const auto [it, added] = numbers_.emplace(path.substr(0, root), numbers_.size() + 1);
        // The hash map has no useful order, so the vector remembers which root came first, second
        // and so on.
        if (added) order_.push_back(it->first);
        return it->second;
    }

    // Position i yields fopa_root(i + 1), the same number that number() handed out. In the script,
    // fopa_beneath removes this prefix from a path and refuses the action if a directory between
    // root and file is a symbolic link.
    std::string variables() const {
        std::string text;
        for (std::size_t i = 0; i < order_.size(); ++i)
            text += "fopa_root" + std::to_string(i + 1) + "=" + shellQuoted(order_[i]) + "\n";
        return text;
    }

    // Tells which kinds use dst. The constructor and shellLine must agree on this, or a line could
    // cite a root whose variable was never written.
    static bool hasTarget(const act& entry) {
        return entry.kind == ACT_COPY || entry.kind == ACT_MOVE || entry.kind == ACT_MOVE2;
    }

private:
    std::unordered_map<std::string, std::size_t> numbers_;
    std::vector<std::string> order_;
};

// "fopa_copy 'src' 'dst' 1 2", the numbers (roots, then a clash number) left out when they say nothing.
void shellLine(const act& entry, Roots& roots, std::size_t clashNumber, std::string& bytes) {
    bytes += kShellFunctions[entry.kind];
    bytes += " " + shellQuoted(entry.src);
    // The constructor has already registered this root, so the call only looks its number up. A
    // root first met here would get a number after the variables had been written.
    const std::size_t srcRoot = roots.number(entry.src, entry.srcRoot);
    if (!Roots::hasTarget(entry)) {
        // The one-path functions take the root as their second argument and treat an absent one as
        // 0.
        if (srcRoot != 0) bytes += " " + std::to_string(srcRoot);
        bytes += "\n";
        return;
    }
    bytes += " " + shellQuoted(entry.dst);
    const std::size_t dstRoot = roots.number(entry.dst, entry.dstRoot);
    // The shell functions read these by position: third and fourth are the roots, fifth the clash
    // number. Both roots are therefore written, even as 0, once any of the three matters: a clash
    // number 3 without roots gives 0 0 3.
    if (srcRoot != 0 || dstRoot != 0 || clashNumber != 0)
        bytes += " " + std::to_string(srcRoot) + " " + std::to_string(dstRoot);
    if (clashNumber != 0) bytes += " " + std::to_string(clashNumber);
    bytes += "\n";
}

Script shellScript(int list, const act* head) {
    Script script;
    std::int32_t count = 0;
    // Counted in a separate pass because the header states the number of actions before the first
    // of them is written.
    for (const act* entry = head; entry; entry = entry->next)
        if (belongsToList(list, entry->kind)) ++count;
    // An empty list has an empty script, as it always had: nothing to run.
    if (count == 0) return script;
    Roots roots(list, head);
    // The functions must be defined before the first call, since sh runs a script from top to
    // bottom. The variables precede them and are looked up only when a function runs.
    script.bytes =
        shellHeader(list, count) + "\n" + reasonVariables() + roots.variables() + kShellFunctionsText;
    // Clashes are computed for list 2 alone, the only one clashNumbers examines; the other lists
    // pass 0 on each line.
    const std::vector<std::size_t> numbers = list == 2 ? clashNumbers(head) : std::vector<std::size_t>();
    std::size_t index = 0;
    // The index advances for skipped entries too, matching the numbers, which have a slot for each
    // entry of the chain.
    for (const act* entry = head; entry; entry = entry->next, ++index)
        if (belongsToList(list, entry->kind))
            shellLine(*entry, roots, numbers.empty() ? 0 : numbers[index], script.bytes);
    // fopa_fail sets this variable to 1 and nothing sets it back, so one failure anywhere decides
    // the exit status while the remaining actions still run.
    script.bytes += "\nexit \"$fopa_failed\"\n";
    return script;
}

ExportResult written(const std::string& file, std::string_view bytes, platform::NewFile made) {
    std::string refusedLink;
    // The link path is used only when the error is kErrForeignLink, where the user needs to know
    // which link stood in the way; other errors are explained by their text alone.
    const platform::OsError error = platform::writeFileAtomically(file, bytes, made, &refusedLink);
    if (error == platform::kErrForeignLink)
        return {false, "Exportation impossible dans " + file + " : " + platform::errorText(error) + " : " +
                           refusedLink};
    if (error != platform::kOk)
        return {false, "Exportation impossible dans " + file + " : " + platform::errorText(error)};
    return {true, "Exportation OK dans " + file};
}

}  // namespace

std::string defaultScriptName(int list, ScriptFormat format) {
    return "actions" + std::to_string(list) + (format == ScriptFormat::Batch ? ".bat" : ".sh");
}

Script buildScript(int list, const act* head, ScriptFormat format) {
    // Only the batch form can refuse a path. Shell quoting can express any byte of it, so this
    // branch leaves unwritablePath unset.
    if (format == ScriptFormat::Shell) return shellScript(list, head);
    Script script;
    for (const act* entry = head; entry; entry = entry->next) {
        if (!belongsToList(list, entry->kind)) continue;
        if (!batchLine(*entry, script)) {
            // Drops the lines already built, so a caller never receives a script that stops
            // halfway through the list; the reason and the path remain.
            script.bytes.clear();
            return script;
        }
    }
    return script;
}

ExportResult exportScript(int list, const act* head, const std::string& file, ScriptFormat format) {
    const Script script = buildScript(list, head, format);
    // The refusal is tested before anything is written, so a file already at that place keeps its
    // content when a path cannot be expressed.
    if (script.unwritablePath)
        return {false, "Exportation impossible dans " + file + " : le chemin \"" + *script.unwritablePath +
                           "\" " + script.reason};
    // The sh script asks for a file that can be run directly, while the batch file leaves its
    // permissions to the umask.
    return written(
        file, script.bytes,
        format == ScriptFormat::Shell ? platform::NewFile::Executable : platform::NewFile::AsUmask);
}

// The number and the list head must go together: the number selects which kinds are accepted, and
// entries of other kinds are skipped without an error.
ExportResult exportScript1(const ActionLists& lists, const std::string& file, ScriptFormat format) {
    return exportScript(1, lists.actList1, file, format);
}

ExportResult exportScript2(const ActionLists& lists, const std::string& file, ScriptFormat format) {
    return exportScript(2, lists.actList2, file, format);
}

ExportResult exportScript3(const ActionLists& lists, const std::string& file, ScriptFormat format) {
    return exportScript(3, lists.actList3, file, format);
}

// Each line gets the ending, the last one included, so an empty log gives an empty text rather
// than one blank line.
std::string logText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + kLogLineEnd;
    return text;
}

// Uses the same writer as the scripts, so success and failure are worded alike, but asks for a
// private file.
ExportResult exportLog(const std::vector<std::string>& lines, const std::string& file) {
    return written(file, logText(lines), platform::NewFile::Private);
}

}  // namespace fopa
