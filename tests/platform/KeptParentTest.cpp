// Within a run the directory opened for one entry serves the next entries of the same directory. Whatever
// stands at its name between two entries, the second entry acts in that directory where it still is below
// the root, or not at all: a link put in its place, or above it, is never followed, and a directory moved
// out of the tree is never written in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::TempTree;

// R2 holds r2/a/b/first; the decoy holds what a followed link would reach.
struct Trees {
    TempTree tree;
    std::string r2 = tree.dir("r2");
    std::string decoy = tree.dir("decoy");
    Trees() {
        tree.file("r2/a/b/first", "first");
        tree.dir("decoy/b");
    }
    std::string path(const std::string& relative) const { return tree.path(relative); }
    void rename(const std::string& from, const std::string& to) const {
        ASSERT_EQ(std::rename(path(from).c_str(), path(to).c_str()), 0);
    }
    void link(const std::string& to, const std::string& at) const {
        ASSERT_EQ(symlink(path(to).c_str(), path(at).c_str()), 0);
    }
};

TEST(KeptParent, ASwapBetweenTwoEntriesOfOneDirectoryIsNeverFollowed) {
    struct Case {
        const char* what;
        std::function<void(const Trees&)> swap;
        OsError second;     // the second entry's answer
        const char* lands;  // where the second file is then, "" when nowhere
    };
    const std::vector<Case> cases = {
        {"nothing changes", [](const Trees&) {}, kOk, "r2/a/b/second"},
        {"the directory for a link to the decoy",
         [](const Trees& t) {
             t.rename("r2/a/b", "b-away");
             t.link("decoy/b", "r2/a/b");
         },
         kErrLinkMet, ""},
        {"the directory for a link to itself moved out",
         [](const Trees& t) {
             t.rename("r2/a/b", "b-away");
             t.link("b-away", "r2/a/b");
         },
         kErrLinkMet, ""},
        {"the directory above for a link to itself moved out",
         [](const Trees& t) {
             t.rename("r2/a", "a-away");
             t.link("a-away", "r2/a");
         },
         kErrLinkMet, ""},
        {"the directory above for a link to the decoy",
         [](const Trees& t) {
             t.rename("r2/a", "a-away");
             t.link("decoy", "r2/a");
         },
         kErrLinkMet, ""},
        {"the directory for another one",
         [](const Trees& t) {
             t.rename("r2/a/b", "r2/b-before");
             ASSERT_EQ(mkdir(t.path("r2/a/b").c_str(), 0755), 0);
         },
         kOk, "r2/a/b/second"},
        {"the directory gone", [](const Trees& t) { t.rename("r2/a/b", "b-away"); }, ENOENT, ""},
    };
    FileOps& ops = systemFileOps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trees t;
        const std::string source = t.tree.file("source", "second");
        const std::string copy = t.r2 + "/a/b/copy", first = t.r2 + "/a/b/first",
                          second = t.r2 + "/a/b/second";
        ops.BeginRun();
        ASSERT_EQ(ops.CopyWholeFile(Place(source), Place(copy, t.r2.size()), {}), kOk);
        EXPECT_EQ(ops.CheckDeletable(Place(first, t.r2.size())), kOk);  // the same directory again
        c.swap(t);
        EXPECT_EQ(ops.CopyWholeFile(Place(source), Place(second, t.r2.size()), {}), c.second);
        ops.EndRun();
        for (const char* place : {"decoy/b/second", "b-away/second", "a-away/b/second", "r2/b-before/second"})
            EXPECT_FALSE(fopa::test::exists(t.path(place))) << place;
        if (*c.lands) {
            EXPECT_EQ(fopa::test::readFile(t.path(c.lands)), "second");
        }
    }
}

}  // namespace
