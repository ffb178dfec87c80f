// Undo against what can change between a run and its undo, by bad luck or by another user: roots swapped for
// links, files rewritten behind the run's back, sources deleted, trash entries replaced, journals that are
// not the user's alone. Each is refused by name; nothing outside the trees is touched and nothing is
// unlinked: every version of every file is still in the trees or in the trash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Journal.h"
#include "engine/Undo.h"
#include "platform/Trash.h"
#include "tests/engine/UndoSupport.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace fopa;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::SafeRun;
using fopa::test::TempTree;
using fopa::test::TestHome;
using fopa::test::Tree;
using fopa::test::treeWithTimesOf;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Giving a file to another user needs privileges, so the tests that use this id only succeed when
// run as root.
constexpr uid_t kOtherUser = 12345;

// Every file's bytes under a directory, as a multiset: what must never be lost.
std::multiset<std::string> contentsUnder(const std::string& root) {
    std::multiset<std::string> contents;
    // A directory that does not exist counts as empty, as the trash may before anything is sent
    // there.
    if (!fs::exists(root)) return contents;
    // The iterator does not go down into linked directories, and links to files are left out by
    // hand because is_regular_file follows them. Content reached through a link inside the tree is
    // therefore not counted a second time.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink()) contents.insert(readFile(entry.path().string()));
    return contents;
}

bool includes(const std::multiset<std::string>& all, const std::multiset<std::string>& part) {
    // Both multisets are sorted, as std::includes requires, and repeated values count: if two
    // files held "source a" before, one remaining is not enough.
    return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

// R1, R2 and a target directory under one base, and a run over them with its roots, as the window plans
// one: a new copy, a copy over an old file, a second copy of the same source into the target directory, a
// deletion, a move.
struct Guarded {
    TestHome home;
    TempTree tree;
    fopa::test::Plan plan;
    Tree elsewhere;  // what a link planted since the run names

    Guarded() {
        tree.file("base/r1/a", "source a", 1500000000);
        tree.file("base/r1/b", "source b", 1500000100);
        tree.file("base/r2/old", "old version", 1400000000);
        tree.file("base/r2/del", "deleted", 1400000100);
        tree.file("base/r2/m", "moved", 1400000200);
        tree.dir("base/t");
        // The files must already be on disk here, since copy() reads the size of the source while
        // planning. The plan has five entries in all, three copies, a deletion and a move, and the
        // counts of undone entries below are taken from that.
        copy("r1/a", "r2/a", "r1", "r2");
        copy("r1/b", "r2/old", "r1", "r2");
        copy("r1/a", "t/a", "r1", "t");
        plan.add(2, ACT_DEL, p("r2/del"), "", 0, root("r2"), kNoRoot);
        plan.add(2, ACT_MOVE, p("r2/m"), p("r2/m2"), 0, root("r2"), root("r2"));
    }

    std::string p(const std::string& relative) const { return tree.path("base/" + relative); }
    // A root is given to the plan as the length of its path, which is a prefix of the entry's own
    // path. If the base were /x/base, the root r2 would be 10, the length of "/x/base/r2", and the
    // first 10 characters of "/x/base/r2/del" name it.
    std::size_t root(const std::string& name) const { return p(name).size(); }
    void copy(const std::string& src, const std::string& dst, const std::string& srcRoot,
              const std::string& dstRoot) {
        // The size is the source's at planning time; file_size throws if the source does not
        // exist, so create it first.
        plan.add(2, ACT_COPY, p(src), p(dst), static_cast<std::int64_t>(fs::file_size(p(src))), root(srcRoot),
                 root(dstRoot));
    }

    void run(unsigned workers = 1) {
        SafeRun run(platform::systemFileOps(), true, home.journalDir());
        NoPump pump;
        ASSERT_TRUE(run.runAll(plan.lists, pump, workers));
        // The run itself must be free of failures, so that each refusal a test sees afterwards
        // comes from the change made since.
        ASSERT_EQ(run.recorded.bad, Names{});
    }
    UndoResult undo(RecordingReport& report) {
        NoPump pump;
        return undoLastRun(home.journalDir(), platform::systemFileOps(), report, pump);
    }
    std::multiset<std::string> everything() const {
        std::multiset<std::string> all = contentsUnder(tree.path("base"));
        // The multiset takes over the entries of the trash, repeated values included, so a file
        // that moves between the trees and the trash leaves the total unchanged.
        all.merge(contentsUnder(home.trashDir() + "/files"));
        return all;
    }
    std::string journal() const {
        // An empty answer means that no run is left to undo; tests use it to tell a finished undo
        // from one that must be taken up again.
        const auto run = latestRunNotUndone(home.journalDir());
        return run ? run->path : std::string();
    }
};

// A directory replaced by a link to a copy of it: the same names, another place.
void swapForLink(Guarded& g, const std::string& directory) {
    // For r2 the real directory becomes r2.real, its copy r2.elsewhere, and r2 a link to that
    // copy. Paths planned under r2 still resolve, to files of the same names and bytes that the
    // run did not write.
    fs::rename(directory, directory + ".real");
    fs::copy(directory + ".real", directory + ".elsewhere", fs::copy_options::recursive);
    fs::create_directory_symlink(directory + ".elsewhere", directory);
    // The copy is recorded as it stands now, not compared with the original, whose times fs::copy
    // does not promise to keep.
    g.elsewhere = treeWithTimesOf(directory + ".elsewhere");
}

// The test calls make between the run and the undo, and check after the undo with its report and
// result.
struct Change {
    const char* name;
    std::function<void(Guarded&)> make;
    std::function<void(Guarded&, const RecordingReport&, const UndoResult&)> check;
};

std::string reasonOf(const std::string& line) {
    // A line without the arrow is returned whole, because find then gives npos and substr takes
    // everything.
    return line.substr(0, line.find(" -> "));
}

void refusedWhole(const Guarded& g, const RecordingReport& report, const UndoResult& result,
                  const std::string& reason) {
    // A changed root refuses the whole run before the first reversal: nothing undone, one line,
    // and the journal still waiting, so the undo can be asked for again once the root is back.
    EXPECT_EQ(result.undone, 0);
    EXPECT_TRUE(result.stopped);
    ASSERT_EQ(report.bad.size(), 1u);
    EXPECT_NE(report.bad[0].find(reason), std::string::npos) << report.bad[0];
    EXPECT_EQ(report.ok, Names{});
    EXPECT_FALSE(g.journal().empty()) << "the run stays to be undone";
}

std::vector<Change> changes() {
    const std::string rootChanged = "Le répertoire racine n'est plus celui de l'exécution";
    // The lambdas capture their strings by value because they are called after this function has
    // returned, when its locals are gone.
    const auto rootSwapped = [rootChanged](const std::string& root) {
        return Change{
            nullptr, [root](Guarded& g) { swapForLink(g, g.p(root)); },
            [root, rootChanged](Guarded& g, const RecordingReport& report, const UndoResult& result) {
                refusedWhole(g, report, result, rootChanged + " \"" + g.p(root) + "\"");
                // Neither the directory the link names nor the one the run worked in changed.
                EXPECT_EQ(treeWithTimesOf(g.p(root) + ".elsewhere"), g.elsewhere);
            }};
    };
    std::vector<Change> list;
    for (const char* root : {"r1", "r2", "t"}) {
        Change change = rootSwapped(root);
        // The helper leaves the name null, and it has to be set before the test traces it. The
        // name is a string literal, so the pointer stays valid after the loop.
        change.name = root;
        list.push_back(change);
    }
    list.push_back({"a parent of the roots swapped for a link",
                    [](Guarded& g) { swapForLink(g, g.tree.path("base")); },
                    [rootChanged](Guarded& g, const RecordingReport& report, const UndoResult& result) {
                        // No path is expected here: a link above the roots affects each of them,
                        // and the test does not depend on which one is named.
                        refusedWhole(g, report, result, rootChanged);
                        EXPECT_EQ(treeWithTimesOf(g.tree.path("base.elsewhere")), g.elsewhere);
                    }});
    list.push_back({"R2 moved and put back as a link to itself",
                    [](Guarded& g) {
                        fs::rename(g.p("r2"), g.p("r2.moved"));
                        // The link leads to the very directory the run worked in, with the same
                        // files. It must still be refused, so looking only at where the path ends
                        // up is not enough: the link itself has to be noticed.
                        fs::create_directory_symlink(g.p("r2.moved"), g.p("r2"));
                        g.elsewhere = treeWithTimesOf(g.p("r2.moved"));
                    },
                    [rootChanged](Guarded& g, const RecordingReport& report, const UndoResult& result) {
                        refusedWhole(g, report, result, rootChanged + " \"" + g.p("r2") + "\"");
                        EXPECT_EQ(treeWithTimesOf(g.p("r2.moved")), g.elsewhere);
                    }});
    list.push_back({"the old version of a replaced file rewritten where it waits in the trash",
                    [](Guarded& g) {
                        const std::string file = g.home.trashDir() + "/files/old";
                        const auto times = fs::last_write_time(file);
                        std::FILE* stream = std::fopen(file.c_str(), "r+");
                        // Opened with "r+", the file is overwritten in place: "old version"
                        // becomes "forged!sion", with the same length and the same inode. Once the
                        // time is put back as well, neither size nor modification time shows the
                        // change.
                        std::fputs("forged!", stream);
                        std::fclose(stream);
                        fs::last_write_time(file, times);
                    },
                    [](Guarded& g, const RecordingReport& report, const UndoResult&) {
                        ASSERT_EQ(report.bad.size(), 1u);
                        EXPECT_NE(
                            report.bad[0].find("Le fichier de la corbeille a changé depuis l'exécution"),
                            std::string::npos)
                            << report.bad[0];
                        // The copy made by the run stays at r2/old, since the rewritten version
                        // must not be put in its place.
                        EXPECT_EQ(readFile(g.p("r2/old")), "source b");
                    }});
    list.push_back({"a newer journal damaged",
                    [](Guarded& g) {
                        const std::string damaged = g.home.journalDir() + "/run-000000000099.journal";
                        std::ofstream(damaged) << "folderpact-journal\t3\tdeadbeef\n";
                        // Private to the user, so that the refusal comes from the unreadable
                        // content and not from the mode of the file.
                        chmod(damaged.c_str(), 0600);
                    },
                    [](Guarded& g, const RecordingReport& report, const UndoResult& result) {
                        EXPECT_EQ(result.undone, 0);
                        // The undo stops at the damaged journal and does not pass on to the older,
                        // intact run, whose copy is still in r2/old.
                        EXPECT_EQ(report.bad, Names{"Journal illisible -> Journal \"" + g.home.journalDir() +
                                                    "/run-000000000099.journal\""});
                        EXPECT_EQ(readFile(g.p("r2/old")), "source b");
                    }});
    list.push_back({"a copy rewritten keeping its size and time",
                    [](Guarded& g) {
                        const auto times = fs::last_write_time(g.p("r2/a"));
                        std::FILE* file = std::fopen(g.p("r2/a").c_str(), "r+");
                        std::fputs("edited a", file);  // as long as "source a"
                        std::fclose(file);
                        // Size and time are again as the run recorded them, so the refusal has to
                        // come from something other than these two.
                        fs::last_write_time(g.p("r2/a"), times);
                    },
                    [](Guarded& g, const RecordingReport& report, const UndoResult& result) {
                        EXPECT_EQ(report.bad,
                                  Names{"Le fichier a changé depuis l'exécution -> Annulation Copie \"" +
                                        g.p("r1/a") + "\" \"" + g.p("r2/a") + "\""});
                        // Five entries less the refused copy.
                        EXPECT_EQ(result.undone, 4);
                        EXPECT_EQ(readFile(g.p("r2/a")), "edited a");
                        // Refused, the run stays the next to undo, and what was undone is not done again.
                        EXPECT_EQ(g.journal(), result.journal);
                        // The second undo meets the same refusal and reports no success, which
                        // shows that the four reversals already done are remembered.
                        RecordingReport again;
                        g.undo(again);
                        EXPECT_EQ(again.bad, report.bad);
                        EXPECT_EQ(again.ok, Names{});
                    }});
    list.push_back({"a source deleted", [](Guarded& g) { fs::remove(g.p("r1/a")); },
                    [](Guarded& g, const RecordingReport& report, const UndoResult& result) {
                        // Both copies of it may be the last: kept.
                        ASSERT_EQ(report.bad.size(), 2u);
                        for (const std::string& line : report.bad)
                            EXPECT_EQ(reasonOf(line),
                                      "La source de la copie n'existe plus : la copie est gardée \"" +
                                          g.p("r1/a") + "\"");
                        EXPECT_EQ(readFile(g.p("r2/a")), "source a");
                        EXPECT_EQ(readFile(g.p("t/a")), "source a");
                        EXPECT_EQ(result.undone, 3);
                    }});
    list.push_back({"the trash entry of a deletion replaced by another of that name",
                    [](Guarded& g) {
                        const std::string file = g.home.trashDir() + "/files/del";
                        fs::remove(file);
                        std::ofstream(file) << "someone else's";
                    },
                    [](Guarded& g, const RecordingReport& report, const UndoResult&) {
                        ASSERT_EQ(report.bad.size(), 1u);
                        // Another inode, or the same number given again to the new file: refused either way.
                        const std::string& line = report.bad[0];
                        EXPECT_TRUE(line.find("L'entrée de la corbeille a changé depuis l'exécution") !=
                                        std::string::npos ||
                                    line.find("Le fichier de la corbeille a changé depuis l'exécution") !=
                                        std::string::npos)
                            << line;
                        // The deleted file is not brought back from an entry that is no longer the
                        // one the run made, and the file now under that name stays where it is.
                        EXPECT_FALSE(fs::exists(g.p("r2/del")));
                        EXPECT_EQ(readFile(g.home.trashDir() + "/files/del"), "someone else's");
                    }});
    const std::string notOurs = platform::errorText(platform::kErrNotPrivate);
    // Nothing undone, one line with the reason.
    const auto refusedAsNotOurs = [notOurs](Guarded& g, const RecordingReport& report,
                                            const UndoResult& result) {
        EXPECT_EQ(result.undone, 0);
        EXPECT_EQ(report.bad.size(), 1u);
        // The size test above does not end the check when it fails, so at() is used: on an empty
        // list it throws instead of reading past the end.
        EXPECT_EQ(reasonOf(report.bad.at(0)), notOurs);
        EXPECT_EQ(readFile(g.p("r2/old")), "source b");
    };
    list.push_back({"the journal readable by others", [](Guarded& g) { chmod(g.journal().c_str(), 0644); },
                    refusedAsNotOurs});
    // Root can still read a journal that belongs to someone else, so the refusal must come from a
    // look at the owner and not from a failed open.
    list.push_back({"the journal given to another user",
                    [](Guarded& g) { ASSERT_EQ(chown(g.journal().c_str(), kOtherUser, kOtherUser), 0); },
                    refusedAsNotOurs});
    // The journal file keeps its own mode here; an open directory is reason enough to refuse it.
    list.push_back({"the journal directory open to others",
                    [](Guarded& g) { chmod(g.home.journalDir().c_str(), 0777); }, refusedAsNotOurs});
    return list;
}

TEST(UndoTrustTest, WhatChangedSinceTheRunIsRefusedByNameAndNothingIsLost) {
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        // Each change gets a tree, a trash and a journal of its own, since most of them leave a
        // run that is not fully undone.
        Guarded g;
        g.run();
        change.make(g);
        // Taken after the change and before the undo, so that what the change itself removed, such
        // as the deleted source, is not held against the undo.
        const std::multiset<std::string> changed = g.everything();
        RecordingReport report;
        const UndoResult result = g.undo(report);
        change.check(g, report, result);
        // Every version that was anywhere before the undo is still somewhere: the undo unlinked nothing.
        EXPECT_TRUE(includes(g.everything(), changed));
    }
}

// Two copies with one source run side by side: each entry's effects are its own, and the undo gives back
// the tree the one-worker run gives back.
TEST(UndoTrustTest, EntriesSharingASourceSideBySideAreUndoneAsOneAfterTheOther) {
    for (const unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        Guarded g;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "s" + std::to_string(i);
            // Files come before the entries that use them, because copy() reads their size. With
            // the five entries of the fixture this makes 85, and each pair has one new target in t
            // and one in r2 that replaces an old file.
            g.tree.file("base/r1/" + name, "shared " + name, 1500000000 + i);
            g.tree.file("base/r2/" + name, "old " + name, 1400000000 + i);
            g.copy("r1/" + name, "t/" + name, "r1", "t");
            g.copy("r1/" + name, "r2/" + name, "r1", "r2");
        }
        // Directory times are included, so the undo must also put back the times that its own work
        // in those directories disturbs.
        const Tree before = treeWithTimesOf(g.tree.path("base"));
        g.run(workers);
        RecordingReport report;
        const UndoResult result = g.undo(report);
        EXPECT_EQ(report.bad, Names{});
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(treeWithTimesOf(g.tree.path("base")), before);
        EXPECT_TRUE(g.journal().empty());
    }
}

// An undo killed at any instant and started again ends with the tree as it was before the run: directory
// owners and times included.
TEST(UndoTrustTest, AnUndoKilledAtAnyInstantIsFinishedByTheNext) {
    int killedMidway = 0;
    // Twenty-one delays, from 0 to 6000 microseconds, spread the kill over the length of an undo;
    // each starts from a new tree.
    for (int delayUs = 0; delayUs <= 6000; delayUs += 300) {
        SCOPED_TRACE(delayUs);
        Guarded g;
        for (int i = 0; i < 60; ++i) {
            const std::string name = "f" + std::to_string(i);
            g.tree.file("base/r1/" + name, "new " + name, 1500000000 + i);
            // The 60 old files are spread over three directories, 20 in each. All of them are
            // deleted by the run, which lets the directories be removed afterwards.
            g.tree.file("base/r2/gone" + std::to_string(i % 3) + "/" + name, "old " + name, 1400000000 + i);
            // Every fourth copy replaces a file and every fifth file brings a move, so the kill
            // can fall in reversals of different kinds.
            if (i % 4 == 0) g.tree.file("base/r2/" + name, "replaced " + name, 1300000000 + i);
            g.copy("r1/" + name, "r2/" + name, "r1", "r2");
            if (i % 5 == 0) {
                g.tree.file("base/r2/m" + name, "moved " + name, 1300000000 + i);
                g.plan.add(2, ACT_MOVE, g.p("r2/m" + name), g.p("r2/moved-" + name), 0, g.root("r2"),
                           g.root("r2"));
            }
            g.plan.add(2, ACT_DEL, g.p("r2/gone" + std::to_string(i % 3) + "/" + name), "", 0, g.root("r2"),
                       kNoRoot);
        }
        for (int d = 0; d < 3; ++d) {
            const std::string dir = g.p("r2/gone" + std::to_string(d));
            // An owner and a mode unlike the defaults, set before the reference tree is taken: a
            // directory that is merely created again would have neither.
            ASSERT_EQ(chown(dir.c_str(), kOtherUser, kOtherUser), 0);
            chmod(dir.c_str(), 0750);
            // The removals go into list 3, after the file operations of list 2, as the directories
            // must be empty by then.
            g.plan.add(3, ACT_RMDIR, dir, "", 0, g.root("r2"), kNoRoot);
        }
        const Tree before = treeWithTimesOf(g.tree.path("base"));
        g.run();
        const pid_t child = fork();
        if (child == 0) {
            RecordingReport report;
            g.undo(report);
            // Ends the child at once, without the exit handlers and without flushing output
            // buffers inherited from the parent; returning instead would let the child go on with
            // the test itself.
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        // SIGKILL cannot be caught, so the undo gets no chance to finish a step or tidy up. If the
        // child has already ended, the signal does no harm: its process id is not given out again
        // before the waitpid below.
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the tree is looked at or a second undo starts, or two
        // processes would work on the same journal.
        waitpid(child, &status, 0);
        // Counts only a child that the signal ended with the tree not yet back; one that finished
        // its undo in time is left out.
        if (WIFSIGNALED(status) && treeWithTimesOf(g.tree.path("base")) != before) ++killedMidway;
        RecordingReport report;
        g.undo(report);
        // A reversal cut off part of the way must be recognised as the undo's own work and
        // completed, not refused as a change made by someone else.
        EXPECT_EQ(report.bad, Names{});
        const Tree after = treeWithTimesOf(g.tree.path("base"));
        // Two passes instead of one comparison of whole trees, so that a failure names the path:
        // this one finds entries missing or different, the next one entries that were not there
        // before.
        for (const auto& [path, what] : before)
            if (!after.contains(path) || after.at(path) != what)
                ADD_FAILURE() << path << ": " << what << " / "
                              << (after.contains(path) ? after.at(path) : "-");
        for (const auto& [path, what] : after)
            if (!before.contains(path)) ADD_FAILURE() << path << " is new: " << what;
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(fopa::test::statOf(g.p("r2/gone" + std::to_string(d))).st_uid, kOtherUser);
        EXPECT_TRUE(g.journal().empty());
    }
    // Guards the test itself: if the undo finished before nearly all the kills, the checks above
    // would prove little. At least 3 of the 21 attempts must have been cut short.
    EXPECT_GT(killedMidway, 2);
}

}  // namespace
