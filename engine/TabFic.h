// The file search: duplicates (pass D), files only in R1 (pass E), files only in R2 (pass F) and files under
// the same relative path that changed (pass G), each decision shown as a line and planned into action list 2.
// The file system is only read: contents for digests, identities of possible duplicates, the devices of
// moves, and the modification times of scanned pairs that share a stamp but not a size.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/DigestCache.h"
#include "core/Func.h"
#include "core/Parallel.h"
#include "core/Ports.h"
#include "core/md5.h"
#include "engine/Settings.h"
#include "platform/Devices.h"
#include "platform/FileSystem.h"

namespace fopa {

// What the duplicate search asks of the file system, replaceable so tests can count or fail the reads.
struct FileSearchOptions {
    // The digest of a file's whole content; nullopt when it cannot be read.
    std::function<std::optional<md5::Digest>(const std::string& path)> digest = md5::fileDigest;
    // Device and inode of a file, to reject a candidate that is F1's own file under another path.
    std::function<std::optional<platform::FileId>(const std::string& path)> fileId = platform::fileId;
    // The first bytes of a file (at most `limit`) and its versions as it was opened and as they were read
    // (its identity among them), read before any digest; with Wait::MemoryOnly, kErrNotInMemory (`opened`
    // set) for a file whose bytes are not all in memory.
    std::function<platform::OsError(const std::string& path, std::size_t limit, std::string& bytes,
                                    platform::FileVersion& opened, platform::FileVersion& ended,
                                    platform::Wait wait)>
        firstBytes = [](const std::string& path, std::size_t limit, std::string& bytes,
                        platform::FileVersion& opened, platform::FileVersion& ended, platform::Wait wait) {
            return platform::readFirstBytes(path, limit, bytes, opened, ended, wait);
        };
    // Whether a device rotates: there the files whose data is not in memory are brought into memory by
    // one reader, in inode order, before the pool reads them (engine/DiskOrder.h). When null, or when the
    // device of neither root rotates, the pool reads every file as it comes.
    std::function<platform::Rotation(std::uint64_t device)> rotation = platform::deviceRotation;
    // On a rotating disk's reader: brings the first `length` bytes of a file into memory, for a worker to
    // read them from there; and tells the system of the first bytes of a file read soon (a hint).
    std::function<void(const std::string& path, std::uint64_t length)> fetch = platform::readIntoMemory;
    std::function<void(const std::string& path, std::uint64_t length)> willRead = platform::willRead;
    // Threads that read first blocks and digests ahead of the decision walk, for the files whose other
    // criteria can still match; 0 leaves every read to the walk, one file at a time.
    unsigned workers = defaultWorkers();
    // Digests kept from earlier searches, and where this one keeps those it reads; none when null.
    DigestCache* cache = nullptr;
    // R2 paths ("/sub/name") to take for the R1 path they map to when pairing by path: one file spelt two
    // ways (two-way synchronisation, engine/NameKeys.h). None when null: names pair byte for byte.
    const std::unordered_map<std::string, std::string>* joinedNames = nullptr;
};

// Pass D: for each file F1 of R1, the first candidate (from R2, or from the R1 entries after F1 when R1 and
// R2 are one directory) that meets every checked criterion, with the groups DC, DB, DA. Keeps the digest
// prefixes it computes in the entries (fic.hash, fic.hashed). A stop asked through the pump while digests are
// read ahead ends the reading within a file or two and the pass with nothing planned.
void findDuplicates(Inventory& r1, Inventory& r2, SettingsReader settings, PlanView& view, Progress& progress,
                    Pump& pump, ActionLists& lists, const FileSearchOptions& options = {});

// Pass E: files of R1 with no file of the same relative path and name in R2 (groups EB, EA).
void findOnlyInR1(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists);

// Pass F: files of R2 with no file of the same relative path and name in R1 (groups FB, FA).
void findOnlyInR2(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists);

// Pass G: pairs of files under the same relative path and name whose stamps differ, or, both scanned, whose
// sizes differ under one stamp (groups GB, GC, GA). Of the two, the newer has the later stamp; under one
// stamp, the later modification time to the nanosecond, and R1's when those are equal or cannot be read.
void findSamePath(const Inventory& r1, const Inventory& r2, SettingsReader settings, PlanView& view,
                  Progress& progress, Pump& pump, ActionLists& lists);

// The file search without its window parts: resets copyTotalKB, empties actList2 and the bars pbD to pbG,
// then runs the passes D, E, F, G in this order, filling each bar when its pass ends.
void runFileSearch(Inventory& r1, Inventory& r2, SettingsReader settings, PlanView& view, Progress& progress,
                   Pump& pump, ActionLists& lists, const FileSearchOptions& options = {});

}  // namespace fopa
