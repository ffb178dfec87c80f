// The scans of the two working directories without their window parts: the text the edit gets back, the
// walk into the side's inventory, the listing lines and counts, and the one message that names what a scan
// could not read. The window runs these steps in order and shows their results.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "platform/FileSystem.h"

namespace fopa {

// The working directory a scan fills: R1 (walk mode 1) or R2 (walk mode 2).
enum class Side { R1 = 1, R2 = 2 };

Inventory& inventoryOf(ProgramState& state, Side side);

// What the last scan of one side left, for the searches and the unattended runs that come after it.
struct SideScan {
    bool done = false;      // a scan of this side has run
    std::string directory;  // the text that was scanned, its trailing separator dropped
    bool missing = false;   // the text named no existing directory: nothing was walked
    std::string badBound;   // the message naming a bound that is none: nothing was walked
    WalkReport report;
    // The first few unreadable sub-directories with the reason each gave when the walk met it.
    std::vector<std::pair<std::string, platform::OsError>> namedUnreadable;

    // The root could not be walked, or the user stopped the walk: a search must not plan from this side
    // until it is scanned again.
    bool failed() const { return missing || !badBound.empty() || report.rootFailed || report.stopped; }
    // Something below the root was left out as well.
    bool incomplete() const { return failed() || !report.unreadableDirs.empty(); }
};

// How many unreadable sub-directories the scan message names; the rest are counted.
inline constexpr std::size_t kNamedUnreadable = 5;

// The text without one trailing separator; a root made of the separator alone stays as it is.
std::string withoutTrailingSeparator(std::string text);

// Frees the side's files, then its directories; the other side is untouched.
void freeSide(ProgramState& state, Side side);

// Walks `directory` into the side's inventory when it names an existing directory (the caller has freed the
// side). Mode 1 or 2, relative path "", every entry kind (mask 63). `progress`, when given, is told what the
// walk has found so far as it goes.
SideScan walkSide(ProgramState& state, Side side, const std::string& directory, const std::string& filter,
                  bool includeSubDirs, Pump& pump, platform::FileOps& ops, ScanProgress* progress = nullptr);
// The same with the filter read with its bounds.
SideScan walkSide(ProgramState& state, Side side, const std::string& directory, const Filter& filter,
                  bool includeSubDirs, Pump& pump, platform::FileOps& ops, ScanProgress* progress = nullptr);

// One listing line: the entry's relative path, a separator and its name ("/sub1", "/sub1/f.txt").
std::string listingLine(const rep& entry);
std::string listingLine(const fic& entry);

std::string dirCountText(std::int32_t count);                          // "Répertoires trouvés : 12"
std::string fileCountText(std::int32_t count);                         // "Fichiers trouvés : 12"
std::string lastScannedText(Side side, const std::string& directory);  // "Répertoire R1 : " + directory
std::string missingDirectoryMessage(const std::string& text);
// What a scan under way has found: "1234 éléments trouvés — lecture de /home/me/rep1/photos".
std::string scanProgressText(std::int64_t entries, const std::string& directory);

// The message naming what the scan could not read (root, sub-directories, links passed over), or "" when
// it read everything. A missing root has its own message and none of these.
std::string scanProblemsMessage(Side side, const SideScan& scan);

// R1 and R2 name the same directory when their texts are equal, letter case included.
bool sameWorkingDirectory(const std::string& r1, const std::string& r2);

}  // namespace fopa
