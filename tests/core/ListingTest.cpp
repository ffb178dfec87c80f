/*
 * Checks how an inventory of directories and files is exported to a three-file listing and
 * imported again. Expected bytes are built by hand at fixed offsets, so the layout is compared
 * with something other than the exporter. Small inventories go through exportListing into a
 * temporary folder, and the files there are then compared, read back with importListing, or
 * spoiled first to see the import refuse them. An accepted import reaches an inventory through
 * replaceInventory, which takes its lists over. The progress and pump recorders gather what the
 * operations report, and keep adding up across calls on one fixture.
 */
#include "core/Listing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/md5.h"
#include "tests/support/Pumps.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TempTree.h"

namespace fs = std::filesystem;
using namespace fopa;
using fopa::test::CountingPump;
using fopa::test::RecordingProgress;
using fopa::test::TempTree;

namespace {

// ---- The layouts, written out field by field at their offsets ----

std::string le32(std::uint32_t value) {
    // Lowest byte first, whatever the byte order of the machine running the test: 0x01020304
    // becomes 04 03 02 01.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A length byte, the text, zeros to the field's width.
std::string field(const std::string& text, std::size_t width) {
    // One byte holds the length, so a text may have at most 255 bytes, and it must be shorter than
    // the width because resize would silently cut it. A width of 11 thus leaves 10 bytes of text:
    // "abc" gives 3, the three letters, then seven zeros.
    std::string bytes(1, static_cast<char>(text.size()));
    bytes += text;
    bytes.resize(width, '\0');
    return bytes;
}

// The counts sit at offsets 0 and 4, the digest flag at 8 and the root's field at 9. That makes
// 265 bytes, and three zeros bring the record to 268.
std::string headerBytes(std::int32_t reps, std::int32_t fics, bool digests, const std::string& root) {
    std::string bytes = le32(reps) + le32(fics) + std::string(1, digests ? 1 : 0) + field(root, 256);
    bytes.resize(268, '\0');
    return bytes;
}

// A directory record is 512 bytes: the path field at 0, the name field at 256. The second record's
// path therefore starts at 512, an offset the refusal cases use.
std::string dirBytes(const std::string& path, const std::string& name) {
    return field(path, 256) + field(name, 256);
}

// Offsets in the record: path 0, name 256, size 512, date 516, time 527, two zeros at 538, stamp
// 540, hash 544, three zeros at 561. The refusal cases spoil fields by these numbers, so a change
// here must be carried over there.
std::string fileBytes(const std::string& path, const std::string& name, std::uint32_t size,
                      platform::Stamp stamp, const std::string& hash) {
    // Date and time are display texts of the same stamp, cut to the 10 bytes their 11-byte fields
    // can hold. They come from the library's own functions, so this helper checks where they are
    // placed, while the cutting has its own test below.
    const std::string date(cutToField(platform::dateText(stamp), 10));
    const std::string time(cutToField(platform::timeText(stamp), 10));
    std::string bytes = field(path, 256) + field(name, 256) + le32(size) + field(date, 11) + field(time, 11) +
                        std::string(2, '\0') + le32(stamp) + field(hash, 17) + std::string(3, '\0');
    // Catches a slip in the helper itself, such as a text longer than its field, before it shows
    // up as a puzzling mismatch with the exported file.
    EXPECT_EQ(bytes.size(), 564u);
    return bytes;
}

// Binary mode keeps the bytes as they are, and trunc drops the old content when the new one is
// shorter. The stream is a temporary, closed at the end of the statement, so the content can be
// read back at once.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ---- Ports and inventories ----

// An inventory built entry by entry.
struct Side {
    Inventory inv;
    // Returns the object itself so that entries can be chained. The layout tests expect the
    // records in the order of these calls.
    Side& dir(std::string path, std::string name) {
        addRep(inv, std::move(path), std::move(name));
        return *this;
    }
    // The defaults describe a file whose digest is not known: hash "0" and hashed false, which is
    // also how such a file comes back from an import.
    Side& file(std::string path, std::string name, std::int64_t size, platform::Stamp stamp,
               const std::string& hash = "0", bool hashed = false) {
        addFic(inv, std::move(path), std::move(name), size, stamp, hash, hashed);
        return *this;
    }
};

// A copy of the compared fields of one file, without the list links, so that two inventories can
// be compared by value. The defaulted operator checks every field, including whether the hash
// counts as known.
struct FileView {
    std::string path, name;
    std::int64_t size;
    platform::Stamp stamp;
    std::string hash;
    bool hashed;
    bool operator==(const FileView&) const = default;
};

// GoogleTest finds this overload through the argument's type and uses it in failure messages;
// without it a mismatch would be shown as raw bytes.
void PrintTo(const FileView& f, std::ostream* os) {
    *os << "{" << f.path << " | " << f.name << " | " << f.size << " | " << f.stamp << " | " << f.hash << " | "
        << f.hashed << "}";
}

// Keeps the list's order, so comparing two results also checks that the entries come in the same
// sequence. An inventory without files gives an empty vector.
std::vector<FileView> filesOf(const Inventory& inv) {
    std::vector<FileView> out;
    for (const fic* f = inv.files; f; f = f->next)
        out.push_back({f->path, f->name, f->size, f->stamp, f->hash.str(), f->hashed});
    return out;
}

std::vector<std::pair<std::string, std::string>> dirsOf(const Inventory& inv) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const rep* r = inv.dirs; r; r = r->next)
        out.emplace_back(r->path, r->name);
    return out;
}

// A valid stamp shared by the tests, so that an entry is refused only for what a test spoils in
// it. The "hour 24" case changes just its hour bits, 11 to 15.
const platform::Stamp kStamp = platform::packStamp(test::localTime(2024, 3, 5, 14, 30, 20));

// A directory holding the listings of one test.
struct Listing {
    // Must stay the first member: the three paths below are initialised from it, and members are
    // built in the order of their declaration.
    TempTree tree;
    std::string main = tree.path("x.fp0");
    std::string dirs = tree.path("x.fp1");
    std::string files = tree.path("x.fp2");
    RecordingProgress progress;
    CountingPump pump;

    // The digest function can be replaced, which lets a test export files that do not exist on
    // disk or count how often a digest is asked for.
    ListingExportResult write(const Side& side, const std::string& root, bool digests,
                              const DigestPrefixFn& digest = fileDigestPrefix) {
        return exportListing(main, side.inv, root, digests, progress, pump, digest);
    }
    ListingImport read() { return importListing(main, pump); }
};

// ---- Names ----

TEST(ListingNames, ReplaceTheLastCharacterOrRefuseANameTheListsWouldOverwrite) {
    struct Case {
        std::string main, dirs, files;
    };
    // Only the last character changes, and it is a whole character, not a byte: the two-byte "é"
    // of "listé" gives way to a single "1" or "2". A name of one character is enough.
    const Case good[] = {{"/d/liste.fp0", "/d/liste.fp1", "/d/liste.fp2"},
                         {"/d/x.lst", "/d/x.ls1", "/d/x.ls2"},
                         {"/d/listé", "/d/list1", "/d/list2"},
                         {"a", "1", "2"}};
    for (const Case& c : good) {
        const ListingNamesResult r = listingNames(c.main);
        ASSERT_TRUE(r.names) << c.main;
        EXPECT_EQ(r.names->dirs, c.dirs);
        EXPECT_EQ(r.names->files, c.files);
    }
    // A main name ending in 1 or 2 would be the same as one of its own lists. An empty name or one
    // ending in a separator has no last character to replace.
    for (const std::string bad : {"", "/d/x.fp1", "/d/x.fp2", "/d/dir/"}) {
        const ListingNamesResult r = listingNames(bad);
        EXPECT_FALSE(r.names) << bad;
        EXPECT_NE(r.error.find("Nom de listing impossible : " + bad), std::string::npos) << r.error;
    }
}

TEST(ListingNames, ALstNameMakesExactlyThreeFilesAndNoLeftovers) {
    Listing l;
    Side side;
    side.dir("", "d").file("", "f", 1, kStamp);
    ASSERT_TRUE(exportListing(l.tree.path("x.lst"), side.inv, "/r", false, l.progress, l.pump).ok());
    // The whole folder is compared, so a working file left behind by the export would fail the
    // test as well as a wrongly named list.
    EXPECT_EQ(test::listNames(l.tree.root()), (std::vector<std::string>{"x.ls1", "x.ls2", "x.lst"}));
    EXPECT_TRUE(importListing(l.tree.path("x.lst"), l.pump).ok());
}

TEST(ListingNames, MessagesAroundTheOperations) {
    EXPECT_EQ(exportOkMessage("/d/x.fp0"), "Exportation OK dans : /d/x.fp0");
    EXPECT_EQ(importOkMessage("/d/x.fp0"), "Importation OK dans : /d/x.fp0");
}

// ---- Layouts ----

TEST(ListingLayout, AnEmptyInventoryIsAHeaderAndTwoEmptyLists) {
    Listing l;
    Side side;
    ASSERT_TRUE(l.write(side, "/home/u/rep1", false).ok());
    EXPECT_EQ(test::readFile(l.main), headerBytes(0, 0, false, "/home/u/rep1"));
    EXPECT_EQ(test::readFile(l.dirs), "");
    EXPECT_EQ(test::readFile(l.files), "");

    // Both lists have to exist even when they hold nothing: the import refuses a listing with a
    // missing list, as the refusal cases show, but accepts these two empty ones.
    const ListingImport imported = l.read();
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.header().repCount, 0);
    EXPECT_EQ(imported.header().ficCount, 0);
    EXPECT_EQ(imported.header().root, "/home/u/rep1");
    EXPECT_EQ(imported.inventory().files, nullptr);
    EXPECT_EQ(imported.inventory().dirs, nullptr);
}

TEST(ListingLayout, RecordsWithoutDigestsFieldByField) {
    Listing l;
    Side side;
    side.dir("", "sub1").dir("/sub1", "deep").file("/sub1", "f.txt", 3, kStamp).file("", "g", 0, kStamp + 2);
    ASSERT_TRUE(l.write(side, "/r1/", false).ok());  // the root as typed, separator included
    EXPECT_EQ(test::readFile(l.main), headerBytes(2, 2, false, "/r1/"));
    EXPECT_EQ(test::readFile(l.dirs), dirBytes("", "sub1") + dirBytes("/sub1", "deep"));
    EXPECT_EQ(test::readFile(l.files),
              fileBytes("/sub1", "f.txt", 3, kStamp, "0") + fileBytes("", "g", 0, kStamp + 2, "0"));
    // Every record counts on the bar and pumps.
    EXPECT_EQ(l.progress.events,
              (std::vector<std::string>{"max pbExport 4", "pos pbExport 0", "step pbExport", "step pbExport",
                                        "step pbExport", "step pbExport"}));
    EXPECT_EQ(l.pump.count, 4);
}

TEST(ListingLayout, DigestsAreComputedFromTheContentNow) {
    Listing l;
    TempTree r1;
    r1.file("sub1/f.txt", "abc");
    Side side;
    // The inventory's own hash is stale: the export must not trust it.
    side.dir("", "sub1")
        .file("/sub1", "f.txt", 3, kStamp, "ffffffffffffffff", true)
        .file("", "gone", 9, kStamp);
    // The export finds a file by joining root, path and name, here the root followed by
    // "/sub1/f.txt". The second file was not created, and its missing digest becomes "0" without
    // failing the export.
    ASSERT_TRUE(l.write(side, r1.root(), true).ok());
    EXPECT_EQ(test::readFile(l.main), headerBytes(1, 2, true, r1.root()));
    EXPECT_EQ(test::readFile(l.files), fileBytes("/sub1", "f.txt", 3, kStamp, "900150983cd24fb0") +
                                           fileBytes("", "gone", 9, kStamp, "0"));  // unreadable
    // With digests the bar counts the files only.
    EXPECT_EQ(l.progress.events, (std::vector<std::string>{"max pbExport 2", "pos pbExport 0",
                                                           "step pbExport", "step pbExport"}));
    // Nothing in memory changed.
    EXPECT_EQ(side.inv.files->hash, "ffffffffffffffff");
}

TEST(ListingLayout, SizesKeepTheirLow32BitsAndReadBackUnsigned) {
    // Each pair is the size given and the size read back. The field keeps the size modulo 2^32, so
    // 5 * 2^30 + 7 returns as 2^30 + 7 and 4294967296 as 0. 3000000000 is above the signed 32-bit
    // limit and would come back negative if read as signed.
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{0, 0},
                                                           {2147483647, 2147483647},
                                                           {3000000000, 3000000000},
                                                           {(5LL << 30) + 7, (1LL << 30) + 7},
                                                           {4294967296, 0}};
    Listing l;
    Side side;
    for (const auto& [size, back] : sizes)
        side.file("", "f" + std::to_string(size), size, kStamp);
    ASSERT_TRUE(l.write(side, "/r", false).ok());
    EXPECT_EQ(test::readFile(l.files).substr(512, 4), le32(0));
    // The third record starts at 564 * 2 = 1128 and its size field lies 512 bytes further, at
    // 1640.
    EXPECT_EQ(test::readFile(l.files).substr(564 * 2 + 512, 4), le32(3000000000u));
    const ListingImport imported = l.read();
    ASSERT_TRUE(imported.ok()) << imported.error();
    const fic* f = imported.inventory().files;
    for (const auto& [size, back] : sizes) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size, back) << size;
        f = f->next;
    }
}

TEST(ListingLayout, DisplayTextsAreCutWithoutSplittingACharacter) {
    // The limit counts bytes, not characters. "€" takes three: after seven digits it ends exactly
    // on the tenth byte and stays, after eight it would end on the eleventh and is dropped whole.
    const std::pair<std::string, std::string> cases[] = {
        {"05/03/2024", "05/03/2024"}, {"mardi 5 mars 2024", "mardi 5 ma"},
        {"123456789é", "123456789"},  // the two-byte letter would end past the tenth byte
        {"12345678é", "12345678é"},   {"1234567€x", "1234567€"},
        {"12345678€", "12345678"},
    };
    for (const auto& [text, cut] : cases)
        EXPECT_EQ(cutToField(text, 10), cut) << text;
}

TEST(ListingLayout, ATextTooLongForItsFieldFailsNamingTheEntryAndLeavesTheOldListing) {
    // One byte more than the 255 a length byte can announce. The path has 256 bytes too, its
    // separator included.
    const std::string longName(256, 'n');
    const std::string longPath = "/" + std::string(255, 'p');
    struct Case {
        const char* what;
        std::function<void(Side&)> fill;
        std::string root;
        const char* file;
        std::string entry;
    };
    const Case cases[] = {
        {"dir name", [&](Side& s) { s.dir("", longName); }, "/r", "x.fp1", "/" + longName},
        {"dir path", [&](Side& s) { s.dir(longPath, "d"); }, "/r", "x.fp1", longPath + "/d"},
        {"file name", [&](Side& s) { s.file("/a", longName, 1, kStamp); }, "/r", "x.fp2", "/a/" + longName},
        {"file path", [&](Side& s) { s.file(longPath, "f", 1, kStamp); }, "/r", "x.fp2", longPath + "/f"},
        {"root", [](Side&) {}, "/" + longName, "x.fp0", "/" + longName},
    };
    for (const Case& c : cases) {
        Listing l;
        Side old;
        old.dir("", "kept").file("", "kept", 1, kStamp);
        ASSERT_TRUE(l.write(old, "/old", false).ok());
        // All three files are joined into one text, so a failed export that had replaced only one
        // of them would still be noticed.
        const std::string before = test::readFile(l.main) + test::readFile(l.dirs) + test::readFile(l.files);

        Side side;
        // Valid entries come before the bad one, so an export that checked each text just before
        // writing it would already have asked for a digest or written a record.
        side.dir("", "ok").file("", "ok", 1, kStamp);
        c.fill(side);
        int digests = 0;
        const ListingExportResult r = l.write(side, c.root, true, [&](const std::string&) {
            ++digests;
            return std::optional<std::string>("900150983cd24fb0");
        });
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error.find(l.tree.path(c.file)), std::string::npos) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find("trop long"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.entry), std::string::npos) << r.error;
        // The lengths of all texts are checked before the first digest, so a long export does not
        // read every file only to fail on a name.
        EXPECT_EQ(digests, 0) << c.what;
        EXPECT_EQ(test::readFile(l.main) + test::readFile(l.dirs) + test::readFile(l.files), before)
            << c.what;
        EXPECT_EQ(test::listNames(l.tree.root()).size(), 3u) << c.what;
    }
}

TEST(ListingLayout, AFileThatCannotBeWrittenFailsNamingIt) {
    Listing l;
    Side side;
    const std::string main = l.tree.path("missing/x.fp0");
    // The folder is missing, so none of the three files can be created. The error names the
    // directory list, not the main file: that list is the first one whose failure is reported.
    const ListingExportResult r = exportListing(main, side.inv, "/r", false, l.progress, l.pump);
    EXPECT_EQ(r.error, "Exportation impossible : " + l.tree.path("missing/x.fp1") + "\n=> " +
                           platform::errorText(ENOENT));
}

// ---- Round trips ----

TEST(ListingRoundTrip, AScannedSideExportedAndImportedOnTheOtherSide) {
    TempTree r1;
    r1.file("a.txt", "alpha", test::localTime(2020, 1, 2, 3, 4, 6));
    r1.file("sub1/b.txt", "", test::localTime(1999, 12, 31, 23, 59, 58));
    r1.file("sub1/deep/c\\d.txt", "abc", test::localTime(2024, 2, 29, 12, 0, 0));  // a backslash is a letter
    r1.file("été/ü.bin", std::string(1000, 'x'));
    r1.dir("empty");
    ProgramState state;
    NoPump noPump;
    WalkContext ctx{state, noPump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, r1.root(), "*.*", "", true, platform::kAttrAny);
    ASSERT_EQ(countOf(state.r1.files), 4);

    for (const bool digests : {false, true}) {
        Listing l;
        // The listing written here is empty, so anything kept from it would show in the counts or
        // the lists compared below.
        ASSERT_TRUE(l.write(Side{}, "", false).ok());  // an older listing, replaced whole
        ASSERT_TRUE(exportListing(l.main, state.r1, r1.root(), digests, l.progress, l.pump).ok());
        ListingImport imported = l.read();
        ASSERT_TRUE(imported.ok()) << imported.error();
        EXPECT_EQ(imported.header().root, r1.root());
        EXPECT_EQ(imported.header().repCount, countOf(state.r1.dirs));
        EXPECT_EQ(imported.header().ficCount, countOf(state.r1.files));
        EXPECT_EQ(imported.header().withDigests, digests);
        // On the second pass r2 still holds the entries of the first, so the comparisons below
        // also check that they are replaced and not added to.
        ASSERT_TRUE(replaceInventory(state.r2, imported));

        EXPECT_EQ(dirsOf(state.r2), dirsOf(state.r1));
        std::vector<FileView> expected = filesOf(state.r1);
        for (FileView& f : expected) {
            if (!digests) continue;
            // A path is empty at the root and otherwise starts with a separator, so root + path +
            // "/" + name gives the file's place on disk in both cases.
            f.hash = *fileDigestPrefix(r1.root() + f.path + "/" + f.name);
            f.hashed = true;
        }
        EXPECT_EQ(filesOf(state.r2), expected) << digests;
        EXPECT_EQ(imported.inventory().files, nullptr);  // handed over
    }
}

TEST(ListingRoundTrip, ImportedDigestsAreUsedWithoutReadingTheFiles) {
    TempTree r1;
    r1.file("abc.txt", "abc");
    r1.file("empty.txt", "");
    Side side;
    side.file("", "abc.txt", 3, kStamp).file("", "empty.txt", 0, kStamp);
    Listing l;
    ASSERT_TRUE(l.write(side, r1.root(), true).ok());
    // The files are removed after the export and before the import, so the digests checked below
    // can only come from the listing.
    fs::remove_all(r1.root());  // nothing left to read

    const ListingImport imported = l.read();
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(filesOf(imported.inventory()),
              (std::vector<FileView>{{"", "abc.txt", 3, kStamp, "900150983cd24fb0", true},
                                     {"", "empty.txt", 0, kStamp, std::string(md5::kEmptyPrefix), true}}));
}

TEST(ListingRoundTrip, OnlyATrustworthyHashCountsAsHashed) {
    struct Case {
        const char* hash;
        std::int64_t size;
        bool hashed;
    };
    // A hash is accepted when it is 16 lower-case hexadecimal digits. The prefix that belongs to
    // empty content is accepted for size 0 only; with size 1 it does not count.
    const Case cases[] = {
        {"900150983cd24fb0", 3, true},
        {"900150983CD24FB0", 3, false},
        {"900150983cd24fbg", 3, false},
        {"900150983cd24fb", 3, false},
        {"0", 3, false},
        {"", 0, false},
        {"d41d8cd98f00b204", 0, true},
        {"d41d8cd98f00b204", 1, false},  // an unreadable file, not its digest
        {"0123456789abcde ", 1, false},
    };
    Side side;
    std::map<std::string, std::string> hashes;
    for (const Case& c : cases) {
        // The name is made before the map grows, so the cases become f0, f1 and so on. The digest
        // function below uses that name to find the case's hash.
        const std::string name = "f" + std::to_string(hashes.size());
        hashes[name] = c.hash;
        side.file("", name, c.size, kStamp);
    }
    const auto digest = [&](const std::string& path) {
        return std::optional<std::string>(hashes.at(fs::path(path).filename().string()));
    };
    for (const bool digests : {true, false}) {
        Listing l;
        ASSERT_TRUE(l.write(side, "/r", digests, digest).ok());
        const ListingImport imported = l.read();
        ASSERT_TRUE(imported.ok()) << imported.error();
        const fic* f = imported.inventory().files;
        for (const Case& c : cases) {
            ASSERT_NE(f, nullptr);
            const bool hashed = digests && c.hashed;
            EXPECT_EQ(f->hashed, hashed) << c.hash;
            // A hash that is not accepted is not kept as read: it comes back as "0". The same
            // holds for every file when the listing was exported without digests.
            EXPECT_EQ(f->hash, hashed ? std::string_view(c.hash).substr(0, 16) : "0") << c.hash;
            f = f->next;
        }
    }
}

// ---- Bad listings ----

// The bytes of the three files; a file left empty of value is removed.
struct Files {
    std::optional<std::string> main, dirs, files;
};

// Puts a short text at a field's offset: its length byte, then its bytes.
void setText(std::optional<std::string>& bytes, std::size_t offset, const std::string& text) {
    (*bytes)[offset] = static_cast<char>(text.size());
    // As many bytes are overwritten as the text has, so the file keeps its size and later offsets
    // stay right. Bytes of a longer old text remain behind the new one: "sub" over "/sub" leaves
    // the old "b", which the shorter length byte excludes.
    bytes->replace(offset + 1, text.size(), text);
}

void setLe32(std::optional<std::string>& bytes, std::size_t offset, std::uint32_t value) {
    bytes->replace(offset, 4, le32(value));
}

TEST(ListingRefusal, ABadListingIsRefusedNamingTheFileAndTheReasonAndTheSideStays) {
    enum Which { kMain, kDirs, kFiles };
    struct Case {
        const char* what;
        std::function<void(Files&)> spoil;
        Which file;
        std::string reason;
    };
    const std::size_t second = 564;  // the second file record
    // Each case spoils one thing in a valid listing of two directories and two files. Cutting 10
    // bytes off the file list leaves 1118 = 564 + 554, hence "554 octets sur 564". Month 13 gives
    // 0x58000000 + 0x01A00000 + 0x00010000 = 0x59A10000, the value the message shows. Texts with a
    // NUL are built with an explicit length, since a plain literal would end at the NUL.
    const Case cases[] = {
        {"missing main", [](Files& f) { f.main.reset(); }, kMain, platform::errorText(ENOENT)},
        {"missing fp1", [](Files& f) { f.dirs.reset(); }, kDirs, platform::errorText(ENOENT)},
        {"missing fp2", [](Files& f) { f.files.reset(); }, kFiles, platform::errorText(ENOENT)},
        {"short header", [](Files& f) { f.main->resize(100); }, kMain,
         "en-tête plus court qu'un enregistrement"},
        {"empty header", [](Files& f) { f.main = ""; }, kMain, "en-tête plus court"},
        {"long header", [](Files& f) { *f.main += '\0'; }, kMain, "fichier plus long qu'un enregistrement"},
        {"digest flag", [](Files& f) { (*f.main)[8] = 2; }, kMain, "indicateur MD5 invalide (2)"},
        {"negative count", [](Files& f) { setLe32(f.main, 4, 0xFFFFFFFFu); }, kMain, "négatif"},
        {"NUL in root", [](Files& f) { setText(f.main, 9, std::string("/r\0x", 4)); }, kMain, "octet NUL"},
        {"truncated fp2", [](Files& f) { f.files->resize(f.files->size() - 10); }, kFiles,
         "enregistrement 2 incomplet (554 octets sur 564)"},
        {"truncated fp1", [](Files& f) { f.dirs->resize(700); }, kDirs, "enregistrement 2 incomplet"},
        {"record missing", [](Files& f) { f.dirs->resize(512); }, kDirs,
         "1 enregistrements, l'en-tête en annonce 2"},
        {"record added", [](Files& f) { *f.files += f.files->substr(0, 564); }, kFiles,
         "plus de 2 enregistrements, l'en-tête en annonce 2"},
        {"date length", [=](Files& f) { (*f.files)[second + 516] = 11; }, kFiles,
         "enregistrement 2 : octet de longueur hors limites dans le champ date"},
        {"time length", [=](Files& f) { (*f.files)[second + 527] = char(255); }, kFiles, "champ heure"},
        {"hostile hash", [=](Files& f) { (*f.files)[second + 544] = char(200); }, kFiles, "champ hash"},
        {"'..' in path", [=](Files& f) { setText(f.files, second, "/sub/../.."); }, kFiles,
         "enregistrement 2 : chemin avec une partie \"..\""},
        {"'.' in path", [](Files& f) { setText(f.dirs, 512, "/./sub"); }, kDirs,
         "enregistrement 2 : chemin avec une partie \".\""},
        {"empty part", [](Files& f) { setText(f.dirs, 0, "/a//b"); }, kDirs,
         "enregistrement 1 : chemin avec une partie vide"},
        {"trailing separator", [](Files& f) { setText(f.dirs, 0, "/a/"); }, kDirs, "partie vide"},
        {"separator alone", [](Files& f) { setText(f.dirs, 0, "/"); }, kDirs, "partie vide"},
        {"relative path", [](Files& f) { setText(f.dirs, 512, "sub"); }, kDirs,
         "chemin sans séparateur en tête"},
        {"other platform's separator", [=](Files& f) { setText(f.files, second, "\\sub"); }, kFiles,
         "chemin sans séparateur en tête"},
        {"separator in name", [=](Files& f) { setText(f.files, second + 256, "../x"); }, kFiles,
         "enregistrement 2 : nom contenant un séparateur"},
        {"separator in dir name", [](Files& f) { setText(f.dirs, 256, "a/b"); }, kDirs,
         "nom contenant un séparateur"},
        {"empty name", [](Files& f) { setText(f.dirs, 256, ""); }, kDirs, "nom vide"},
        {"name '..'", [=](Files& f) { setText(f.files, 256, ".."); }, kFiles, "nom \"..\""},
        {"NUL in name", [=](Files& f) { setText(f.files, 256, std::string("a\0b", 3)); }, kFiles,
         "octet NUL dans le nom"},
        {"NUL in path", [=](Files& f) { setText(f.files, 0, std::string("/a\0", 3)); }, kFiles,
         "octet NUL dans le chemin"},
        {"month 13",
         [=](Files& f) { setLe32(f.files, second + 540, (44u << 25) | (13u << 21) | (1u << 16)); }, kFiles,
         "enregistrement 2 : horodatage impossible (0x59A10000)"},
        {"zero stamp", [=](Files& f) { setLe32(f.files, 540, 0); }, kFiles, "horodatage impossible"},
        {"hour 24", [=](Files& f) { setLe32(f.files, 540, (kStamp & ~(0x1Fu << 11)) | (24u << 11)); }, kFiles,
         "horodatage impossible"},
    };

    Side source;
    source.dir("", "sub").dir("/sub", "deep").file("/sub", "a", 1, kStamp).file("", "b", 2, kStamp);
    for (const Case& c : cases) {
        Listing l;
        // The digest is a fixed, well-formed one, so the root "/r" need not exist and each hash
        // field holds 16 valid digits before it is spoiled.
        ASSERT_TRUE(l.write(source, "/r", true, [](const std::string&) {
                         return std::optional<std::string>("900150983cd24fb0");
                     }).ok());
        Files bytes{test::readFile(l.main), test::readFile(l.dirs), test::readFile(l.files)};
        c.spoil(bytes);
        const std::pair<const std::string*, const std::optional<std::string>*> written[] = {
            {&l.main, &bytes.main}, {&l.dirs, &bytes.dirs}, {&l.files, &bytes.files}};
        for (const auto& [path, content] : written) {
            // Tests whether there is a value, not whether the text is empty: "empty header" writes
            // a file of zero bytes, while "missing main" removes the file. The two give different
            // reasons.
            if (*content)
                writeBytes(*path, **content);
            else
                fs::remove(*path);
        }

        Side side;
        side.dir("", "old").file("", "old", 7, kStamp, "900150983cd24fb0", true);
        // Kept to check that a refused import leaves the very same list in place, not a rebuilt
        // one with equal content.
        const fic* oldFiles = side.inv.files;
        ListingImport imported = l.read();
        const std::string& file = c.file == kMain ? l.main : c.file == kDirs ? l.dirs : l.files;
        EXPECT_FALSE(imported.ok()) << c.what;
        // rfind with position 0 can match only at the start, so the message has to begin with the
        // file at fault, followed by the reason on its own line.
        EXPECT_EQ(imported.error().rfind("Importation impossible : " + file + "\n=> ", 0), 0u)
            << c.what << ": " << imported.error();
        EXPECT_NE(imported.error().find(c.reason), std::string::npos) << c.what << ": " << imported.error();
        // Nothing read before the error is handed out: a fault in the second file record still
        // gives an inventory with no directories and no files.
        EXPECT_EQ(imported.inventory().files, nullptr) << c.what;
        EXPECT_EQ(imported.inventory().dirs, nullptr) << c.what;
        EXPECT_FALSE(replaceInventory(side.inv, imported));
        EXPECT_EQ(side.inv.files, oldFiles);
        EXPECT_EQ(filesOf(side.inv),
                  (std::vector<FileView>{{"", "old", 7, kStamp, "900150983cd24fb0", true}}));
        EXPECT_EQ(dirsOf(side.inv), (std::vector<std::pair<std::string, std::string>>{{"", "old"}}));
    }
}

TEST(ListingRefusal, AMainNameItsListsWouldShareIsRefused) {
    CountingPump pump;
    // The refusal is about the name alone: the main file would also be its own file list. The
    // error is the one for an impossible name, not one about a file that cannot be opened.
    const ListingImport imported = importListing("/d/x.fp2", pump);
    EXPECT_FALSE(imported.ok());
    EXPECT_NE(imported.error().find("Nom de listing impossible : /d/x.fp2"), std::string::npos);
}

TEST(ListingRefusal, EachRecordPumps) {
    Listing l;
    Side side;
    side.dir("", "a").dir("", "b").file("", "f", 1, kStamp);
    ASSERT_TRUE(l.write(side, "/r", false).ok());
    // The export has already pumped once per record on the same counter, so it is reset to count
    // the import alone: two directories and one file make three, with nothing added for the
    // header.
    l.pump.count = 0;
    ASSERT_TRUE(l.read().ok());
    EXPECT_EQ(l.pump.count, 3);
}

}  // namespace
