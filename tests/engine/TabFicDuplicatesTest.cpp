// The duplicate search: criteria, modes, first matches, a file never paired with itself, digests read once
// and only when needed, unreadable files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/md5.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using namespace fopa::test;

namespace {

Entry del(std::string path) {
    return {ACT_DEL, std::move(path), ""};
}

// Each F1 with its partner, as "[DA.01]" plans them: F1 deleted, then F2.
std::vector<Entry> pairs(const std::vector<std::pair<std::string, std::string>>& fullPaths) {
    std::vector<Entry> out;
    for (const auto& [full1, full2] : fullPaths) {
        out.push_back(del(full1));
        out.push_back(del(full2));
    }
    return out;
}

// The candidates of one F1 (/a, n, size 1, stamp 1), each differing from it in what its name says.
TEST(Duplicates, FirstCandidateMeetingEveryCheckedCriterion) {
    struct Case {
        std::vector<std::string> boxes;
        std::string partner;  // full path of F2, "" for none
    };
    const Case cases[] = {
        {{}, "/r2/c/n"},
        {{"cbDblNom"}, "/r2/c/n"},
        {{"cbDblNomDiff"}, "/r2/a/m"},
        {{"cbDblRep"}, "/r2/a/m"},
        {{"cbDblRepDiff"}, "/r2/c/n"},
        {{"cbDblTaille"}, "/r2/d/n"},
        {{"cbDblDate"}, "/r2/c/n"},
        {{"cbDblTaille", "cbDblDate"}, "/r2/b/n"},
        {{"cbDblNom", "cbDblTaille"}, "/r2/d/n"},
        {{"cbDblNom", "cbDblTaille", "cbDblDate"}, "/r2/b/n"},
        {{"cbDblNom", "cbDblRep"}, "/r2/a/n"},
        {{"cbDblNom", "cbDblRep", "cbDblTaille", "cbDblDate"}, "/r2/a/n"},
        {{"cbDblNom", "cbDblRepDiff", "cbDblTaille", "cbDblDate"}, "/r2/b/n"},
        {{"cbDblNomDiff", "cbDblRep"}, "/r2/a/m"},
        {{"cbDblRep", "cbDblTaille", "cbDblDate"}, "/r2/a/m"},
        {{"cbDblNomDiff", "cbDblRepDiff"}, "/r2/z/z"},
        {{"cbDblNomDiff", "cbDblRepDiff", "cbDblTaille"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.boxes));
        Search search;
        search.inR1("/a", "n", 1, 1);
        search
            .inR2("/c", "n", 2, 1)   // other path and size
            .inR2("/d", "n", 1, 2)   // other path and stamp
            .inR2("/b", "n", 1, 1)   // other path
            .inR2("/a", "m", 1, 1)   // other name
            .inR2("/a", "n", 1, 1)   // the same in all
            .inR2("/z", "z", 9, 9);  // other in all
        search.criteria(c.boxes);
        search.choices.items["rgDA"] = 3;  // delete F2: names the partner
        search.duplicates();
        EXPECT_EQ(search.entries(),
                  c.partner.empty() ? std::vector<Entry>{} : std::vector<Entry>{del(c.partner)});
    }
}

TEST(Duplicates, AgainstR2EachR1FileTakesTheFirstPartnerWhichMayServeSeveral) {
    Search search;
    search.inR1("/a", "f").inR1("/b", "f").inR1("/c", "g");
    search.inR2("/x", "f").inR2("/y", "f").inR2("/z", "g");
    search.criteria({"cbDblNom", "cbDblTaille", "cbDblDate"});
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(),
              pairs({{"/r1/a/f", "/r2/x/f"}, {"/r1/b/f", "/r2/x/f"}, {"/r1/c/g", "/r2/z/g"}}));
}

TEST(Duplicates, WithinOneTreeCandidatesFollowF1SoAChainGivesNeighbourPairs) {
    Search search;
    search.choices.texts["edDossier1"] = search.choices.texts["edDossier2"] = "/t";
    search.choices.boxes["cbR1R2id"] = true;
    search.inR1("/a", "f").inR1("/b", "f").inR1("/b", "other").inR1("/c", "f");
    search.criteria({"cbDblNom", "cbDblRepDiff", "cbDblTaille", "cbDblDate"});
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(), pairs({{"/t/a/f", "/t/b/f"}, {"/t/b/f", "/t/c/f"}}));
}

TEST(Duplicates, WithinOneTreeTheDefaultCriteriaFindNothing) {
    Search search;
    search.choices.texts["edDossier1"] = search.choices.texts["edDossier2"] = "/t";
    search.choices.boxes["cbR1R2id"] = true;
    search.inR1("/a", "f").inR1("/b", "f").inR1("", "f");
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(), std::vector<Entry>{});
}

// One tree only when both texts are equal byte for byte and the box is checked.
TEST(Duplicates, ModeFollowsTheTextsAndTheBox) {
    struct Case {
        std::string r2;
        bool box;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"/t", true, pairs({{"/t/a/f", "/t/b/f"}})},
        {"/t", false, pairs({{"/t/a/f", "/t/x/f"}, {"/t/b/f", "/t/x/f"}})},
        {"/T", true, pairs({{"/t/a/f", "/T/x/f"}, {"/t/b/f", "/T/x/f"}})},
        {"/T", false, pairs({{"/t/a/f", "/T/x/f"}, {"/t/b/f", "/T/x/f"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r2 + (c.box ? " checked" : " unchecked"));
        Search search;
        search.choices.texts["edDossier1"] = "/t";
        search.choices.texts["edDossier2"] = c.r2;
        search.choices.boxes["cbR1R2id"] = c.box;
        search.inR1("/a", "f").inR1("/b", "f");
        search.inR2("/x", "f");
        search.criteria({"cbDblNom", "cbDblRepDiff", "cbDblTaille", "cbDblDate"});
        search.choices.items["rgDA"] = 1;
        search.duplicates();
        EXPECT_EQ(search.entries(), c.entries);
    }
}

TEST(Duplicates, SupplementaryActionsOnF2UseTheDirectoryOfF1) {
    Search search;
    search.inR1("/a", "x", 2048).inR2("/b", "y", 2048);
    search.criteria({"cbDblNomDiff", "cbDblRepDiff", "cbDblTaille"});
    search.choices.items["rgDC"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(), (std::vector<Entry>{{ACT_COPY, "/r2/b/y", "/rdc/a/y"}}));
    EXPECT_EQ(search.lists.copyTotalKB, 2);
}

// Names that differ only in letter case are two files on a case-sensitive file system.
TEST(Duplicates, CaseDifferingNamesAndPathsAreDifferent) {
    Search search;
    search.inR1("/a", "X.txt").inR1("/A", "y").inR2("/a", "x.txt").inR2("/a", "y");
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(), std::vector<Entry>{});
}

// A box changed while the pass pumps applies to the files after it.
TEST(Duplicates, CriteriaChangedDuringThePassApplyToTheNextFiles) {
    Search search;
    search.inR1("/a", "f1").inR1("/a", "f2").inR2("/a", "g");
    search.criteria({"cbDblNom", "cbDblRep"});
    search.pump.onPump = [&](int) { search.choices.boxes["cbDblNom"] = false; };
    search.choices.items["rgDA"] = 2;
    search.duplicates();
    EXPECT_EQ(search.entries(), std::vector<Entry>{del("/r1/a/f2")});
}

// ---- A file is never its own duplicate ----

// R1 holds x.txt, sub/x.txt and sub/c/x.txt; R2 is sub, spelt as a nested path, with a trailing separator,
// and as a link from another tree, so two of R1's entries are R2's under other relative paths. With "Chemin
// Différent" each F1 pairs with a different file only.
TEST(Duplicates, NestedTreesNeverPairAFileWithItself) {
    TempTree tree;
    TempTree elsewhere;
    tree.file("x.txt", "1");
    tree.file("sub/x.txt", "2");
    tree.file("sub/c/x.txt", "3");
    std::filesystem::create_directory_symlink(tree.path("sub"), elsewhere.path("link"));
    for (const std::string& r2 : {tree.path("sub"), tree.path("sub/"), elsewhere.path("link")}) {
        SCOPED_TRACE(r2);
        Search search;
        search.choices.texts["edDossier1"] = tree.root();
        search.choices.texts["edDossier2"] = r2;
        search.inR1("", "x.txt").inR1("/sub", "x.txt").inR1("/sub/c", "x.txt");
        search.inR2("", "x.txt").inR2("/c", "x.txt");
        search.criteria({"cbDblNom", "cbDblRepDiff", "cbDblTaille", "cbDblDate"});
        search.choices.items["rgDA"] = 1;
        search.duplicates();
        const std::string& t = tree.root();
        EXPECT_EQ(search.entries(), pairs({{t + "/x.txt", r2 + "/c/x.txt"},
                                           {t + "/sub/x.txt", r2 + "/c/x.txt"},
                                           {t + "/sub/c/x.txt", r2 + "/x.txt"}}));
    }
}

TEST(Duplicates, AHardLinkIsNotADuplicateOfItsFile) {
    TempTree tree;
    tree.file("r1/linked", "same");
    tree.file("r1/copied", "same");
    tree.file("r2/copied", "same");
    tree.dir("r2");
    ASSERT_EQ(link(tree.path("r1/linked").c_str(), tree.path("r2/linked").c_str()), 0);
    Search search;
    search.choices.texts["edDossier1"] = tree.path("r1");
    search.choices.texts["edDossier2"] = tree.path("r2");
    search.inR1("", "linked").inR1("", "copied");
    search.inR2("", "linked").inR2("", "copied");
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(), pairs({{tree.path("r1/copied"), tree.path("r2/copied")}}));
}

// Roots on two devices, neither inside the other, share no file: only the roots are looked up.
TEST(Duplicates, IdentitiesAreLookedUpOnlyWhenTheTreesMayShareFiles) {
    TempTree here;
    if (!exists("/dev/shm") || platform::deviceOf("/dev/shm") == platform::deviceOf(here.root()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    TempTree there("/dev/shm");
    here.file("f", "1");
    there.file("f", "1");
    struct Case {
        std::string r2;
        std::vector<std::string> lookups;
    };
    const Case cases[] = {
        {there.root(), {here.root() + "/", there.root() + "/"}},
        {here.root(), {}},  // the same path text needs no lookup
        {here.root() + "/", {here.path("f"), here.root() + "//f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r2);
        Search search;
        std::vector<std::string> lookups;
        search.options.fileId = [&](const std::string& path) {
            lookups.push_back(path);
            return platform::fileId(path);
        };
        search.choices.texts["edDossier1"] = here.root();
        search.choices.texts["edDossier2"] = c.r2;
        search.inR1("", "f").inR2("", "f");
        search.choices.items["rgDA"] = 1;
        search.duplicates();
        EXPECT_EQ(lookups, c.lookups);
        EXPECT_EQ(search.entries(),
                  c.r2 == there.root() ? pairs({{here.path("f"), there.path("f")}}) : std::vector<Entry>{});
    }
}

// ---- Digests ----

// Digests by path, counting reads; a path without content cannot be read.
struct FakeDigests {
    std::map<std::string, std::string> contents;
    std::map<std::string, int> reads;

    std::function<std::optional<md5::Digest>(const std::string&)> function() {
        return [this](const std::string& path) -> std::optional<md5::Digest> {
            ++reads[path];
            const auto it = contents.find(path);
            if (it == contents.end()) return std::nullopt;
            return md5::digestOf(it->second);
        };
    }
};

// With name, size and digest: c has another size and b no namesake, so neither is read; a and a2 share
// the candidates d and e, each read once.
TEST(Duplicates, DigestsAreReadOnceAndOnlyForCandidatesThatPassedTheRest) {
    FakeDigests digests;
    Search search;
    search.options.digest = digests.function();
    search.options.workers = 0;  // the walk alone reads, one file at a time
    digests.contents = {{"/r1/a/n", "X"}, {"/r1/b/m", "X"}, {"/r1/a2/n", "Y"},
                        {"/r2/c/n", "X"}, {"/r2/d/n", "Y"}, {"/r2/e/n", "X"}};
    search.inR1("/a", "n", 10).inR1("/b", "m", 10).inR1("/a2", "n", 10);
    search.inR2("/c", "n", 20).inR2("/d", "n", 10).inR2("/e", "n", 10);
    search.criteria({"cbDblNom", "cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 1;

    search.duplicates();
    const auto expected = pairs({{"/r1/a/n", "/r2/e/n"}, {"/r1/a2/n", "/r2/d/n"}});
    EXPECT_EQ(search.entries(), expected);
    EXPECT_EQ(digests.reads,
              (std::map<std::string, int>{{"/r1/a/n", 1}, {"/r2/d/n", 1}, {"/r2/e/n", 1}, {"/r1/a2/n", 1}}));
    EXPECT_TRUE(search.r1.files->hashed);
    EXPECT_EQ(search.r1.files->hash.str(), md5::digestPrefix(md5::digestOf("X")));
    EXPECT_FALSE(search.r1.files->next->hashed);

    // The prefixes stay in the entries: a second search reads nothing.
    search.lists.actList2.clear();
    digests.reads.clear();
    search.duplicates();
    EXPECT_EQ(search.entries(), expected);
    EXPECT_EQ(digests.reads, (std::map<std::string, int>{}));
}

// v cannot be read: it matches nothing, is read once in a search, stays not hashed and is tried again by the
// next search. Two unreadable files of one size are no pair.
TEST(Duplicates, AnUnreadableFileNeverMatchesOnDigest) {
    FakeDigests digests;
    digests.contents = {{"/r1/a/n", "X"}, {"/r1/b/n", "Y"}, {"/r2/w/n", "Y"}};
    Search search;
    search.options.digest = digests.function();
    search.options.workers = 0;  // the walk alone reads, one file at a time
    search.inR1("/a", "n").inR1("/b", "n").inR1("/u", "n");
    search.inR2("/v", "n").inR2("/w", "n");
    search.criteria({"cbDblNom", "cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 1;

    search.duplicates();
    EXPECT_EQ(search.entries(), pairs({{"/r1/b/n", "/r2/w/n"}}));
    EXPECT_EQ(digests.reads,
              (std::map<std::string, int>{
                  {"/r1/a/n", 1}, {"/r2/v/n", 1}, {"/r2/w/n", 1}, {"/r1/b/n", 1}, {"/r1/u/n", 1}}));
    EXPECT_FALSE(search.r2.files->hashed);
    EXPECT_FALSE(nth(search.r1.files, 2)->hashed);

    digests.reads.clear();
    search.duplicates();
    EXPECT_EQ(digests.reads, (std::map<std::string, int>{{"/r2/v/n", 1}, {"/r1/u/n", 1}}));
}

// The real digest over real files: equal content pairs, other content does not, and a file that cannot be
// read pairs with nothing, not even with an empty file.
TEST(Duplicates, RealDigestsOfRealFiles) {
    TempTree tree;
    tree.file("r1/same", "content");
    tree.file("r2/same", "content");
    tree.file("r1/other", "one");
    tree.file("r2/other", "two");
    tree.file("r1/empty", "");
    Search search;
    search.choices.texts["edDossier1"] = tree.path("r1");
    search.choices.texts["edDossier2"] = tree.path("r2");
    search.inR1("", "same").inR1("", "other").inR1("", "missing").inR1("", "empty");
    search.inR2("", "same").inR2("", "other").inR2("", "missing").inR2("", "empty");
    search.criteria({"cbDblNom", "cbDblTaille", "cbDblMD5"});
    search.choices.items["rgDA"] = 1;
    search.duplicates();
    EXPECT_EQ(search.entries(), pairs({{tree.path("r1/same"), tree.path("r2/same")}}));
    EXPECT_FALSE(nth(search.r1.files, 2)->hashed);
    EXPECT_EQ(nth(search.r1.files, 0)->hash.str(), md5::digestPrefix(md5::digestOf("content")));
}

}  // namespace
