// Listing files: one side's inventory saved to disk, optionally with the digest prefix of every file, and
// read back later in place of a scan. A listing is three files of fixed-size little-endian records that share
// one name but for its last character: the main file (a header), the directory list ("1") and the file list
// ("2").
//
// Stored paths use this platform's own separator, exactly as the inventory holds them ("" or "/a/b"). The
// header's root is a path of this platform too, so a listing only ever makes sense on the kind of system that
// wrote it; translating the separator would buy no portability and would corrupt names that contain the
// other platform's separator (a backslash is an ordinary character in a POSIX name). A listing whose paths
// use another separator is refused on import, not half understood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Func.h"
#include "core/Ports.h"

namespace fopa {

// Record sizes and field widths of the three files.
inline constexpr std::size_t kListingHeaderSize = 268;
inline constexpr std::size_t kListingDirRecordSize = 512;
inline constexpr std::size_t kListingFileRecordSize = 564;
inline constexpr std::size_t kListingTextMax = 255;      // root, path and name fields: bytes after the length
inline constexpr std::size_t kListingStampTextMax = 10;  // date and time texts, for human readers only
inline constexpr std::size_t kListingHashMax = 16;

// The window's texts around an export and an import.
inline constexpr std::string_view kListingDefaultExtension = "fp0";
inline constexpr std::string_view kListingDialogFilter = "Fichiers FoPa (FP0)|*.fp0";
inline constexpr std::string_view kDigestQuestionTitle = "MD5";
inline constexpr std::string_view kDigestQuestion = "Voulez-vous exporter les MD5 ?";
inline constexpr std::string_view kExportProgressBar = "pbExport";
std::string exportOkMessage(const std::string& mainName);  // "Exportation OK dans : " + name
std::string importOkMessage(const std::string& mainName);  // "Importation OK dans : " + name

// The three names of a listing.
struct ListingNames {
    std::string main;   // as chosen
    std::string dirs;   // last character replaced by "1"
    std::string files;  // last character replaced by "2"
};

// The names derived from the main file's name, or the reason they cannot be used (empty, a directory, or a
// main name that one of its derived names would overwrite).
struct ListingNamesResult {
    std::optional<ListingNames> names;
    std::string error;
};
ListingNamesResult listingNames(const std::string& mainName);

// The main file's content.
struct ListingHeader {
    std::int32_t repCount = 0;
    std::int32_t ficCount = 0;
    bool withDigests = false;
    std::string root;  // the working directory's text at the time of the export
};

// The digest prefix of a file's whole content, or nullopt when it cannot be read.
using DigestPrefixFn = std::function<std::optional<std::string>(const std::string& fullPath)>;
// md5::fileDigest, then md5::digestPrefix.
std::optional<std::string> fileDigestPrefix(const std::string& fullPath);

struct ListingExportResult {
    std::string error;     // names the file or the entry and the reason; empty on success
    bool stopped = false;  // the user stopped it while the records were built: no file was touched
    bool ok() const { return error.empty() && !stopped; }
};

// Writes the side's inventory as the listing `mainName` with `root` as its working directory. With digests,
// each file's prefix is computed now from root + path + separator + name ("0" when unreadable); otherwise
// every hash is "0". Sets the bar pbExport (maximum, position 0, one step per record it counts) and pumps
// after each record; the window shows the bar before and hides it after. A root, path or name longer than its
// field fails before anything is read or written. The records are built first, then each file replaces its
// namesake whole (platform::writeFileAtomically), the lists first and the main file last. Nothing in memory
// changes. A stop asked through the pump is obeyed while the records are built, never between the files.
ListingExportResult exportListing(const std::string& mainName, const Inventory& side, const std::string& root,
                                  bool withDigests, Progress& progress, Pump& pump,
                                  const DigestPrefixFn& digest = fileDigestPrefix);

// A listing read back: a new inventory (owned here until released), or the reason it was refused. Move-only,
// as the inventory it holds.
class ListingImport {
public:
    bool ok() const { return error_.empty() && !stopped_; }
    // The user stopped the reading: nothing is handed over.
    bool stopped() const { return stopped_; }
    // The file and the reason; empty on success.
    const std::string& error() const { return error_; }
    // For the counts, the working directory's edit and its label; all zero and empty unless ok().
    const ListingHeader& header() const { return header_; }
    // The records in file order; empty unless ok().
    const Inventory& inventory() const { return inventory_; }
    // Hands the inventory over; this object is left empty.
    Inventory release();

private:
    friend ListingImport importListing(const std::string& mainName, Pump& pump);
    std::string error_;
    bool stopped_ = false;
    ListingHeader header_;
    Inventory inventory_;
};

// Reads the three files of the listing `mainName` into a new inventory, pumping after each record; a stop
// asked through the pump ends the reading and hands over nothing. Refused as
// a whole when a file is missing or unreadable, when the main file is not exactly one header, when a list
// ends inside a record or holds another number of records than the header says, or when any record is
// invalid: a length byte beyond its field, a path that is neither "" nor separator-led with no empty, "." or
// ".." part, a name that is empty, "." or "..", or holds a separator, a NUL byte anywhere, an impossible
// stamp. Sizes are read unsigned. A file counts as hashed only when the listing carries digests and its hash
// is 16 lower-case hexadecimal digits, not the empty-content prefix with a non-zero size; otherwise its hash
// is "0".
ListingImport importListing(const std::string& mainName, Pump& pump);

// When the import succeeded, frees the side's files, then its directories, and puts the listing's in their
// place; true then. A refused import leaves the side as it was.
bool replaceInventory(Inventory& side, ListingImport& imported);

// The longest start of `text` that fits `maxBytes` without splitting a UTF-8 sequence.
std::string_view cutToField(std::string_view text, std::size_t maxBytes);

}  // namespace fopa
