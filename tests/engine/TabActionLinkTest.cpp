// Links planted between the search and the execution: a directory of R1, R2 or a target directory swapped
// for a symbolic link that leads outside. Whatever the kind of action and wherever the link stands, nothing
// outside the roots is read, written or deleted, and each action that meets it fails with one line that
// names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Func.h"
#include "engine/TabAction.h"
#include "engine/TabFic.h"
#include "engine/TabRep.h"
#include "platform/posix/PathAt.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/TabFicFakes.h"

namespace {

using namespace fopa;
using fopa::test::kEverything;
using fopa::test::Plan;
using fopa::test::RecordingReport;
using fopa::test::TempTree;
using fopa::test::Tree;
using fopa::test::treeOf;
using platform::errorText;
using platform::OsError;

// R1 holds sub/f, only in R1, and sub/only1, a directory only in R1; sub/deep is on both sides and in the
// target directory te. Outside, sub holds what a followed link would find under the same names.
struct Trees {
    TempTree tree;
    std::string r1 = tree.dir("r1");
    std::string r2 = tree.dir("r2");
    std::string te = tree.dir("te");

    Trees() {
        tree.file("r1/sub/f", "the file of R1");
        tree.dir("r1/sub/only1");
        tree.dir("r1/sub/deep");
        tree.dir("r2/sub/deep");
        tree.dir("te/sub/deep");
        tree.file("outside/sub/f", "a file outside");
        tree.dir("outside/sub/only1");
        tree.dir("outside/sub/deep");
        tree.dir("outside/empty");
    }

    std::string path(const std::string& relative) const { return tree.path(relative); }

    // The directory or file at `relative` becomes a link to `outside`.
    void plant(const std::string& relative, const std::string& outside) {
        std::filesystem::remove_all(path(relative));
        ASSERT_EQ(symlink(path(outside).c_str(), path(relative).c_str()), 0) << relative;
    }
};

// One failure line: the reason (with the link it names, if any), the operation, the paths.
struct Expected {
    OsError reason;
    const char* link;  // relative, for kErrLinkMet
    const char* word;
    const char* src;
    const char* dst;  // "" for the kinds that name one path
};

struct LinkCase {
    const char* name;
    std::map<std::string, int> groups;          // planned by the searches...
    std::function<void(Trees&, Plan&)> manual;  // ...or by hand, with the roots a search would give
    const char* planted;
    const char* linkTarget;
    std::vector<Expected> lines;
};

const std::vector<LinkCase>& linkCases() {
    static const std::vector<LinkCase> cases = {
        {"copy, at the parent of the source",
         {{"rgEA", 2}},
         {},
         "r1/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "r1/sub", "Copie", "r1/sub/f", "r2/sub/f"}}},
        {"copy, at the parent of the target",
         {{"rgEA", 2}},
         {},
         "r2/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "r2/sub", "Copie", "r1/sub/f", "r2/sub/f"}}},
        {"copy, the target itself",
         {{"rgEA", 2}},
         {},
         "r2/sub/f",
         "outside/sub/f",
         {{platform::kErrLinkMet, "r2/sub/f", "Copie", "r1/sub/f", "r2/sub/f"}}},
        {"copy, in a target directory",
         {{"rgEB", 1}},
         {},
         "te/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "te/sub", "Copie", "r1/sub/f", "te/sub/f"}}},
        {"move, at the parent of the source",
         {{"rgEA", 3}},
         {},
         "r1/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "r1/sub", "Déplacement", "r1/sub/f", "r2/sub/f"}}},
        {"move, at the parent of the target",
         {{"rgEA", 3}},
         {},
         "r2/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "r2/sub", "Déplacement", "r1/sub/f", "r2/sub/f"}}},
        {"move, the target itself",
         {{"rgEA", 3}},
         {},
         "r2/sub/f",
         "outside/sub/f",
         {{EEXIST, "", "Déplacement", "r1/sub/f", "r2/sub/f"}}},
        {"move, in a target directory",
         {{"rgEB", 3}},
         {},
         "te/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "te/sub", "Déplacement", "r1/sub/f", "te/sub/f"}}},
        {"move by copying, at the parent of the source",
         {},
         [](Trees& t, Plan& p) {
             p.add(2, ACT_MOVE2, t.path("r1/sub/f"), t.path("r2/sub/f"), 0, t.r1.size(), t.r2.size());
         },
         "r1/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "r1/sub", "Déplacement2", "r1/sub/f", "r2/sub/f"}}},
        {"move by copying, at the parent of the target",
         {},
         [](Trees& t, Plan& p) {
             p.add(2, ACT_MOVE2, t.path("r1/sub/f"), t.path("r2/sub/f"), 0, t.r1.size(), t.r2.size());
         },
         "r2/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "r2/sub", "Déplacement2", "r1/sub/f", "r2/sub/f"}}},
        {"move by copying, the target itself",
         {},
         [](Trees& t, Plan& p) {
             p.add(2, ACT_MOVE2, t.path("r1/sub/f"), t.path("r2/sub/f"), 0, t.r1.size(), t.r2.size());
         },
         "r2/sub/f",
         "outside/sub/f",
         {{platform::kErrLinkMet, "r2/sub/f", "Déplacement2", "r1/sub/f", "r2/sub/f"}}},
        {"move by copying, in a target directory",
         {},
         [](Trees& t, Plan& p) {
             p.add(2, ACT_MOVE2, t.path("r1/sub/f"), t.path("te/sub/f"), 0, t.r1.size(), t.te.size());
         },
         "te/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "te/sub", "Déplacement2", "r1/sub/f", "te/sub/f"}}},
        {"deletion, at the parent of the file",
         {{"rgEA", 1}},
         {},
         "r1/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "r1/sub", "Suppression", "r1/sub/f", ""}}},
        {"deletion, in a target directory",
         {{"rgEB", 2}},
         {},
         "te/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "te/sub", "Suppression", "te/sub/f", ""}}},
        {"creation, at the parent",
         {{"rgBA", 2}},
         {},
         "r2/sub",
         "outside/empty",
         {{platform::kErrLinkMet, "r2/sub", "Création", "r2/sub/only1", ""}}},
        {"creation, in a target directory",
         {{"rgAB", 1}},
         {},
         "te/sub",
         "outside/empty",
         {{EEXIST, "", "Création", "te/sub", ""},
          {platform::kErrLinkMet, "te/sub", "Création", "te/sub/deep", ""}}},
        {"removal, at the parent",
         {{"rgBA", 1}},
         {},
         "r1/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "r1/sub", "Suppression", "r1/sub/only1", ""}}},
        {"removal, in a target directory",
         {{"rgAB", 2}},
         {},
         "te/sub",
         "outside/sub",
         {{platform::kErrLinkMet, "te/sub", "Suppression", "te/sub/deep", ""},
          {ENOTDIR, "", "Suppression", "te/sub", ""}}},
    };
    return cases;
}

std::string lineOf(const Expected& e, const Trees& t) {
    std::string reason = errorText(e.reason);
    if (*e.link) reason += " \"" + t.path(e.link) + "\"";
    std::string paths = "\"" + t.path(e.src) + "\"";
    if (*e.dst) paths += " \"" + t.path(e.dst) + "\"";
    return reason + " -> " + e.word + " " + paths;
}

// Scans both sides and runs both searches, as "Lancer Recherche" does.
void search(Trees& t, const std::map<std::string, int>& groups, ProgramState& state) {
    fopa::test::FakeChoices choices;
    choices.items = groups;
    choices.texts = {
        {"edDossier1", t.r1}, {"edDossier2", t.r2}, {"edDossierEB", t.te}, {"edDossierAB", t.te}};
    choices.boxes = {{"cbNRFRep", true}, {"cbNRFFic", true}};
    fopa::test::RecordingView view;
    fopa::test::RecordingProgress progress;
    NoPump pump;
    WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, t.r1, "*.*", "", true, platform::kAttrAny);
    walkTree(ctx, kWalkR2, t.r2, "*.*", "", true, platform::kAttrAny);
    runDirectorySearch(state.r1, state.r2, choices, view, progress, pump, state.actions);
    runFileSearch(state.r1, state.r2, choices, view, progress, pump, state.actions);
}

void runTable() {
    for (const LinkCase& c : linkCases()) {
        SCOPED_TRACE(c.name);
        Trees t;
        ProgramState state;
        Plan manual;
        if (c.manual) {
            c.manual(t, manual);
        } else {
            search(t, c.groups, state);
        }
        const ActionLists& lists = c.manual ? manual.lists : state.actions;
        t.plant(c.planted, c.linkTarget);
        const Tree before = treeOf(t.tree.root(), kEverything);
        RecordingReport report;
        NoPump pump;

        EXPECT_TRUE(runAll(lists, platform::systemFileOps(), report, pump));
        std::vector<std::string> expected;
        for (const Expected& e : c.lines)
            expected.push_back(lineOf(e, t));
        EXPECT_EQ(report.bad, expected);
        EXPECT_EQ(report.ok, std::vector<std::string>{});
        EXPECT_EQ(treeOf(t.tree.root(), kEverything),
                  before);  // nothing read into the roots, nothing changed outside
    }
}

TEST(Links, ALinkPlantedAfterTheSearchIsNeverFollowed) {
    runTable();
}

// Kernels without openat2 open the directories one at a time: the same table holds.
TEST(Links, ALinkIsNeverFollowedOnKernelsWithoutOpenat2Either) {
    platform::posix::useComponentWalkOnly(true);
    runTable();
    platform::posix::useComponentWalkOnly(false);
}

// The root itself is the user's choice: given through a link, it is followed, and below it all works.
TEST(Links, ARootGivenThroughALinkIsFollowed) {
    Trees t;
    const std::string alias = t.path("alias-of-r2");
    ASSERT_EQ(symlink(t.r2.c_str(), alias.c_str()), 0);
    Plan plan;
    plan.add(1, ACT_MKDIR, alias + "/sub/new", "", 0, alias.size());
    plan.add(2, ACT_COPY, t.path("r1/sub/f"), alias + "/sub/deep/f", 14, t.r1.size(), alias.size());
    RecordingReport report;
    NoPump pump;

    EXPECT_TRUE(runAll(plan.lists, platform::systemFileOps(), report, pump));
    EXPECT_EQ(report.bad, std::vector<std::string>{});
    EXPECT_EQ(fopa::test::readFile(t.path("r2/sub/deep/f")), "the file of R1");
    EXPECT_TRUE(fopa::test::exists(t.path("r2/sub/new")));
}

}  // namespace
