#include "core/Listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/md5.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fopa {

namespace {

using platform::kSep;

// Field offsets. Every byte not covered by a field is written as zero and never read.
namespace header {
constexpr std::size_t kRepCount = 0, kFicCount = 4, kWithDigests = 8, kRoot = 9, kRootField = 256;
}
namespace dirRecord {
constexpr std::size_t kPath = 0, kName = 256;
}
namespace fileRecord {
constexpr std::size_t kPath = 0, kName = 256, kSize = 512, kDate = 516, kTime = 527, kStamp = 540,
                      kHash = 544;
}
constexpr std::size_t kTextField = kListingTextMax + 1;
constexpr std::size_t kStampTextField = kListingStampTextMax + 1;
constexpr std::size_t kHashField = kListingHashMax + 1;

using Bytes = std::string;

// ---- Field encoding ----

void putLe32(Bytes& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getLe32(std::string_view record, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(record[offset + i])} << (8 * i);
    return value;
}

// A length byte, then the text; the caller has made sure the text fits.
void putText(Bytes& record, std::size_t offset, std::string_view text) {
    record[offset] = static_cast<char>(text.size());
    record.replace(offset + 1, text.size(), text);
}

// The text of a short-string field, or nullopt when its length byte points past the field.
std::optional<std::string> getText(std::string_view record, std::size_t offset, std::size_t field) {
    const std::size_t length = static_cast<unsigned char>(record[offset]);
    if (length > field - 1) return std::nullopt;
    return std::string(record.substr(offset + 1, length));
}

std::string lineOf(const std::string& path, const std::string& name) {
    return path + kSep + name;
}

// ---- Export ----

std::string exportFailure(const std::string& file, const std::string& reason) {
    return "Exportation impossible : " + file + "\n=> " + reason;
}

std::string tooLong(const char* what, std::size_t bytes, const std::string& entry) {
    return std::string(what) + " trop long pour son champ (" + std::to_string(bytes) + " octets, " +
           std::to_string(kListingTextMax) + " au plus) : " + entry;
}

// The first text of the listing that does not fit its field, as an export failure; "" when all fit. Checked
// before anything is written, so a long inventory fails at once and no digest is computed in vain.
std::string firstTooLong(const ListingNames& names, const Inventory& side, const std::string& root) {
    if (root.size() > kListingTextMax)
        return exportFailure(names.main, tooLong("Répertoire", root.size(), root));
    for (const rep* r = side.dirs; r; r = r->next) {
        if (r->path.size() > kListingTextMax)
            return exportFailure(names.dirs, tooLong("Chemin", r->path.size(), lineOf(r->path, r->name)));
        if (r->name.size() > kListingTextMax)
            return exportFailure(names.dirs, tooLong("Nom", r->name.size(), lineOf(r->path, r->name)));
    }
    for (const fic* f = side.files; f; f = f->next) {
        if (f->path.size() > kListingTextMax)
            return exportFailure(names.files, tooLong("Chemin", f->path.size(), lineOf(f->path, f->name)));
        if (f->name.size() > kListingTextMax)
            return exportFailure(names.files, tooLong("Nom", f->name.size(), lineOf(f->path, f->name)));
    }
    return {};
}

Bytes headerBytes(const ListingHeader& h) {
    Bytes record(kListingHeaderSize, '\0');
    putLe32(record, header::kRepCount, static_cast<std::uint32_t>(h.repCount));
    putLe32(record, header::kFicCount, static_cast<std::uint32_t>(h.ficCount));
    record[header::kWithDigests] = h.withDigests ? 1 : 0;
    putText(record, header::kRoot, h.root);
    return record;
}

Bytes dirRecordBytes(const rep& r) {
    Bytes record(kListingDirRecordSize, '\0');
    putText(record, dirRecord::kPath, r.path);
    putText(record, dirRecord::kName, r.name);
    return record;
}

Bytes fileRecordBytes(const fic& f, std::string_view hash) {
    Bytes record(kListingFileRecordSize, '\0');
    putText(record, fileRecord::kPath, f.path);
    putText(record, fileRecord::kName, f.name);
    // The field is 32 bits wide: the low bits of larger sizes.
    putLe32(record, fileRecord::kSize, static_cast<std::uint32_t>(f.size));
    putText(record, fileRecord::kDate, cutToField(f.date(), kListingStampTextMax));
    putText(record, fileRecord::kTime, cutToField(f.time(), kListingStampTextMax));
    putLe32(record, fileRecord::kStamp, f.stamp);
    putText(record, fileRecord::kHash, hash.substr(0, kListingHashMax));
    return record;
}

class Exporter {
public:
    Exporter(const Inventory& side, std::string root, bool withDigests, Progress& progress, Pump& pump,
             const DigestPrefixFn& digest)
        : side_(side),
          root_(std::move(root)),
          withDigests_(withDigests),
          progress_(progress),
          pump_(pump),
          digest_(digest) {}

    // The failure naming the file that could not be written, if any.
    ListingExportResult run(const ListingNames& names) {
        progress_.setMaximum(bar(), countOf(side_.files) + (withDigests_ ? 0 : countOf(side_.dirs)));
        progress_.setPosition(bar(), 0);
        const Bytes dirs = dirsBytes();
        const Bytes files = stopped_ ? Bytes() : filesBytes();
        // Stopped before the first file is written, so an older listing of the same name stays whole.
        if (stopped_) return {{}, true};
        // Each file appears whole or not at all; the main file goes last, so an older listing of the same
        // name is only ever shown as complete once all three are in place.
        const std::pair<const std::string*, const Bytes*> order[] = {
            {&names.dirs, &dirs}, {&names.files, &files}, {&names.main, nullptr}};
        for (const auto& [name, bytes] : order) {
            const platform::OsError error =
                platform::writeFileAtomically(*name, bytes ? *bytes : headerBytes(header()));
            if (error != platform::kOk) return {exportFailure(*name, platform::errorText(error))};
        }
        return {};
    }

private:
    static std::string bar() { return std::string(kExportProgressBar); }

    ListingHeader header() const { return {countOf(side_.dirs), countOf(side_.files), withDigests_, root_}; }

    Bytes dirsBytes() {
        Bytes bytes;
        bytes.reserve(std::size_t(countOf(side_.dirs)) * kListingDirRecordSize);
        for (const rep* r = side_.dirs; r; r = r->next) {
            bytes += dirRecordBytes(*r);
            // With digests the bar counts only the files, whose digests take the time.
            if (!withDigests_) progress_.step(bar());
            pump_.pump();
            if (stopAsked()) break;
        }
        return bytes;
    }

    Bytes filesBytes() {
        Bytes bytes;
        bytes.reserve(std::size_t(countOf(side_.files)) * kListingFileRecordSize);
        for (const fic* f = side_.files; f; f = f->next) {
            bytes += fileRecordBytes(*f, hashOf(*f));
            progress_.step(bar());
            pump_.pump();
            if (stopAsked()) break;
        }
        return bytes;
    }

    bool stopAsked() {
        if (pump_.stopRequested()) stopped_ = true;
        return stopped_;
    }

    // Computed from the content now: the inventory's own hash may be stale or missing.
    std::string hashOf(const fic& f) const {
        if (!withDigests_) return "0";
        return digest_(root_ + f.path + kSep + f.name).value_or("0");
    }

    const Inventory& side_;
    const std::string root_;  // one root for the header and every digest, whatever the window does meanwhile
    const bool withDigests_;
    Progress& progress_;
    Pump& pump_;
    const DigestPrefixFn& digest_;
    bool stopped_ = false;
};

// ---- Import ----

std::string importFailure(const std::string& file, const std::string& reason) {
    return "Importation impossible : " + file + "\n=> " + reason;
}

std::string recordReason(std::size_t index, const std::string& reason) {
    return "enregistrement " + std::to_string(index + 1) + " : " + reason;
}

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Why a stored relative path cannot be used, or "".
std::string pathProblem(std::string_view path) {
    if (path.empty()) return {};
    if (holdsNul(path)) return "octet NUL dans le chemin";
    if (path.front() != kSep) return "chemin sans séparateur en tête";
    std::size_t start = 1;
    while (true) {
        const std::size_t end = std::min(path.find(kSep, start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) return "chemin avec une partie vide";
        if (part == "." || part == "..") return "chemin avec une partie \"" + std::string(part) + "\"";
        if (end == path.size()) return {};
        start = end + 1;
    }
}

// Why a stored name cannot be used, or "".
std::string nameProblem(std::string_view name) {
    if (name.empty()) return "nom vide";
    if (holdsNul(name)) return "octet NUL dans le nom";
    if (name.find(kSep) != std::string_view::npos) return "nom contenant un séparateur";
    if (name == "." || name == "..") return "nom \"" + std::string(name) + "\"";
    return {};
}

std::string lengthOutOfRange(const char* field) {
    return std::string("octet de longueur hors limites dans le champ ") + field;
}

bool isDigestPrefix(std::string_view hash) {
    if (hash.size() != kListingHashMax) return false;
    for (const char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A hash the search may trust. The empty-content prefix on a non-empty file cannot be that file's digest: it
// marks a file that could not be read when the listing was written.
bool trustedHash(bool withDigests, std::string_view hash, std::int64_t size) {
    return withDigests && isDigestPrefix(hash) && !(hash == md5::kEmptyPrefix && size != 0);
}

// One open file read whole records at a time.
class RecordFile {
public:
    explicit RecordFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        if (!file_) error_ = errno != 0 ? errno : EIO;
    }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() {
        if (file_) std::fclose(file_);
    }

    // Fills `record` with up to record.size() bytes; returns how many were read. Sets error() on failure.
    std::size_t read(Bytes& record) {
        if (!file_) return 0;
        const std::size_t got = std::fread(record.data(), 1, record.size(), file_);
        if (got < record.size() && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
        return got;
    }
    platform::OsError error() const { return error_; }

private:
    std::FILE* file_;
    platform::OsError error_ = platform::kOk;
};

std::string countReason(std::size_t read, std::int32_t announced) {
    return std::to_string(read) + " enregistrements, l'en-tête en annonce " + std::to_string(announced);
}

// Reads the `announced` records of `path` through `take` (which returns a reason to stop); "" or the reason
// the file was refused. The file must end on a record boundary, after exactly the records the header counts:
// anything else means the file was cut or does not belong to this header. A longer file stops being read
// at the first record too many.
template <typename Take>
std::string readRecords(const std::string& path, std::size_t size, std::int32_t announced, Take&& take) {
    RecordFile file(path);
    Bytes record(size, '\0');
    for (std::size_t count = 0;; ++count) {
        const std::size_t got = file.read(record);
        if (file.error() != platform::kOk) return platform::errorText(file.error());
        if (got == 0) return count == std::size_t(announced) ? std::string() : countReason(count, announced);
        if (got < size)
            return "enregistrement " + std::to_string(count + 1) + " incomplet (" + std::to_string(got) +
                   " octets sur " + std::to_string(size) + ")";
        if (count == std::size_t(announced)) return "plus de " + countReason(count, announced);
        if (std::string reason = take(std::string_view(record), count); !reason.empty()) return reason;
    }
}

class Importer {
public:
    Importer(const ListingNames& names, Pump& pump) : names_(names), pump_(pump) {}

    // "" on success, else the failure naming the file.
    std::string run(ListingHeader& h, Inventory& inventory) {
        if (std::string reason = readHeader(h); !reason.empty()) return importFailure(names_.main, reason);
        std::string reason =
            readRecords(names_.dirs, kListingDirRecordSize, h.repCount,
                        [&](std::string_view r, std::size_t i) { return takeDir(r, i, inventory); });
        if (!reason.empty()) return importFailure(names_.dirs, reason);
        reason = readRecords(
            names_.files, kListingFileRecordSize, h.ficCount,
            [&](std::string_view r, std::size_t i) { return takeFile(r, i, h.withDigests, inventory); });
        if (!reason.empty()) return importFailure(names_.files, reason);
        return {};
    }

    bool stopped() const { return stopped_; }

private:
    std::string readHeader(ListingHeader& h) {
        RecordFile file(names_.main);
        Bytes record(kListingHeaderSize + 1, '\0');  // one byte more shows a file longer than a header
        const std::size_t got = file.read(record);
        if (file.error() != platform::kOk) return platform::errorText(file.error());
        if (got != kListingHeaderSize)
            return std::string(got < kListingHeaderSize ? "en-tête plus court" : "fichier plus long") +
                   " qu'un enregistrement (" + std::to_string(got) + " octets, " +
                   std::to_string(kListingHeaderSize) + " attendus)";
        return decodeHeader(record, h);
    }

    static std::string decodeHeader(std::string_view record, ListingHeader& h) {
        h.repCount = static_cast<std::int32_t>(getLe32(record, header::kRepCount));
        h.ficCount = static_cast<std::int32_t>(getLe32(record, header::kFicCount));
        if (h.repCount < 0 || h.ficCount < 0) return "nombre d'enregistrements négatif";
        const auto flag = static_cast<unsigned char>(record[header::kWithDigests]);
        if (flag > 1) return "indicateur MD5 invalide (" + std::to_string(flag) + ")";
        h.withDigests = flag == 1;
        h.root = *getText(record, header::kRoot, header::kRootField);  // 255 at most: always in range
        if (holdsNul(h.root)) return "octet NUL dans le répertoire";
        return {};
    }

    std::string takeDir(std::string_view record, std::size_t index, Inventory& inventory) {
        std::string path = *getText(record, dirRecord::kPath, kTextField);
        std::string name = *getText(record, dirRecord::kName, kTextField);
        if (std::string problem = entryProblem(path, name); !problem.empty())
            return recordReason(index, problem);
        addRep(inventory, std::move(path), std::move(name));
        pump_.pump();
        return stopAsked() ? std::string(kStopReason) : std::string();
    }

    std::string takeFile(std::string_view record, std::size_t index, bool withDigests, Inventory& inventory) {
        std::string path = *getText(record, fileRecord::kPath, kTextField);
        std::string name = *getText(record, fileRecord::kName, kTextField);
        if (std::string problem = entryProblem(path, name); !problem.empty())
            return recordReason(index, problem);
        // The date and time texts are never used, but a length beyond its field says the record is corrupt.
        if (!getText(record, fileRecord::kDate, kStampTextField))
            return recordReason(index, lengthOutOfRange("date"));
        if (!getText(record, fileRecord::kTime, kStampTextField))
            return recordReason(index, lengthOutOfRange("heure"));
        const std::optional<std::string> hash = getText(record, fileRecord::kHash, kHashField);
        if (!hash) return recordReason(index, lengthOutOfRange("hash"));
        const platform::Stamp stamp = getLe32(record, fileRecord::kStamp);
        if (!platform::isValidStamp(stamp))
            return recordReason(index, "horodatage impossible (" + hex(stamp) + ")");
        const std::int64_t size = getLe32(record, fileRecord::kSize);  // unsigned: sizes are never negative
        const bool hashed = trustedHash(withDigests, *hash, size);
        addFic(inventory, std::move(path), std::move(name), size, stamp,
               hashed ? std::string_view(*hash) : "0", hashed);
        pump_.pump();
        return stopAsked() ? std::string(kStopReason) : std::string();
    }

    // What ends the reading of the records when the user stopped it; never shown.
    static constexpr std::string_view kStopReason = "stopped";

    bool stopAsked() {
        if (pump_.stopRequested()) stopped_ = true;
        return stopped_;
    }

    static std::string entryProblem(std::string_view path, std::string_view name) {
        std::string problem = pathProblem(path);
        return problem.empty() ? nameProblem(name) : problem;
    }

    static std::string hex(std::uint32_t value) {
        char text[11];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return text;
    }

    const ListingNames& names_;
    Pump& pump_;
    bool stopped_ = false;
};

}  // namespace

std::string exportOkMessage(const std::string& mainName) {
    return "Exportation OK dans : " + mainName;
}

std::string importOkMessage(const std::string& mainName) {
    return "Importation OK dans : " + mainName;
}

ListingNamesResult listingNames(const std::string& mainName) {
    const auto refused = [&](const std::string& reason) {
        return ListingNamesResult{std::nullopt, "Nom de listing impossible : " + mainName + "\n=> " + reason};
    };
    if (mainName.empty()) return refused("nom vide");
    if (mainName.back() == kSep) return refused("c'est un nom de répertoire");
    // The last character, not the last byte: a name ending in a multi-byte letter keeps valid UTF-8.
    std::size_t last = mainName.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(mainName[last]) & 0xC0) == 0x80)
        --last;
    const std::string stem = mainName.substr(0, last);
    ListingNames names{mainName, stem + '1', stem + '2'};
    // A main name ending in "1" or "2" would be overwritten by one of its own lists.
    if (names.dirs == mainName || names.files == mainName)
        return refused("le fichier principal porterait le nom d'une de ses listes");
    return {names, {}};
}

std::optional<std::string> fileDigestPrefix(const std::string& fullPath) {
    const std::optional<md5::Digest> digest = md5::fileDigest(fullPath);
    if (!digest) return std::nullopt;
    return md5::digestPrefix(*digest);
}

std::string_view cutToField(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the sequence that did not fit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

ListingExportResult exportListing(const std::string& mainName, const Inventory& side, const std::string& root,
                                  bool withDigests, Progress& progress, Pump& pump,
                                  const DigestPrefixFn& digest) {
    const ListingNamesResult named = listingNames(mainName);
    if (!named.names) return {named.error};
    if (std::string failure = firstTooLong(*named.names, side, root); !failure.empty()) return {failure};
    return Exporter(side, root, withDigests, progress, pump, digest).run(*named.names);
}

Inventory ListingImport::release() {
    return std::exchange(inventory_, Inventory{});
}

ListingImport importListing(const std::string& mainName, Pump& pump) {
    ListingImport result;
    const ListingNamesResult named = listingNames(mainName);
    if (!named.names) {
        result.error_ = named.error;
        return result;
    }
    Importer importer(*named.names, pump);
    result.error_ = importer.run(result.header_, result.inventory_);
    if (importer.stopped()) {
        result.stopped_ = true;
        result.error_.clear();
    }
    // All or nothing: a refused listing hands over no records at all.
    if (!result.ok()) {
        result.inventory_ = {};
        result.header_ = {};
    }
    return result;
}

bool replaceInventory(Inventory& side, ListingImport& imported) {
    if (!imported.ok()) return false;
    side = imported.release();  // the side's files are freed first, then its directories
    return true;
}

}  // namespace fopa
