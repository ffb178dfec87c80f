#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/Pumps.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TempTree.h"

namespace fs = std::filesystem;
using namespace fopa;
using fopa::test::RecordingReport;
using fopa::test::StoppingPump;
using fopa::test::TempTree;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // (path, name)

Entries filesOf(const fic* list) {
    Entries out;
    for (; list; list = list->next)
        out.emplace_back(list->path, list->name);
    return out;
}

Entries dirsOf(const rep* list) {
    Entries out;
    for (; list; list = list->next)
        out.emplace_back(list->path, list->name);
    return out;
}

struct Scan {
    ProgramState state;
    NoPump pump;
    RecordingReport lines;
    WalkContext ctx{state, pump, platform::systemFileOps(), &lines, {}};
    Scan& walk(int mode, const std::string& dir, const std::string& filter = "*.*", bool subDirs = true,
               const std::string& rel = "") {
        walkTree(ctx, mode, dir, filter, rel, subDirs, platform::kAttrAny);
        return *this;
    }
};

// The depth-first order the walk must produce, computed with the standard library's own directory reading
// (which returns entries in the same order the file system does).
void expectedWalk(const fs::path& dir, const std::string& rel, bool subDirs, Entries& files, Entries& dirs) {
    std::vector<std::string> subs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) {
            dirs.emplace_back(rel, name);
            subs.push_back(name);
        } else if (entry.is_regular_file()) {
            files.emplace_back(rel, name);
        }
    }
    if (!subDirs) return;
    for (const std::string& name : subs)
        expectedWalk(dir / name, rel + "/" + name, subDirs, files, dirs);
}

void fillExample(TempTree& tree) {
    tree.file("a.txt", "a");
    tree.file("sub1/b.txt", "b");
    tree.file("sub1/deep/c.txt", "c");
    tree.file("sub2/d.txt", "d");
}

}  // namespace

TEST(Lists, AppendKeepsHeadTailAndCount) {
    Inventory side;
    const FicList& files = side.files;
    addFic(side, "", "a", 1, 0, "0", false);
    EXPECT_EQ(countOf(files), 1);
    EXPECT_EQ(files.tail(), files);
    fic* head = files;
    addFic(side, "/s", "b", 2, 0, "0123456789abcdefEXTRA", true);
    EXPECT_EQ(files, head);
    EXPECT_EQ(countOf(files), 2);
    EXPECT_EQ(files.tail(), files->next);
    EXPECT_EQ(files->next->hash.view(), "0123456789abcdef");  // a longer text is cut to its field
    side.files.clear();
    EXPECT_EQ(side.files, nullptr);
    side.dirs.clear();
    EXPECT_EQ(side.dirs, nullptr);
}

TEST(Lists, FreeingAMillionEntriesDoesNotRecurse) {
    Inventory side;
    for (int i = 0; i < 1'000'000; ++i)
        addRep(side, "", "d");
    EXPECT_EQ(countOf(side.dirs), 1'000'000);
    side.dirs.clear();
    EXPECT_EQ(side.dirs, nullptr);
}

// Entries live in blocks of the list: across many of them an entry stays where it was made and in the order
// it was added.
TEST(Lists, EntriesKeepTheirPlaceAndOrderAcrossBlocks) {
    Inventory side;
    const fic* first = &addFic(side, "", "0", 0, 0, "0", false);
    const int added = 20'000;
    for (int i = 1; i < added; ++i)
        addFic(side, "", std::to_string(i), i, 0, "0", false);
    EXPECT_EQ(side.files.head(), first);
    EXPECT_EQ(countOf(side.files), added);
    EXPECT_EQ(side.files.tail()->name, std::to_string(added - 1));
    int position = 0;
    int misplaced = 0;
    for (const fic* f = side.files; f; f = f->next, ++position)
        misplaced += f->name != std::to_string(position) || f->size != position;
    EXPECT_EQ(position, added);
    EXPECT_EQ(misplaced, 0);
}

// A moved inventory hands over the very entries; the one it came from is empty and can be filled again.
TEST(Lists, AMovedInventoryHandsOverItsEntriesAndIsLeftEmpty) {
    Inventory side;
    const fic* file = &addFic(side, "", "a", 1, 0, "0", false);
    const rep* dir = &addRep(side, "", "d");
    Inventory taken = std::move(side);
    EXPECT_EQ(taken.files.head(), file);
    EXPECT_EQ(taken.dirs.head(), dir);
    EXPECT_EQ(side.files, nullptr);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(side.dirs, nullptr);
    addFic(side, "", "b", 2, 0, "0", false);
    EXPECT_EQ(countOf(side.files), 1);
    EXPECT_EQ(countOf(taken.files), 1);
    EXPECT_EQ(taken.files->name, "a");
}

TEST(Lists, DateAndTimeFollowTheStamp) {
    const platform::Stamp stamp = platform::packStamp(fopa::test::localTime(2005, 11, 4, 13, 45, 30));
    Inventory side;
    const fic* files = &addFic(side, "", "a", 0, stamp, "0", false);
    EXPECT_EQ(files->date(), platform::dateText(stamp));
    EXPECT_EQ(files->time(), platform::timeText(stamp));
    EXPECT_FALSE(files->date().empty());
}

TEST(Walk, ExampleTreeInDepthFirstFileSystemOrder) {
    TempTree tree;
    fillExample(tree);
    struct Case {
        const char* filter;
        bool subDirs;
    } cases[] = {{"*.*", true}, {"*.txt", true}, {"*.*", false}, {"*", true}, {"SUB?", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.subDirs ? " with sub-directories" : " without"));
        Scan scan;
        scan.walk(kWalkR1, tree.root(), c.filter, c.subDirs);
        Entries files, dirs;
        expectedWalk(tree.root(), "", c.subDirs, files, dirs);
        auto keep = [&](Entries& entries) {
            std::erase_if(entries,
                          [&](const auto& e) { return !platform::wildcardMatch(c.filter, e.second); });
        };
        keep(files);
        keep(dirs);
        EXPECT_EQ(filesOf(scan.state.r1.files), files);
        EXPECT_EQ(dirsOf(scan.state.r1.dirs), dirs);
        EXPECT_EQ(scan.state.r2.files, nullptr);
    }
}

TEST(Walk, ExampleTreeContents) {
    TempTree tree;
    fillExample(tree);
    auto sorted = [](Entries e) {
        std::sort(e.begin(), e.end());
        return e;
    };
    Scan all;
    all.walk(kWalkR2, tree.root() + "/");  // a trailing separator is dropped
    EXPECT_EQ(sorted(filesOf(all.state.r2.files)),
              (Entries{{"", "a.txt"}, {"/sub1", "b.txt"}, {"/sub1/deep", "c.txt"}, {"/sub2", "d.txt"}}));
    EXPECT_EQ(sorted(dirsOf(all.state.r2.dirs)), (Entries{{"", "sub1"}, {"", "sub2"}, {"/sub1", "deep"}}));
    EXPECT_EQ(all.state.r1.files, nullptr);

    Scan txt;
    txt.walk(kWalkR2, tree.root(), "*.txt");
    EXPECT_EQ(countOf(txt.state.r2.files), 4);
    EXPECT_EQ(txt.state.r2.dirs, nullptr);  // no directory name matches

    Scan flat;
    flat.walk(kWalkR2, tree.root(), "*.*", false);
    EXPECT_EQ(filesOf(flat.state.r2.files), (Entries{{"", "a.txt"}}));
    EXPECT_EQ(sorted(dirsOf(flat.state.r2.dirs)), (Entries{{"", "sub1"}, {"", "sub2"}}));

    Scan none;
    none.walk(kWalkR2, tree.root(), "");  // an empty filter finds nothing, the descent still runs
    EXPECT_EQ(none.state.r2.files, nullptr);
    EXPECT_EQ(none.state.r2.dirs, nullptr);
    EXPECT_TRUE(none.ctx.report.unreadableDirs.empty());
}

TEST(Walk, RecordsSizeStampAndUnhashedDigest) {
    TempTree tree;
    const std::time_t when = fopa::test::localTime(2004, 2, 29, 23, 59, 59);
    tree.file("f.bin", std::string(5000, 'x'), when);
    const std::string big = tree.file("big.bin");
    ASSERT_EQ(truncate(big.c_str(), 3'000'000'000LL), 0);  // sparse
    Scan scan;
    scan.walk(kWalkR1, tree.root());
    for (const fic* f = scan.state.r1.files; f; f = f->next) {
        EXPECT_EQ(f->hash.view(), "0");
        EXPECT_FALSE(f->hashed);
        if (f->name == "f.bin") {
            EXPECT_EQ(f->size, 5000);
            EXPECT_EQ(f->stamp, platform::packStamp(when));
        } else {
            EXPECT_EQ(f->size, 3'000'000'000LL);  // whole size, no 32-bit wrap
        }
    }
    EXPECT_EQ(countOf(scan.state.r1.files), 2);
}

TEST(Walk, OddNamesAreWalked) {
    TempTree tree;
    const std::vector<std::string> names = {
        "with space",         "quote\"d", "100%", "it's", "line\nbreak", std::string("latin1-\xE9"),
        std::string(255, 'n')};
    for (const std::string& name : names)
        tree.file("d/" + name, name);
    Scan scan;
    scan.walk(kWalkR1, tree.root());
    std::vector<std::string> found;
    for (const fic* f = scan.state.r1.files; f; f = f->next) {
        EXPECT_EQ(f->path, "/d");
        found.push_back(f->name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(Walk, SymbolicLinksAndSpecialFilesAreNeverEntered) {
    TempTree tree;
    TempTree outside;
    outside.file("secret.txt", "s");
    tree.file("real.txt", "r");
    ASSERT_EQ(symlink(outside.root().c_str(), tree.path("link-dir").c_str()), 0);
    ASSERT_EQ(symlink("real.txt", tree.path("link-file").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);
    Scan scan;
    scan.walk(kWalkR1, tree.root());
    EXPECT_EQ(filesOf(scan.state.r1.files), (Entries{{"", "real.txt"}}));
    EXPECT_EQ(scan.state.r1.dirs, nullptr);
    EXPECT_EQ(scan.ctx.report.symlinksSkipped, 2);
}

TEST(Walk, MissingRootIsReportedAndRecordsNothing) {
    TempTree tree;
    Scan scan;
    scan.walk(kWalkR1, tree.path("missing"));
    EXPECT_TRUE(scan.ctx.report.rootFailed);
    EXPECT_EQ(scan.ctx.report.rootError, ENOENT);
    EXPECT_EQ(scan.state.r1.files, nullptr);
}

TEST(Walk, UnreadableSubDirectoryIsRememberedAndTheWalkGoesOn) {
    // Access rights only bind an unprivileged user; the child reports each failed check as its exit code.
    const int result = fopa::test::runUnprivileged([] {
        TempTree tree;
        tree.file("locked/hidden.txt");
        tree.file("open/seen.txt");
        if (chmod(tree.path("locked").c_str(), 0) != 0) return 1;
        Scan scan;
        scan.walk(kWalkR1, tree.root());
        if (filesOf(scan.state.r1.files) != Entries{{"/open", "seen.txt"}}) return 2;
        if (scan.ctx.report.unreadableDirs != std::vector<std::string>{tree.path("locked")}) return 3;
        // The reason is the one met during the walk, kept with the path.
        if (scan.ctx.report.unreadableError(0) != EACCES) return 5;
        if (scan.ctx.report.rootFailed) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(Walk, RemovalModeTakesEmptyChainsInnermostFirst) {
    TempTree tree;
    tree.dir("x/y/z");
    tree.file("keep/d/file.txt");
    Scan scan;
    const std::string chosen = tree.root();
    scan.walk(kWalkRemoveEmpty, chosen, "*.*", true, chosen);
    std::vector<std::string> expected = {"Opération réussie -> Suppression \"" + chosen + "/x/y/z\"",
                                         "Opération réussie -> Suppression \"" + chosen + "/x/y\"",
                                         "Opération réussie -> Suppression \"" + chosen + "/x\""};
    EXPECT_EQ(scan.lines.ok, expected);
    EXPECT_EQ(fopa::test::listNames(chosen), std::vector<std::string>{"keep"});
    EXPECT_TRUE(fopa::test::exists(tree.path("keep/d/file.txt")));
    EXPECT_EQ(scan.state.r1.files, nullptr);
    EXPECT_EQ(scan.state.r1.dirs, nullptr);
}

TEST(Walk, PathsDeeperThanPathMaxAreWalked) {
    TempTree tree;
    const std::string part(200, 'p');
    int fd = open(tree.root().c_str(), O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const int depth = PATH_MAX / 200 + 3;
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
        int next = openat(fd, part.c_str(), O_DIRECTORY);
        close(fd);
        fd = next;
    }
    int file = openat(fd, "bottom.txt", O_CREAT | O_WRONLY, 0644);
    close(file);
    close(fd);
    Scan scan;
    scan.walk(kWalkR1, tree.root());
    ASSERT_EQ(countOf(scan.state.r1.files), 1);
    EXPECT_GT(scan.state.r1.files->path.size(), std::size_t(PATH_MAX));
    EXPECT_EQ(countOf(scan.state.r1.dirs), depth);
    // The removal mode leaves the deep chain alone: its bottom holds a file.
    Scan removal;
    removal.walk(kWalkRemoveEmpty, tree.root(), "*.*", true, tree.root());
    EXPECT_TRUE(removal.lines.ok.empty());
}

namespace {

// Runs fn in a forked child that may open at most `descriptors` files, on a thread with a small stack, and
// returns its result (or 126 when the child died, 125 when it could not be set up). A walk that keeps a
// descriptor or a stack frame per level runs out of one or the other long before the bottom.
int inChildWithSmallLimits(rlim_t descriptors, const std::function<int()>& fn) {
    const pid_t child = fork();
    if (child < 0) return 125;
    if (child == 0) {
        const rlimit limit{descriptors, descriptors};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 256 * 1024);
        struct Call {
            const std::function<int()>* fn;
            int result = 125;
        } call{&fn};
        pthread_t thread;
        auto body = [](void* arg) -> void* {
            auto* c = static_cast<Call*>(arg);
            c->result = (*c->fn)();
            return nullptr;
        };
        if (pthread_create(&thread, &attr, body, &call) != 0) _exit(125);
        pthread_join(thread, nullptr);
        _exit(call.result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 126;
    return WEXITSTATUS(status);
}

// A chain of `depth` directories named "d" below `root`, made one mkdirat at a time; a file named `bottom`
// in the last one unless empty.
void makeChain(const std::string& root, int depth, const std::string& bottom) {
    int fd = open(root.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        const int next = openat(fd, "d", O_DIRECTORY | O_RDONLY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    if (!bottom.empty()) close(openat(fd, bottom.c_str(), O_CREAT | O_WRONLY, 0644));
    close(fd);
}

// Counts the removal lines and keeps the first and last: at this depth their paths are long.
struct CountedLines : ExecReport {
    std::size_t count = 0;
    std::string first, last;
    void setCurrentAction(const std::string&) override {}
    void addSuccess(const std::string& line) override {
        if (count++ == 0) first = line;
        last = line;
    }
    bool addFailure(const std::string&) override { return true; }
};

}  // namespace

TEST(Walk, DeepTreesNeedNeitherADescriptorNorAStackFramePerLevel) {
    // Deep enough for any per-level descriptor or frame to run out under these limits, and the paths well
    // past PATH_MAX; the recorded paths grow with depth squared, which keeps the scanned chain shorter.
    constexpr int kScanned = 3000;
    constexpr int kRemoved = 5000;
    // In memory where the machine has a tmpfs: thousands of directories made and removed cost no disk.
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path().string();
    TempTree scanned(base), removed(base);
    makeChain(scanned.root(), kScanned, "bottom.txt");
    makeChain(removed.root(), kRemoved, "");
    const int result = inChildWithSmallLimits(24, [&] {
        Scan scan;
        scan.walk(kWalkR1, scanned.root());
        if (countOf(scan.state.r1.dirs) != kScanned || countOf(scan.state.r1.files) != 1) return 1;
        if (scan.state.r1.files->path.size() != 2u * kScanned) return 2;
        if (!scan.ctx.report.unreadableDirs.empty() || scan.ctx.report.rootFailed) return 3;
        // Depth first: each directory recorded right after its parent.
        std::size_t length = 0;
        for (const rep* r = scan.state.r1.dirs; r; r = r->next, length += 2)
            if (r->path.size() != length || r->name != "d") return 4;

        ProgramState state;
        NoPump pump;
        CountedLines lines;
        WalkContext ctx{state, pump, platform::systemFileOps(), &lines, {}};
        const std::string& chosen = removed.root();
        walkTree(ctx, kWalkRemoveEmpty, chosen, "*.*", chosen, true, platform::kAttrAny);
        if (lines.count != std::size_t(kRemoved) || !ctx.report.unreadableDirs.empty()) return 5;
        std::string deepest = chosen;
        for (int i = 0; i < kRemoved; ++i)
            deepest += "/d";
        if (lines.first != "Opération réussie -> Suppression \"" + deepest + "\"")
            return 6;  // innermost first
        if (lines.last != "Opération réussie -> Suppression \"" + chosen + "/d\"") return 7;
        return fopa::test::listNames(chosen).empty() ? 0 : 8;
    });
    EXPECT_EQ(result, 0);
}

TEST(Walk, BranchingTreesKeepTheDepthFirstOrderUnderTheLimits) {
    // Every level branches and goes back up many times: the way back through ".." must land where it left.
    TempTree tree;
    std::vector<std::string> level = {""};
    for (int depth = 0; depth < 5; ++depth) {
        std::vector<std::string> next;
        for (const std::string& dir : level)
            for (int i = 0; i < 3; ++i) {
                const std::string sub = dir + "/n" + std::to_string(depth) + std::to_string(i);
                tree.file(sub.substr(1) + "/f.txt", sub);
                if (i == 1) tree.dir(sub.substr(1) + "/empty");
                next.push_back(sub);
            }
        level = std::move(next);
    }
    Entries files, dirs;
    expectedWalk(tree.root(), "", true, files, dirs);
    const int result = inChildWithSmallLimits(24, [&] {
        Scan scan;
        scan.walk(kWalkR2, tree.root());
        return filesOf(scan.state.r2.files) == files && dirsOf(scan.state.r2.dirs) == dirs ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

namespace {

// A pump that runs a step once, the first time its condition holds: a hand that changes the tree while
// the walk is in it.
struct MeddlingPump : Pump {
    std::function<bool()> when;
    std::function<void()> step;
    bool done = false;
    void pump() override {
        if (!done && when()) {
            done = true;
            step();
        }
    }
};

}  // namespace

TEST(Walk, ADirectoryMovedOutDuringTheWalkNeverLeadsTheWalkOutOfTheTree) {
    // b holds p and q; whichever is walked first is moved out of the tree while the walk stands in it. Its
    // ".." is then the outside directory, which holds a p and a q of its own: the walk must come back to b
    // and walk b's other directory, never the outside one.
    TempTree tree, outside;
    for (const char* name : {"p", "q"}) {
        tree.file(std::string("a/b/") + name + "/trigger.txt");
        tree.file(std::string("a/b/") + name + "/sub/" + name + "-leaf.txt");
        outside.file(std::string(name) + "/secret.txt");
    }
    Scan scan;
    MeddlingPump meddling;
    meddling.when = [&] {
        const fic* last = scan.state.r1.files.tail();
        return last && last->name == "trigger.txt";
    };
    meddling.step = [&] {
        const std::string moved = tree.path("a/b" + scan.state.r1.files.tail()->path.substr(4));
        ASSERT_EQ(rename(moved.c_str(), outside.path("moved").c_str()), 0) << moved;
    };
    WalkContext ctx{scan.state, meddling, platform::systemFileOps(), nullptr, {}};
    walkTree(ctx, kWalkR1, tree.root(), "*.*", "", true, platform::kAttrAny);
    ASSERT_TRUE(meddling.done);
    std::vector<std::string> names;
    for (const fic* f = scan.state.r1.files; f; f = f->next)
        names.push_back(f->path + "/" + f->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"/a/b/p/sub/p-leaf.txt", "/a/b/p/trigger.txt",
                                               "/a/b/q/sub/q-leaf.txt", "/a/b/q/trigger.txt"}));
    EXPECT_TRUE(ctx.report.unreadableDirs.empty());
}

TEST(Walk, OurTemporaryFilesArePassedOverAndCounted) {
    TempTree tree;
    tree.file("kept.txt");
    tree.file(".fopa-Ab12Cd.tmp", "a copy under way");
    tree.file("sub/.fopa-zzzzzz.tmp", "left by a run cut short");
    tree.file(".fopa-notes.tmp", "the user's: five letters");
    tree.file(".fopa-Ab12Cd.tmp.bak", "the user's");
    tree.dir(".fopa-Qw34Er.tmp");  // a directory is never ours
    Scan scan;
    scan.walk(kWalkR1, tree.root());
    std::vector<std::string> names;
    for (const fic* f = scan.state.r1.files; f; f = f->next)
        names.push_back(f->path + "/" + f->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"/.fopa-Ab12Cd.tmp.bak", "/.fopa-notes.tmp", "/kept.txt"}));
    EXPECT_EQ(countOf(scan.state.r1.dirs), 2);
    EXPECT_EQ(scan.ctx.report.temporariesSkipped, 2);
}

namespace {

// A seeded tree that has a bit of everything a scan meets: wide and deep directories (deeper than the
// parallel readers go), files, empty directories, links to files and directories, fifos, our temporaries
// and, for an unprivileged walker, directories it may not read.
void generateTree(TempTree& tree, unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return random() % n; };
    std::vector<std::string> dirs = {""};
    for (int i = 0; i < 400; ++i) {
        const std::string parent = dirs[pick(dirs.size())];
        const std::string name = parent + "/d" + std::to_string(i);
        tree.dir(name.substr(1));
        dirs.push_back(name);
    }
    std::string chain;
    for (int depth = 0; depth < 40; ++depth) {  // past the depth the pool reads ahead
        chain += "/c" + std::to_string(depth % 3);
        tree.file(("deep" + chain).substr(0) + "/f.txt", chain);
        if (depth % 7 == 0) tree.file("deep" + chain + "/side/g.txt", "g");
    }
    for (int i = 0; i < 1500; ++i) {
        const std::string dir = dirs[pick(dirs.size())];
        const std::string base = (dir.empty() ? "" : dir.substr(1) + "/") + "f" + std::to_string(i);
        switch (pick(20)) {
            case 0:
                ASSERT_EQ(symlink("../elsewhere", tree.path(base).c_str()), 0);
                break;
            case 1:
                ASSERT_EQ(mkfifo(tree.path(base).c_str(), 0600), 0);
                break;
            case 2:
                tree.file((dir.empty() ? "" : dir.substr(1) + "/") + ".fopa-" + std::to_string(100000 + i) +
                          ".tmp");
                break;
            default:
                tree.file(base + ".dat", std::string(pick(300), 'x'), 1'500'000'000 + pick(1'000'000));
        }
    }
    for (int i = 0; i < 12; ++i) {
        const std::string dir = dirs[1 + pick(dirs.size() - 1)];
        chmod(tree.path(dir.substr(1)).c_str(), i % 2 ? 0 : 0300);  // unlistable, or not even enterable
    }
}

using Detailed = std::vector<std::tuple<std::string, std::string, std::int64_t, platform::Stamp, Origin>>;

Detailed detailedFiles(const fic* list) {
    Detailed out;
    for (; list; list = list->next)
        out.emplace_back(list->path, list->name, list->size, list->stamp, list->origin);
    return out;
}

// Each failed check is the child's exit code.
int compareWalks(const std::string& root, std::size_t workers) {
    Scan sequential, parallel;
    sequential.ctx.workers = 1;
    parallel.ctx.workers = workers;
    sequential.walk(kWalkR1, root);
    parallel.walk(kWalkR1, root);
    if (countOf(sequential.state.r1.files) < 1000) return 10;  // the tree is what it should be
    if (sequential.ctx.report.unreadableDirs.size() < 6) return 11;
    if (sequential.ctx.report.temporariesSkipped == 0 || sequential.ctx.report.symlinksSkipped == 0)
        return 12;
    if (detailedFiles(parallel.state.r1.files) != detailedFiles(sequential.state.r1.files)) return 1;
    if (dirsOf(parallel.state.r1.dirs) != dirsOf(sequential.state.r1.dirs)) return 2;
    if (!(parallel.ctx.report == sequential.ctx.report)) return 3;
    return 0;
}

}  // namespace

TEST(Walk, ParallelReadersGiveTheSequentialInventoryAndReport) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempTree tree;
        generateTree(tree, seed);
        ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
        // Unprivileged, so the locked directories really cannot be read; with many readers and few, and with
        // so few descriptors that the read-ahead is small.
        EXPECT_EQ(fopa::test::runUnprivileged([&] { return compareWalks(tree.root(), 8); }), 0);
        EXPECT_EQ(fopa::test::runUnprivileged([&] { return compareWalks(tree.root(), 2); }), 0);
        EXPECT_EQ(fopa::test::runUnprivileged([&] {
                      const rlimit few{160, 160};
                      return setrlimit(RLIMIT_NOFILE, &few) == 0 ? compareWalks(tree.root(), 4) : 13;
                  }),
                  0);
    }
}

namespace fopa {
namespace {

// Alone or with its pool of readers, a walk asked to stop ends within a few entries of the request and
// says it was stopped; the pool's threads are gone when it returns.
TEST(Walk, AStopEndsTheWalkAtOnceAloneOrWithReaders) {
    TempTree tree;
    for (int i = 0; i < 50; ++i)
        tree.file("d" + std::to_string(i) + "/sub/f.txt", "x");
    for (const std::size_t workers : {std::size_t(1), std::size_t(4)}) {
        ProgramState state;
        StoppingPump pump(20);
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}, workers};
        walkTree(ctx, kWalkR1, tree.root(), "*.*", "", true, platform::kAttrAny);
        EXPECT_TRUE(ctx.report.stopped) << workers;
        EXPECT_LT(countOf(state.r1.files), 50) << workers;
        EXPECT_LE(pump.count, 22) << workers;
    }
}

// A few directories, one of them with more entries than the walk lets pass between two looks at the clock.
void fillWatchedTree(TempTree& tree) {
    tree.file("a.txt");
    for (int i = 0; i < 600; ++i)
        tree.file("big/f" + std::to_string(i));
    for (const char* dir : {"d1/x", "d1/y/z", "d2"})
        tree.file(std::string(dir) + "/g.txt");
}

std::set<std::string> directoriesOf(const TempTree& tree, const rep* dirs) {
    std::set<std::string> directories = {tree.root()};
    for (; dirs; dirs = dirs->next)
        directories.insert(tree.root() + dirs->path + "/" + dirs->name);
    return directories;
}

// Watched at every chance, a walk tells first the root with nothing found, then growing counts, and names
// each directory of the tree as it reads it, in the middle of a large one too.
TEST(Walk, ItTellsGrowingCountsAndEachDirectoryItReads) {
    TempTree tree;
    fillWatchedTree(tree);
    for (const std::size_t workers : {std::size_t(1), std::size_t(4)}) {
        SCOPED_TRACE("readers: " + std::to_string(workers));
        ProgramState state;
        NoPump pump;
        fopa::test::RecordingScanProgress progress;
        WalkContext ctx{state, pump, platform::systemFileOps(), nullptr, {}, workers, &progress};
        walkTree(ctx, kWalkR1, tree.root(), "*.*", "", true, platform::kAttrAny);

        ASSERT_FALSE(progress.told.empty());
        EXPECT_EQ(progress.told.front().entries, 0);
        EXPECT_EQ(progress.told.front().directory, tree.root());
        const std::int64_t found = countOf(state.r1.files) + countOf(state.r1.dirs);
        std::set<std::string> named;
        bool insideBig = false;
        for (std::size_t i = 0; i < progress.told.size(); ++i) {
            const auto& told = progress.told[i];
            if (i > 0) {
                EXPECT_GE(told.entries, progress.told[i - 1].entries);
            }
            EXPECT_LE(told.entries, found);
            named.insert(told.directory);
            insideBig |= told.directory == tree.path("big") && told.entries % 256 == 0 && told.entries > 0;
        }
        EXPECT_EQ(named, directoriesOf(tree, state.r1.dirs));
        EXPECT_TRUE(insideBig);
    }
}

// At the window's rate the reports never come more often than the interval, the first naming the root; a
// directory slow to answer is named while the walk waits for it.
TEST(Walk, ItTellsAtMostOncePerInterval) {
    TempTree tree;
    fillWatchedTree(tree);
    for (const std::size_t workers : {std::size_t(1), std::size_t(4)}) {
        SCOPED_TRACE("readers: " + std::to_string(workers));
        for (const bool slow : {false, true}) {
            ProgramState state;
            NoPump pump;
            fopa::test::FaultyFileOps ops;
            if (slow)
                ops.beforeDirectory(fopa::test::FaultyFileOps::Op::ReadDirectory, tree.path("d1/y"),
                                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
            fopa::test::RecordingScanProgress progress;
            progress.every = std::chrono::milliseconds(100);
            WalkContext ctx{state, pump, ops, nullptr, {}, workers, &progress};
            const auto start = std::chrono::steady_clock::now();
            walkTree(ctx, kWalkR1, tree.root(), "*.*", "", true, platform::kAttrAny);
            const auto elapsed = std::chrono::steady_clock::now() - start;

            ASSERT_FALSE(progress.told.empty());
            EXPECT_EQ(progress.told.front().directory, tree.root());
            EXPECT_LE(progress.told.size(), std::size_t(1 + elapsed / progress.every));
            const bool slowNamed =
                std::any_of(progress.told.begin(), progress.told.end(),
                            [&](const auto& told) { return told.directory == tree.path("d1/y"); });
            EXPECT_EQ(slowNamed, slow);
        }
    }
}

}  // namespace
}  // namespace fopa
