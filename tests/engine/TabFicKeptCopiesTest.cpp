// A kept copy stays kept: one tree reached under two texts, or a target directory that is one of the
// trees, never makes the duplicate search plan away every copy of a file. Real trees, so identities are
// those of the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/TabAction.h"
#include "platform/FileSystem.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/TabFicFakes.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using namespace fopa::test;

namespace {

constexpr const char* kKeptBefore = "est conservé par une décision précédente";
constexpr const char* kDeletedBefore = "est déjà supprimé par une décision précédente";

Entry del(std::string path) {
    return {ACT_DEL, std::move(path), ""};
}
Entry copy(std::string from, std::string to) {
    return {ACT_COPY, std::move(from), std::move(to)};
}
PlannedLine refusal(const std::string& code, const std::string& path, const std::string& reason) {
    return {code, clBlack, "Refusé :", clBlack, path, clBlack, reason, clBlack, DISP_FILE};
}
PlannedLine deleteAndKeep(const std::string& code, const std::string& deleted, const std::string& kept) {
    return {code, clRed, "Supprimer ", clBlack, deleted, clRed, " et conserver " + kept, clGreen, DISP_FILE};
}

// Identities of the files the plan deletes, each once at most.
std::set<std::pair<std::uint64_t, std::uint64_t>> deletedFiles(const act* list) {
    std::set<std::pair<std::uint64_t, std::uint64_t>> ids;
    for (; list; list = list->next) {
        if (list->kind != ACT_DEL) continue;
        const auto id = platform::fileId(list->src);
        EXPECT_TRUE(id) << list->src;
        if (id) {
            EXPECT_TRUE(ids.insert({id->device, id->inode}).second) << list->src << " deleted twice";
        }
    }
    return ids;
}

// One tree t holding three copies a/f, b/f, c/f of one file, reached as R1 and R2 under the texts of each
// case, each side listed with the relative paths it has under its text. "Chemin Différent" pairs each F1
// with a copy under another directory: (a, b), (b, a), (c, a). An unrelated tree of three more copies is the
// control, where every R1 file may go.
TEST(KeptCopies, OneTreeUnderTwoTextsKeepsACopyOfEveryGroup) {
    TempTree base;
    for (const char* dir : {"t/a", "t/b", "t/c", "other/a", "other/b", "other/c"})
        base.file(std::string(dir) + "/f", "same", 1'000'000'000);
    std::filesystem::create_directory_symlink(base.path("t"), base.path("link"));
    const std::string t = base.path("t");
    const std::vector<std::string> plain = {"/a", "/b", "/c"};
    const std::vector<std::string> below = {"/t/a", "/t/b", "/t/c"};
    struct Case {
        std::string name;
        std::string r1;
        std::vector<std::string> paths1;
        std::string r2;
        std::vector<std::string> paths2;
        bool oneTree = true;
    };
    const Case cases[] = {
        {"equal texts", t, plain, t, plain},
        {"trailing separator", t, plain, t + "/", plain},
        {"dot component", t, plain, base.root() + "/./t", plain},
        {"link to the tree", t, plain, base.path("link"), plain},
        {"R2 inside R1", base.root(), below, t, plain},
        {"R1 inside R2", t, plain, base.root(), below},
        {"two trees", t, plain, base.path("other"), plain, false},
    };
    for (const Case& c : cases) {
        for (const int item : {2, 3}) {
            SCOPED_TRACE(c.name + (item == 2 ? ", delete F1" : ", delete F2"));
            Search search;
            search.choices.texts["edDossier1"] = c.r1;
            search.choices.texts["edDossier2"] = c.r2;
            for (const std::string& path : c.paths1)
                search.inR1(path, "f", 4, 7);
            for (const std::string& path : c.paths2)
                search.inR2(path, "f", 4, 7);
            search.criteria({"cbDblNom", "cbDblRepDiff", "cbDblTaille", "cbDblDate"});
            search.choices.items["rgDA"] = item;
            search.duplicates();

            std::vector<std::string> full1, full2;
            for (const std::string& path : c.paths1)
                full1.push_back(c.r1 + path + "/f");
            for (const std::string& path : c.paths2)
                full2.push_back(c.r2 + path + "/f");
            std::vector<PlannedLine> lines;
            std::vector<Entry> entries;
            if (!c.oneTree) {  // each F1 with its partner, b with a and c with a
                for (const std::size_t i : {0, 1, 2}) {
                    const std::size_t partner = i == 0 ? 1 : 0;
                    const std::string& gone = item == 2 ? full1[i] : full2[partner];
                    const std::string& kept = item == 2 ? full2[partner] : full1[i];
                    lines.push_back(deleteAndKeep("[DA.0" + std::to_string(item) + "]", gone, kept));
                    entries.push_back(del(gone));
                }
            } else if (item == 2) {  // a goes, b kept; b may not go; c cannot keep a, which goes
                lines = {deleteAndKeep("[DA.02]", full1[0], full2[1]),
                         refusal("[DA.02]", full1[1], kKeptBefore),
                         refusal("[DA.02]", full2[0], kDeletedBefore)};
                entries = {del(full1[0])};
            } else {  // b goes, a kept; a may not go, twice
                lines = {deleteAndKeep("[DA.03]", full2[1], full1[0]),
                         refusal("[DA.03]", full2[0], kKeptBefore),
                         refusal("[DA.03]", full2[0], kKeptBefore)};
                entries = {del(full2[1])};
            }
            EXPECT_EQ(search.view.lines, lines);
            EXPECT_EQ(search.entries(), entries);
            if (c.oneTree) {
                EXPECT_LT(deletedFiles(search.lists.actList2).size(), 3u);
            }
        }
    }
}

// A target directory of DB or DC that is one of the trees under another text: the supplementary deletion
// there removes F1 or F2 itself, and the deletion of DA that counted on it is refused.
TEST(KeptCopies, ATargetDirectoryThatIsATreeCannotTakeTheKeptFile) {
    TempTree base;
    base.file("r1/f", "same", 1'000'000'000);
    base.file("r2/f", "same", 1'000'000'000);
    const std::string r1 = base.path("r1");
    const std::string r2 = base.path("r2");
    struct Case {
        std::string name;
        std::string group;
        std::string edit;
        std::string target;
        int da;
        std::vector<PlannedLine> lines;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"RDC is R2",
         "rgDC",
         "edDossierDC",
         r2 + "/",
         2,
         {{"[DC.02]", clRed, "Supprimer ", clBlack, r2 + "/f dans ", clRed, r2 + "//", clGreen, DISP_FILE},
          refusal("[DA.02]", r2 + "/f", kDeletedBefore)},
         {del(r2 + "//f")}},
        {"RDB is R1",
         "rgDB",
         "edDossierDB",
         base.root() + "/./r1",
         3,
         {{"[DB.02]", clRed, "Supprimer ", clBlack, r1 + "/f dans ", clRed, base.root() + "/./r1/", clGreen,
           DISP_FILE},
          refusal("[DA.03]", r1 + "/f", kDeletedBefore)},
         {del(base.root() + "/./r1/f")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search search;
        search.choices.texts["edDossier1"] = r1;
        search.choices.texts["edDossier2"] = r2;
        search.choices.texts[c.edit] = c.target;
        search.inR1("", "f", 4, 7).inR2("", "f", 4, 7);
        search.choices.items[c.group] = 2;
        search.choices.items["rgDA"] = c.da;
        search.duplicates();
        EXPECT_EQ(search.view.lines, c.lines);
        EXPECT_EQ(search.entries(), c.entries);
    }
}

// The copies that DB puts in its target directory are kept too. RDB and RDC are one directory; x and y
// have one size and one stamp but other contents, so "Nom Différent" pairs (d/x, e/y) and (d/y, e/x). The
// second pair's DC.02 would delete out/d/x, the only copy of x left once DA.01 has deleted both duplicates
// of the first pair. Executed: every content is still somewhere.
TEST(KeptCopies, ACopyMadeInATargetDirectoryIsNotDeletedLater) {
    TempTree base;
    base.file("r1/d/x", "xxxx", 1'000'000'000);
    base.file("r1/d/y", "yyyy", 1'000'000'000);
    base.file("r2/e/x", "xxxx", 1'000'000'000);
    base.file("r2/e/y", "yyyy", 1'000'000'000);
    base.dir("out/d");
    const std::string r1 = base.path("r1"), r2 = base.path("r2"), out = base.path("out");
    Search search;
    search.choices.texts["edDossier1"] = r1;
    search.choices.texts["edDossier2"] = r2;
    search.choices.texts["edDossierDB"] = search.choices.texts["edDossierDC"] = out;
    search.inR1("/d", "x", 4, 7).inR1("/d", "y", 4, 7);
    search.inR2("/e", "x", 4, 7).inR2("/e", "y", 4, 7);
    search.criteria({"cbDblNomDiff", "cbDblTaille", "cbDblDate"});
    search.choices.items["rgDC"] = 2;
    search.choices.items["rgDB"] = 1;
    search.choices.items["rgDA"] = 1;
    search.duplicates();

    EXPECT_EQ(search.view.lines.at(3), refusal("[DC.02]", out + "/d/x", kKeptBefore));
    EXPECT_EQ(search.entries(),
              (std::vector<Entry>{del(out + "/d/y"), copy(r1 + "/d/x", out + "/d/x"), del(r1 + "/d/x"),
                                  del(r2 + "/e/y"), copy(r1 + "/d/y", out + "/d/y"), del(r1 + "/d/y"),
                                  del(r2 + "/e/x")}));

    RecordingReport report;
    CountingPump pump;
    runActList2(search.lists, platform::systemFileOps(), report, pump);
    // Only the deletion of a file not there yet fails.
    ASSERT_EQ(report.bad.size(), 1u);
    EXPECT_NE(report.bad[0].find(out + "/d/y"), std::string::npos) << report.bad[0];
    EXPECT_EQ(readFile(out + "/d/x"), "xxxx");
    EXPECT_EQ(readFile(out + "/d/y"), "yyyy");
}

}  // namespace
