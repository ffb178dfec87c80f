// The file search as a whole, and the matching by relative path and name of the passes E, F and G.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Listing.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using namespace fopa::test;

namespace {

TEST(FileSearch, ResetsThenRunsDuplicatesOnlyInR1OnlyInR2SamePathInThisOrder) {
    Search search;
    search.inR1("", "dup", 2048).inR1("", "only1", 3072).inR1("", "chg", 1024, 5);
    search.inR2("", "dup", 2048).inR2("", "only2", 4096).inR2("", "chg", 5120, 3);
    search.choices.items = {{"rgDC", 1}, {"rgEA", 2}, {"rgFA", 2}, {"rgGA", 8}};
    addAction(search.lists, search.lists.actList2, ACT_DEL, "/old", "", 0);
    search.lists.copyTotalKB = 99;

    search.fileSearch();

    EXPECT_EQ(search.entries(), (std::vector<Entry>{{ACT_COPY, "/r2/dup", "/rdc/dup"},
                                                    {ACT_COPY, "/r1/only1", "/r2/only1"},
                                                    {ACT_COPY, "/r2/only2", "/r1/only2"},
                                                    {ACT_COPY, "/r1/chg", "/r2/chg"}}));
    EXPECT_EQ(search.lists.copyTotalKB, 2 + 3 + 4 + 1);
    std::vector<std::string> progress{"pos pbD 0", "pos pbE 0", "pos pbF 0", "pos pbG 0"};
    for (const std::string bar : {"pbD", "pbE", "pbF", "pbG"}) {
        progress.push_back("max " + bar + " 3");
        progress.insert(progress.end(), 3, "step " + bar);
        progress.push_back("fill " + bar);
    }
    EXPECT_EQ(search.progress.events, progress);
}

// An empty inventory sets no maximum; its bar is still filled to the maximum it had.
TEST(FileSearch, AgainstAnEmptyR2EveryFileIsOnlyInR1) {
    Search search;
    search.inR1("/a", "x").inR1("", "y");
    search.choices.items["rgEA"] = 1;
    search.fileSearch();
    EXPECT_EQ(search.entries(), (std::vector<Entry>{{ACT_DEL, "/r1/a/x", ""}, {ACT_DEL, "/r1/y", ""}}));
    EXPECT_EQ(search.progress.events,
              (std::vector<std::string>{"pos pbD 0", "pos pbE 0", "pos pbF 0", "pos pbG 0", "max pbD 2",
                                        "fill pbD", "max pbE 2", "step pbE", "step pbE", "fill pbE",
                                        "fill pbF", "max pbG 2", "fill pbG"}));
}

TEST(FileSearch, OneDirectoryOnBothSidesPlansNothing) {
    Search search;
    search.choices.texts["edDossier2"] = search.choices.texts["edDossier1"];
    search.choices.boxes["cbR1R2id"] = true;
    search.inR1("", "a", 10, 4).inR1("/s", "a", 10, 4).inR1("/s", "b", 20, 6);
    search.inR2("", "a", 10, 4).inR2("/s", "a", 10, 4).inR2("/s", "b", 20, 6);
    search.choices.items = {{"rgDA", 1}, {"rgEA", 1}, {"rgFA", 1}, {"rgGA", 1}};
    search.fileSearch();
    EXPECT_EQ(search.entries(), std::vector<Entry>{});
    EXPECT_TRUE(search.view.lines.empty());
}

// On a case-sensitive file system a.txt and A.txt are two files.
TEST(FileSearch, NamesAndPathsDifferingInCaseAreDifferentFiles) {
    Search search;
    search.inR1("/Docs", "Report.TXT", 1, 2).inR1("/docs", "a", 1, 2);
    search.inR2("/docs", "report.txt", 1, 1).inR2("/docs", "A", 1, 1);
    search.choices.items = {{"rgEA", 1}, {"rgFA", 1}, {"rgGA", 1}};
    search.fileSearch();
    EXPECT_EQ(search.entries(), (std::vector<Entry>{{ACT_DEL, "/r1/Docs/Report.TXT", ""},
                                                    {ACT_DEL, "/r1/docs/a", ""},
                                                    {ACT_DEL, "/r2/docs/report.txt", ""},
                                                    {ACT_DEL, "/r2/docs/A", ""}}));
}

// Pass G takes every R2 entry under F1's path and name (a listing may hold one twice), in list order, and
// leaves out those with F1's stamp.
TEST(FileSearch, SamePathPairsF1WithEveryR2EntryOfItsPathWhoseStampDiffers) {
    Search search;
    search.inR1("/a", "x", 1, 9);
    search.inR2("/a", "x", 1024, 7).inR2("/a", "x", 2048, 9).inR2("/a", "x", 3072, 3);
    search.choices.items["rgGA"] = 7;  // copy F2 over F1, weighed by F2's size
    search.samePath();
    EXPECT_EQ(search.entries(),
              (std::vector<Entry>{{ACT_COPY, "/r2/a/x", "/r1/a/x"}, {ACT_COPY, "/r2/a/x", "/r1/a/x"}}));
    EXPECT_EQ(search.lists.copyTotalKB, 1 + 3);
}

// A file of the tree holding `content`, modified at `nanoseconds` since the epoch.
void writeAt(TempTree& tree, const std::string& relative, const std::string& content,
             std::int64_t nanoseconds) {
    const std::string path = tree.file(relative, content);
    const timespec times[2] = {{0, UTIME_OMIT}, {nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

constexpr std::int64_t kSecond = 1'000'000'000;
// An even second: every time up to two seconds after it has its stamp.
const std::int64_t kStampStart = std::int64_t{localTime(2023, 6, 15, 12, 0, 0)} * kSecond;

// Scanned pairs under one path, copied newer over older: equal stamps hide a change only when the sizes
// agree; then the time to the nanosecond names the newer, and R1 when it cannot.
TEST(FileSearch, SamePathScannedPairsAreChangedByStampOrElseBySize) {
    enum Newer { kUnchanged, kR1, kR2 };
    struct Case {
        const char* what;
        std::int64_t time1, time2;  // after kStampStart
        std::size_t size1, size2;
        Newer newer;
    };
    const Case cases[] = {
        {"one stamp, one size, one time", kSecond / 2, kSecond / 2, 3, 3, kUnchanged},
        {"one stamp, one size, two times", kSecond / 10, kSecond * 19 / 10, 3, 3, kUnchanged},
        {"one stamp, two sizes, one time", kSecond / 2, kSecond / 2, 3, 5, kR1},
        {"one stamp, two sizes, R2 a nanosecond later", kSecond, kSecond + 1, 5, 3, kR2},
        {"one stamp, two sizes, R1 a second later", kSecond + 7, 7, 3, 5, kR1},
        {"two stamps, one size, one sub-second time", 2 * kSecond + 3, 3, 3, 3, kR1},
        {"two stamps, two sizes, two sub-second times", kSecond * 9 / 10, kSecond * 21 / 10, 5, 3, kR2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        writeAt(tree, "r1/a/f", std::string(c.size1, '1'), kStampStart + c.time1);
        writeAt(tree, "r2/a/f", std::string(c.size2, '2'), kStampStart + c.time2);
        Search search;
        search.scan(tree.path("r1"), tree.path("r2"));
        search.choices.items["rgGA"] = 8;  // copy the newer over the older
        search.samePath();
        std::vector<Entry> expected;
        if (c.newer == kR1) expected = {{ACT_COPY, tree.path("r1/a/f"), tree.path("r2/a/f")}};
        if (c.newer == kR2) expected = {{ACT_COPY, tree.path("r2/a/f"), tree.path("r1/a/f")}};
        EXPECT_EQ(search.entries(), expected);
    }
}

// A listing has no time finer than the stamp and may have cut the size: the pair that a scan of both trees
// finds changed stays one unchanged file once R2 is read from its listing instead.
TEST(FileSearch, SamePathPairWithAnImportedSideIsUnchangedUnderOneStamp) {
    TempTree tree;
    writeAt(tree, "r1/f", "old", kStampStart);
    writeAt(tree, "r2/f", "newer", kStampStart + kSecond);
    Search search;
    search.scan(tree.path("r1"), tree.path("r2"));
    search.choices.items["rgGA"] = 8;
    search.samePath();
    ASSERT_EQ(search.entries(), (std::vector<Entry>{{ACT_COPY, tree.path("r2/f"), tree.path("r1/f")}}));

    const std::string listing = tree.path("r2.fp0");
    ASSERT_TRUE(exportListing(listing, search.r2, tree.path("r2"), false, search.progress, search.pump).ok());
    ListingImport imported = importListing(listing, search.pump);
    ASSERT_TRUE(replaceInventory(search.r2, imported)) << imported.error();
    search.lists.actList2.clear();
    search.samePath();
    EXPECT_EQ(search.entries(), std::vector<Entry>{});
}

// A move is a rename on one device and a copy-then-delete across devices; the GA moves test the target file.
TEST(FileSearch, MovesAcrossDevicesCopyThenDelete) {
    TempTree here;
    if (!exists("/dev/shm") || platform::deviceOf("/dev/shm") == platform::deviceOf(here.root()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    TempTree there("/dev/shm");
    struct Case {
        std::string group;
        int item;
        std::string target;  // R2 for EA and GA, RDB for DB
        int kind;
    };
    const Case cases[] = {
        {"rgEA", 3, there.root(), ACT_MOVE2},  {"rgEA", 3, here.path("r2"), ACT_MOVE},
        {"rgGA", 10, there.root(), ACT_MOVE2}, {"rgGA", 10, here.path("r2"), ACT_MOVE},
        {"rgDB", 3, there.root(), ACT_MOVE2},  {"rgDB", 3, here.path("rdb"), ACT_MOVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group + " " + c.target);
        Search search;
        search.choices.texts["edDossier1"] = here.path("r1");
        search.choices.texts[c.group == "rgDB" ? "edDossierDB" : "edDossier2"] = c.target;
        search.inR1("/a", "only", 1, 1).inR1("/a", "both", 1, 2).inR1("/a", "dup", 1, 1);
        search.inR2("/a", "both", 1, 1).inR2("/a", "dup", 1, 1);
        search.choices.items[c.group] = c.item;
        search.fileSearch();
        ASSERT_EQ(search.entries().size(), 1u);
        EXPECT_EQ(search.entries()[0].kind, c.kind);
    }
}

}  // namespace
