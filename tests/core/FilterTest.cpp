// Filter texts over one generated tree: the files a walk takes are those that find(1) selects with the same
// patterns (or, for the forms find has no word for, a selection written out here), sequentially and with
// the pool reading ahead; a folder left out is never opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "core/Filter.h"
#include "core/Func.h"
#include "tests/support/Pumps.h"
#include "tests/support/TempTree.h"

using namespace fopa;
using fopa::test::TempTree;

namespace {

using Paths = std::set<std::string>;  // "/sub/name", as a listing line reads

// Names with and without a dot, in upper and lower case, with blanks; the folders a user leaves out (at two
// depths) beside folders of the same name at another place.
const char* const kFiles[] = {
    "a.txt",
    "B.TXT",
    "readme",
    "Makefile",
    "notes.md",
    "~lock.docx",
    "x.tmp",
    "sp ace.txt",
    "1.txt",
    "src/main.cpp",
    "src/main.o",
    "src/util.h",
    "src/build/out.o",
    "src/build/b.txt",
    "node_modules/index.js",
    "node_modules/pkg/index.js",
    "photos/a.jpg",
    "photos/brouillons/b.jpg",
    "photos/brouillons/c.txt",
    "photos/final/d.JPG",
    "photos/final/brouillons/e.jpg",
    "docs/manual.pdf",
    "docs/Makefile",
    "deep/a/b/c/build/z.txt",
    "deep/a/b/c/keep.TMP",
    "Build/top.txt",
};

struct Tree {
    TempTree tree;
    Tree() {
        for (const char* file : kFiles)
            tree.file(file, "x");
    }
};

Tree& sharedTree() {
    static Tree shared;
    return shared;
}

Paths takenBy(const std::string& root, const Filter& filter, std::size_t workers) {
    ProgramState state;
    NoPump pump;
    WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    ctx.workers = workers;
    walkTree(ctx, kWalkR1, root, filter, "", true, platform::kAttrAny);
    EXPECT_FALSE(ctx.report.rootFailed);
    EXPECT_TRUE(ctx.report.unreadableDirs.empty());
    Paths taken;
    for (const fic* f = state.r1.files; f; f = f->next)
        taken.insert(f->path + "/" + f->name);
    return taken;
}

// The files find prints for `expression` run in `root`, as "/sub/name".
Paths found(const std::string& root, const std::string& expression) {
    const std::string command = "cd '" + root + "' && find . " + expression;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    Paths paths;
    if (!pipe) return paths;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string path(line);
        if (!path.empty() && path.back() == '\n') path.pop_back();
        paths.insert(path.substr(1));  // "./a" -> "/a"
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return paths;
}

Paths allFiles() {
    Paths all;
    for (const char* file : kFiles)
        all.insert(std::string("/") + file);
    return all;
}

struct Case {
    const char* what;
    const char* filter;
    const char* find;  // find's expression; nullptr when `expected` is written out
    std::vector<std::string> expected = {};
};

const Case kCases[] = {
    {"every name, with and without a dot", "*.*", "-type f"},
    {"one inclusion, case ignored", "*.txt", "-type f -iname '*.txt'"},
    {"upper case pattern", "*.TXT", "-type f -iname '*.txt'"},
    {"one character", "?.txt", "-type f -iname '?.txt'"},
    {"names without a dot", "*.", "-type f ! -name '*.*'"},
    {"two inclusions", "*.txt;*.md", "-type f \\( -iname '*.txt' -o -iname '*.md' \\)"},
    {"names without a wildcard", "readme;makefile", "-type f \\( -iname readme -o -iname makefile \\)"},
    {"exclusions after every name", "*.*;!*.tmp;!~*", "-type f ! -iname '*.tmp' ! -iname '~*'"},
    {"exclusions alone", "!*.tmp;!~*", "-type f ! -iname '*.tmp' ! -iname '~*'"},
    {"exclusion before its inclusion", "!b*;*.txt", "-type f -iname '*.txt' ! -iname 'b*'"},
    {"blanks around ';'", " *.txt ; !b* ", "-type f -iname '*.txt' ! -iname 'b*'"},
    {"an empty pattern", "*.md;;", "-type f -iname '*.md'"},
    {"a lone '!'", "*.md;!", "-type f -iname '*.md'"},
    {"folders at any depth", "!node_modules/;!build/",
     "-type d \\( -iname node_modules -o -iname build \\) -prune -o -type f -print"},
    {"a folder by its relative path", "!photos/brouillons/",
     "-ipath './photos/brouillons' -prune -o -type f -print"},
    {"a folder by its relative path, leading separator", "*.*;!/photos/brouillons/",
     "-ipath './photos/brouillons' -prune -o -type f -print"},
    {"a file of the root by its relative path", "/a.txt", "-type f -ipath './a.txt'"},
    {"a folder of the root by its relative path", "!/Build/", "-ipath './build' -prune -o -type f -print"},
    {"files inside a folder", "photos/", "-type f -ipath '*/photos/*'"},
    {"files by relative path", "src/*.*", "-type f -ipath './src/*' ! -ipath './src/*/*'"},
    {"everything mixed", "*.*;!*.TMP;!node_modules/;!photos/brouillons/;!~*",
     "\\( -iname node_modules -o -ipath './photos/brouillons' \\) -prune -o -type f ! -iname '*.tmp' ! "
     "-iname '~*' -print"},
    {"an empty text", "", nullptr, {}},
    {"a lone '!' alone", "!", nullptr, {}},
    {"blanks and separators only", " ; ; ", nullptr, {}},
    // A field without ';' holds the one pattern it always held, blanks and all: no name starts with one.
    {"a blank single pattern is one pattern, as typed", " *.txt", nullptr, {}},
};

class Filters : public testing::TestWithParam<std::size_t> {};

TEST_P(Filters, TakeWhatAnIndependentSelectionTakes) {
    const Case& c = kCases[GetParam()];
    const std::string& root = sharedTree().tree.root();
    const Paths expected = c.find ? found(root, c.find) : Paths(c.expected.begin(), c.expected.end());
    if (c.find) {
        ASSERT_FALSE(expected.empty()) << c.find;
    }
    for (const std::size_t workers : {1u, 4u}) {
        SCOPED_TRACE(std::string(c.what) + " \"" + c.filter + "\" workers " + std::to_string(workers));
        EXPECT_EQ(takenBy(root, Filter(c.filter), workers), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Filters, testing::Range<std::size_t>(0, std::size(kCases)));

// A single pattern takes exactly the names the directory search's match takes, whatever short cut reads it.
TEST(FilterTest, ASinglePatternTakesWhatTheSearchMatchTakes) {
    const char* const patterns[] = {"*",     "*.*", "*.txt", "*.TXT", "~*", "A*",     "readme", "a?c",
                                    "*a*",   "*.",  "a.*",   "?",     "*?", "??*.md", "é*",     "*é",
                                    "a.b.c", "*.t", "x*y",   "*xt",   ".*", "..",     "*..",    "a*b*"};
    const char* const names[] = {"a.txt", "A.TXT", "readme", "README", "abc", "a",   "ab.md",
                                 "x.t",   "~lock", ".txt",   "é.txt",  "Aé",  "xy",  "x.y",
                                 "a.b.c", "noext", "a.",     "..",     "abb", "txt", "x.txt.bak"};
    for (const char* pattern : patterns) {
        const Filter filter(pattern);
        for (const char* name : names)
            EXPECT_EQ(filter.file("", name, 0, platform::kStampMin, true) == Filter::kTaken,
                      platform::wildcardMatch(pattern, name))
                << pattern << " / " << name;
    }
}

// The single patterns a field has always held keep their meaning: every file for "*.*", and the directory
// list holds only the directories whose own names match.
TEST(FilterTest, TheSinglePatternsMeanWhatTheyMeant) {
    const std::string& root = sharedTree().tree.root();
    EXPECT_EQ(takenBy(root, Filter("*.*"), 1), allFiles());
    ProgramState state;
    NoPump pump;
    WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, root, "*.txt", "", true, platform::kAttrAny);
    EXPECT_EQ(countOf(state.r1.dirs), 0);
}

Paths dirsListedBy(const std::string& root, const std::string& filter) {
    ProgramState state;
    NoPump pump;
    WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, root, Filter(filter), "", true, platform::kAttrAny);
    Paths listed;
    for (const rep* d = state.r1.dirs; d; d = d->next)
        listed.insert(d->path + "/" + d->name);
    return listed;
}

// The one plain pattern of old is matched against directory names too; in a list the name patterns name
// files, and a directory is listed when it is walked inside the folders included.
TEST(FilterTest, DirectoriesAreListedAsTheirFormSays) {
    TempTree tree;
    for (const char* file : {"a.txt", "src/build/o.txt", "photos/final/b.jpg", "docs.txt/c.txt"})
        tree.file(file);
    EXPECT_EQ(dirsListedBy(tree.root(), "*.txt"), (Paths{"/docs.txt"}));
    EXPECT_EQ(dirsListedBy(tree.root(), "*.txt;"),
              (Paths{"/src", "/src/build", "/photos", "/photos/final", "/docs.txt"}));
    EXPECT_EQ(dirsListedBy(tree.root(), "*.*;!build/"),
              (Paths{"/src", "/photos", "/photos/final", "/docs.txt"}));
    EXPECT_EQ(dirsListedBy(tree.root(), "photos/"), (Paths{"/photos", "/photos/final"}));
    EXPECT_EQ(dirsListedBy(tree.root(), ""), (Paths{}));
}

std::vector<std::string> leftOutOf(const Inventory& side) {
    std::vector<std::string> lines;
    for (const LeftOut& entry : side.leftOut.entries)
        lines.push_back(entry.path + "/" + entry.name + (entry.kind == LeftOut::Kind::Folder ? "/" : "") +
                        " <= " + side.leftOut.rules[entry.rule]);
    return lines;
}

// A folder left out is a line of its own, not one per file below it; a file names the pattern that left it
// out, and a name no inclusion takes says which inclusions it missed.
TEST(FilterTest, WhatIsLeftOutNamesItsRule) {
    TempTree tree;
    tree.file("keep.txt");
    tree.file("x.tmp");
    tree.file("a.doc");
    tree.file("node_modules/p/q.txt");
    ProgramState state;
    NoPump pump;
    WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, tree.root(), Filter("*.txt;*.tmp;!*.tmp;!node_modules/"), "", true,
             platform::kAttrAny);
    std::vector<std::string> lines = leftOutOf(state.r1);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"/a.doc <= hors de *.txt;*.tmp",
                                               "/node_modules/ <= !node_modules/", "/x.tmp <= !*.tmp"}));
    const std::vector<std::int64_t> counts = state.r1.leftOut.counts();
    ASSERT_EQ(counts.size(), state.r1.leftOut.rules.size());
    EXPECT_EQ(counts[2], 1);  // "!*.tmp"
}

// A folder the filter leaves out is not opened: one that cannot be read makes no failure of the scan.
TEST(FilterTest, AnExcludedFolderIsNeverOpened) {
    TempTree tree;
    tree.file("secret/inside.txt");
    tree.file("deep/secret/inside.txt");
    tree.file("open.txt");
    ASSERT_EQ(chmod(tree.path("secret").c_str(), 0), 0);
    ASSERT_EQ(chmod(tree.path("deep/secret").c_str(), 0), 0);
    for (const std::size_t workers : {1u, 4u}) {
        ProgramState state;
        NoPump pump;
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
        ctx.workers = workers;
        walkTree(ctx, kWalkR1, tree.root(), Filter("*.*;!secret/"), "", true, platform::kAttrAny);
        EXPECT_TRUE(ctx.report.unreadableDirs.empty()) << workers;
        EXPECT_EQ(countOf(state.r1.files), 1);
        EXPECT_EQ(countOf(state.r1.dirs), 1);  // deep
    }
    // The same folder is unreadable when it is walked (a user who may read anything sees nothing to fail).
    if (geteuid() != 0) {
        ProgramState state;
        NoPump pump;
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
        walkTree(ctx, kWalkR1, tree.root(), Filter("*.*"), "", true, platform::kAttrAny);
        EXPECT_EQ(ctx.report.unreadableDirs.size(), 2u);
    }
    chmod(tree.path("secret").c_str(), 0700);
    chmod(tree.path("deep/secret").c_str(), 0700);
}

// The bounds leave out the files outside them, each bound named, whatever the pattern took; directories are
// not bounded.
TEST(FilterTest, BoundsLeaveOutFilesOutsideThem) {
    TempTree tree;
    const std::time_t day = 86400;
    const std::time_t base = 1700000000;
    tree.file("tiny", "1", base);
    tree.file("small", std::string(10, 's'), base);
    tree.file("big", std::string(100, 'b'), base);
    tree.file("huge", std::string(101, 'h'), base);
    tree.file("old", std::string(50, 'o'), base - 30 * day);
    tree.file("new", std::string(50, 'n'), base + 30 * day);
    tree.dir("folder");
    Bounds bounds;
    bounds.minSize = 10;
    bounds.maxSize = 100;
    bounds.after = platform::packStamp(base - day);
    bounds.before = platform::packStamp(base + day);
    bounds.minSizeText = "min";
    bounds.maxSizeText = "max";
    bounds.afterText = "after";
    bounds.beforeText = "before";
    ProgramState state;
    NoPump pump;
    WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, tree.root(), Filter("*.*", bounds), "", true, platform::kAttrAny);
    Paths taken;
    for (const fic* f = state.r1.files; f; f = f->next)
        taken.insert(f->name);
    EXPECT_EQ(taken, (Paths{"small", "big"}));
    EXPECT_EQ(countOf(state.r1.dirs), 1);
    std::vector<std::string> lines = leftOutOf(state.r1);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"/huge <= max", "/new <= before", "/old <= after", "/tiny <= min"}));
}

}  // namespace
