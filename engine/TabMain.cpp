/*
 * Turns a scan of one working directory into an inventory and into the French texts shown for it.
 * walkSide fills the inventory that inventoryOf picks for the side and returns a SideScan, which
 * scanProblemsMessage later reads to build one message. walkSide does not empty the inventory, so
 * freeSide has to run before a side is scanned again. The remaining functions hold no state and
 * only format or compare strings.
 */
#include "engine/TabMain.h"

#include <algorithm>

#include "platform/Platform.h"

namespace fopa {

namespace {

const char* sideName(Side side) {
    return side == Side::R1 ? "R1" : "R2";
}

// An entry directly under the root has an empty path, so "" and "sub1" give "/sub1", while "/sub1"
// and "f.txt" give "/sub1/f.txt".
std::string joined(const std::string& path, const std::string& name) {
    std::string line;
    line.reserve(path.size() + 1 + name.size());
    line += path;
    line += platform::kSep;
    line += name;
    return line;
}

// "1 sous-répertoire n'a pas pu être lu", "3 sous-répertoires n'ont pas pu être lus".
std::string counted(std::size_t count, const char* one, const char* many) {
    // Zero would take the plural here, but callers return before counting nothing.
    return std::to_string(count) + (count == 1 ? one : many);
}

// The first few unreadable sub-directories with the reason each gave when the walk met it.
std::vector<std::pair<std::string, platform::OsError>> withReasons(const WalkReport& report) {
    std::vector<std::pair<std::string, platform::OsError>> named;
    // Caps the list at kNamedUnreadable; addUnreadable gets the full total from the report, so the
    // two sizes may differ.
    const std::size_t shown = std::min(report.unreadableDirs.size(), kNamedUnreadable);
    for (std::size_t i = 0; i < shown; ++i)
        named.emplace_back(report.unreadableDirs[i], report.unreadableError(i));
    return named;
}

void addUnreadable(std::string& message, const SideScan& scan) {
    const std::size_t count = scan.report.unreadableDirs.size();
    if (count == 0) return;
    message +=
        "\n=> " +
        counted(count, " sous-répertoire n'a pas pu être lu :", " sous-répertoires n'ont pas pu être lus :");
    for (const auto& [path, error] : scan.namedUnreadable) {
        message += "\n   " + path;
        // An entry whose error is kOk has no reason to give, so its path stands alone.
        if (error != platform::kOk) message += " : " + platform::errorText(error);
    }
    // With 8 unreadable sub-directories and 5 named, the last line reads "... 3 autres"; with 5 or
    // fewer there is no such line.
    if (count > scan.namedUnreadable.size())
        message += "\n   ... " + counted(count - scan.namedUnreadable.size(), " autre", " autres");
}

void addLinks(std::string& message, const SideScan& scan) {
    const std::int64_t links = scan.report.symlinksSkipped;
    if (links == 0) return;
    message += "\n=> " +
               counted(std::size_t(links), " lien symbolique ignoré", " liens symboliques ignorés") +
               " (les liens ne sont jamais suivis)";
}

// Ours, left by a copy that was cut short: never offered as the user's files.
void addTemporaries(std::string& message, const SideScan& scan) {
    const std::int64_t temporaries = scan.report.temporariesSkipped;
    if (temporaries == 0) return;
    message +=
        "\n=> " +
        counted(std::size_t(temporaries), " fichier temporaire ignoré", " fichiers temporaires ignorés") +
        " (restes d'une copie interrompue)";
}

// The desktop's trash is the user's bin, not their files: never walked, so never copied nor deleted.
void addTrashes(std::string& message, const SideScan& scan) {
    const std::int64_t trashes = scan.report.trashesSkipped;
    if (trashes == 0) return;
    message += "\n=> " +
               counted(std::size_t(trashes), " corbeille laissée de côté", " corbeilles laissées de côté") +
               " (jamais parcourues)";
}

}  // namespace

Inventory& inventoryOf(ProgramState& state, Side side) {
    return side == Side::R1 ? state.r1 : state.r2;
}

std::string withoutTrailingSeparator(std::string text) {
    // At most one character goes: a text ending in two separators keeps the first.
    if (platform::hasTrailingSeparator(text)) text.pop_back();
    return text;
}

void freeSide(ProgramState& state, Side side) {
    inventoryOf(state, side) = {};
}

SideScan walkSide(ProgramState& state, Side side, const std::string& directory, const std::string& filter,
                  bool includeSubDirs, Pump& pump, platform::FileOps& ops, ScanProgress* progress) {
    // Both overloads share one walk; this one only builds the Filter from its text.
    return walkSide(state, side, directory, Filter(filter), includeSubDirs, pump, ops, progress);
}

SideScan walkSide(ProgramState& state, Side side, const std::string& directory, const Filter& filter,
                  bool includeSubDirs, Pump& pump, platform::FileOps& ops, ScanProgress* progress) {
    SideScan scan;
    // Set before the directory is checked, so a missing directory also counts as a scan that ran.
    // Callers must ask failed(), not done, before planning from this side.
    scan.done = true;
    scan.directory = directory;
    if (!ops.DirectoryExists(directory)) {
        scan.missing = true;
        return scan;
    }
    WalkContext ctx{state, pump, ops, nullptr, {}};
    ctx.progress = progress;
    // The enum values are the walk modes, 1 for R1 and 2 for R2, so renumbering Side would change
    // what is passed here.
    walkTree(ctx, int(side), directory, filter, "", includeSubDirs, platform::kAttrAny);
    scan.report = std::move(ctx.report);
    // Reads the report from its new place in scan, so it must follow the move out of ctx.
    scan.namedUnreadable = withReasons(scan.report);
    return scan;
}

std::string listingLine(const rep& entry) {
    return joined(entry.path, entry.name);
}

std::string listingLine(const fic& entry) {
    return joined(entry.path, entry.name);
}

std::string dirCountText(std::int32_t count) {
    return "Répertoires trouvés : " + std::to_string(count);
}

std::string fileCountText(std::int32_t count) {
    return "Fichiers trouvés : " + std::to_string(count);
}

std::string lastScannedText(Side side, const std::string& directory) {
    return std::string("Répertoire ") + sideName(side) + " : " + directory;
}

std::string missingDirectoryMessage(const std::string& text) {
    // Line feed before carriage return: the message has always been written so.
    return "Ce répertoire n'existe pas !\n\r=> " + text;
}

std::string scanProgressText(std::int64_t entries, const std::string& directory) {
    // Zero takes the singular, as French requires: "0 élément trouvé", then "2 éléments trouvés".
    const char* found = entries > 1 ? " éléments trouvés" : " élément trouvé";
    return std::to_string(entries) + found + " — lecture de " + directory;
}

std::string scanProblemsMessage(Side side, const SideScan& scan) {
    // A stopped scan leaves the stop line instead.
    if (scan.missing || scan.report.stopped) return {};
    const WalkReport& report = scan.report;
    // Links are never followed by design: alone they make no scan incomplete and ask for no message, they
    // are only counted beside real failures.
    if (!report.rootFailed && report.unreadableDirs.empty()) return {};
    std::string message = std::string("Parcours de ") + sideName(side) + " incomplet : " + scan.directory;
    if (report.rootFailed)
        message += "\n=> ce répertoire n'a pas pu être lu : " + platform::errorText(report.rootError);
    // Each helper adds nothing when its count is zero, so a root failure alone leaves just the two
    // lines above.
    addUnreadable(message, scan);
    addLinks(message, scan);
    addTemporaries(message, scan);
    addTrashes(message, scan);
    return message;
}

// Compares text only: "/a" and "/a/" differ, as do a link and its target, so both texts should
// have lost their trailing separator first.
bool sameWorkingDirectory(const std::string& r1, const std::string& r2) {
    return r1 == r2;
}

}  // namespace fopa
