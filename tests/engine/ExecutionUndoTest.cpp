// The executor with the trash setting and its journal, then the undo of what it did, over real trees: what a
// run deletes or replaces waits in the trash of its volume, a volume without a usable trash fails the
// action, and whatever stopped the run (a No, a stop, a crash) its journal brings the tree back exactly.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Journal.h"
#include "engine/Outcome.h"
#include "engine/TabAction.h"
#include "engine/Undo.h"
#include "platform/Trash.h"
#include "platform/TrashingFileOps.h"
#include "platform/posix/CopyFile.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/engine/UndoSupport.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace fopa;
using fopa::test::FaultyFileOps;
using fopa::test::listNames;
using fopa::test::Plan;
using fopa::test::PrivateVolume;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::SafeRun;
using fopa::test::StoppingPump;
using fopa::test::TempTree;
using fopa::test::TestHome;
using fopa::test::Tree;
using fopa::test::treeOf;
using fopa::test::treeWithTimesOf;
using Names = std::vector<std::string>;
using Op = FaultyFileOps::Op;

// A home of its own, the trees and the plan of a mirror, and what the tests ask of them.
struct MirrorTrees {
    TestHome home;
    TempTree tree;
    Plan plan;

    std::string p(const std::string& relative) const { return tree.path(relative); }
    Names trash() const {
        return fopa::test::exists(home.trashDir()) ? listNames(home.trashDir() + "/files") : Names{};
    }
    // What the trash holds that the run sent there. Undo never unlinks: the copies it took away wait in the
    // trash too, each with its .trashinfo, and each holds the bytes of a file that is in the trees again.
    Names trashOfTheRun() const {
        std::set<std::string> copied;
        for (const auto& file : std::filesystem::recursive_directory_iterator(tree.root()))
            if (file.is_regular_file()) copied.insert(readFile(file.path().string()));
        Names left;
        for (const std::string& name : trash()) {
            EXPECT_TRUE(fopa::test::exists(home.trashDir() + "/info/" + name + ".trashinfo")) << name;
            if (!copied.contains(readFile(home.trashDir() + "/files/" + name))) left.push_back(name);
        }
        return left;
    }
    UndoResult undo(RecordingReport& report) {
        NoPump pump;
        return undoLastRun(home.journalDir(), platform::systemFileOps(), report, pump);
    }
};

// A mirror of R1 into R2 with something of every kind.
struct Mirror : MirrorTrees {
    Mirror() {
        tree.file("r1/new", "new file", 1500000000);
        tree.file("r1/newer", "newer content", 1500000100);
        tree.file("r1/ro", "read-only", 1500000200);
        chmod(tree.path("r1/ro").c_str(), 0444);
        tree.file("r1/sub/deep", "deep", 1500000300);
        tree.file("r2/newer", "old content", 1400000000);
        chmod(tree.path("r2/newer").c_str(), 0600);
        tree.file("r2/extra", "extra", 1400000100);
        tree.file("r2/gone/inside", "inside", 1400000200);
        chmod(tree.path("r2/gone").c_str(), 0750);
        tree.file("r2/misplaced", "misplaced", 1400000300);
        tree.file("r2/far", "moved by copying", 1400000400);
        tree.file("r2/target2", "replaced by a move", 1400000500);
        tree.dir("r2/keep");
        plan.mkdir(p("r2/sub"));
        plan.copy(p("r1/new"), p("r2/new"));
        plan.copy(p("r1/newer"), p("r2/newer"));
        plan.copy(p("r1/ro"), p("r2/ro"));
        plan.copy(p("r1/sub/deep"), p("r2/sub/deep"));
        plan.move(p("r2/misplaced"), p("r2/keep/misplaced"));
        plan.move2(p("r2/far"), p("r2/target2"));
        plan.del(p("r2/extra"));
        plan.del(p("r2/gone/inside"));
        plan.rmdir(p("r2/gone"));
    }
};

TEST(ExecutionUndoTest, AMirrorWithTheTrashIsUndoneExactly) {
    Mirror m;
    const Tree before = treeWithTimesOf(m.tree.root());
    SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
    NoPump pump;
    EXPECT_TRUE(run.runAll(m.plan.lists, pump));
    EXPECT_EQ(run.recorded.bad, Names{});
    EXPECT_EQ(run.recorded.ok.size(), 10u);
    // Deleted and replaced files wait in the trash with their bytes and their .trashinfo.
    EXPECT_EQ(m.trash(), (Names{"extra", "inside", "newer", "target2"}));
    EXPECT_EQ(readFile(m.home.trashDir() + "/files/newer"), "old content");
    EXPECT_EQ(readFile(m.home.trashDir() + "/files/target2"), "replaced by a move");
    EXPECT_EQ(listNames(m.home.trashDir() + "/info"),
              (Names{"extra.trashinfo", "inside.trashinfo", "newer.trashinfo", "target2.trashinfo"}));
    EXPECT_NE(readFile(m.home.trashDir() + "/info/newer.trashinfo")
                  .find("Path=" + platform::percentEncodePath(m.p("r2/newer")) + "\n"),
              std::string::npos);
    EXPECT_EQ(readFile(m.p("r2/newer")), "newer content");

    RecordingReport undone;
    const UndoResult result = m.undo(undone);
    EXPECT_EQ(undone.bad, Names{});
    EXPECT_EQ(undone.ok.size(), 10u);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.undone, 10);
    EXPECT_EQ(treeWithTimesOf(m.tree.root()), before);
    EXPECT_EQ(m.trashOfTheRun(), Names{});
}

TEST(ExecutionUndoTest, WithTheTrashOffDeletionsAreFinalAndUndoSaysSo) {
    Mirror m;
    SafeRun run(platform::systemFileOps(), false, m.home.journalDir());
    NoPump pump;
    EXPECT_TRUE(run.runAll(m.plan.lists, pump));
    EXPECT_EQ(m.trash(), Names{});
    EXPECT_FALSE(fopa::test::exists(m.p("r2/extra")));
    RecordingReport undone;
    m.undo(undone);
    // Two deletions and two replacements cannot come back; everything else did.
    EXPECT_EQ(undone.bad.size(), 4u);
    EXPECT_EQ(readFile(m.p("r2/misplaced")), "misplaced");
    EXPECT_EQ(readFile(m.p("r2/far")), "moved by copying");
    EXPECT_EQ(readFile(m.p("r2/newer")), "newer content");  // the copy stays: nothing else is left there
    EXPECT_FALSE(fopa::test::exists(m.p("r2/new")));
}

TEST(ExecutionUndoTest, AVolumeWithoutAUsableTrashFailsTheActionAndKeepsTheFile) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    const std::string& top = volume.root();
    // The trash of the volume is a link planted by someone: not usable.
    mkdir((top + "/elsewhere").c_str(), 0700);
    symlink("elsewhere", (top + "/.Trash-" + std::to_string(geteuid())).c_str());
    TempTree source;
    source.file("f", "new");
    const auto write = [](const std::string& path, const char* content) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(content, file);
        std::fclose(file);
    };
    write(top + "/old", "old");
    write(top + "/del", "del");
    Plan plan;
    plan.copy(source.path("f"), top + "/old");
    plan.del(top + "/del");
    SafeRun run(platform::systemFileOps(), true, home.journalDir());
    NoPump pump;
    run.runAll(plan.lists, pump);
    const std::string reason = platform::errorText(platform::kErrNotPrivate);
    EXPECT_EQ(run.recorded.bad, (Names{reason + " -> Copie \"" + source.path("f") + "\" \"" + top + "/old\"",
                                       reason + " -> Suppression \"" + top + "/del\""}));
    EXPECT_EQ(readFile(top + "/old"), "old");
    EXPECT_EQ(readFile(top + "/del"), "del");
    EXPECT_EQ(listNames(top), (Names{".Trash-" + std::to_string(geteuid()), "del", "elsewhere", "old"}));
    EXPECT_EQ(listNames(top + "/elsewhere"), Names{});
}

TEST(ExecutionUndoTest, AMoveAcrossVolumesReplacingATargetIsUndoneByCopyingBack) {
    TestHome home;
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here: another volume cannot be made";
    TempTree tree;
    tree.file("f", "moving", 1500000000);
    const std::string target = volume.root() + "/f";
    {
        std::FILE* file = std::fopen(target.c_str(), "w");
        std::fputs("replaced", file);
        std::fclose(file);
    }
    const Tree here = treeOf(tree.root());
    const Tree there = treeOf(volume.root());
    Plan plan;
    plan.move2(tree.path("f"), target);
    SafeRun run(platform::systemFileOps(), true, home.journalDir());
    NoPump pump;
    ASSERT_TRUE(run.runAll(plan.lists, pump));
    ASSERT_EQ(run.recorded.bad, Names{});
    const std::string trash = volume.root() + "/.Trash-" + std::to_string(geteuid());
    EXPECT_EQ(readFile(trash + "/files/f"), "replaced");

    RecordingReport undone;
    NoPump undoPump;
    undoLastRun(home.journalDir(), platform::systemFileOps(), undone, undoPump);
    EXPECT_EQ(undone.bad, Names{});
    EXPECT_EQ(treeOf(tree.root()), here);
    Tree after = treeOf(volume.root());
    after.erase(".Trash-" + std::to_string(geteuid()));
    after.erase(".Trash-" + std::to_string(geteuid()) + "/files");
    after.erase(".Trash-" + std::to_string(geteuid()) + "/info");
    EXPECT_EQ(after, there);
}

// After the run, a directory below R2 is swapped for a link to another tree holding a file that looks like
// the copy (same size and time): undo follows no link below the root and removes nothing there.
TEST(ExecutionUndoTest, UndoFollowsNoLinkBelowTheRootOfARecordedPath) {
    TestHome home;
    TempTree tree;
    const std::string r1 = tree.dir("r1");
    const std::string r2 = tree.dir("r2");
    tree.file("r1/sub/f", "copied", 1500000000);
    tree.dir("r2/sub");
    Plan plan;
    plan.add(2, ACT_COPY, tree.path("r1/sub/f"), tree.path("r2/sub/f"), 6, r1.size(), r2.size());
    SafeRun run(platform::systemFileOps(), true, home.journalDir());
    NoPump pump;
    ASSERT_TRUE(run.runAll(plan.lists, pump));
    std::filesystem::rename(tree.path("r2/sub"), tree.path("moved-away"));
    tree.file("elsewhere/f", "copied", 1500000000);
    symlink(tree.path("elsewhere").c_str(), tree.path("r2/sub").c_str());

    RecordingReport undone;
    NoPump undoPump;
    undoLastRun(home.journalDir(), platform::systemFileOps(), undone, undoPump);
    ASSERT_EQ(undone.bad.size(), 1u);
    EXPECT_EQ(readFile(tree.path("elsewhere/f")), "copied");
    EXPECT_EQ(readFile(tree.path("moved-away/f")), "copied");
}

struct CutShort {
    const char* name;
    std::function<Names(Mirror&)> run;  // runs part of the plan, one way or another; the trash it leaves
};

const std::vector<CutShort>& cutShortRuns() {
    static const std::vector<CutShort> cases = {
        {"a failure answered No",
         [](Mirror& m) {
             FaultyFileOps faulty;
             faulty.fail(Op::RenameFile, 1, EIO);
             SafeRun run(faulty, true, m.home.journalDir());
             run.recorded.answers = {Answer::No};
             NoPump pump;
             EXPECT_FALSE(run.runAll(m.plan.lists, pump));
             EXPECT_EQ(run.recorded.ok.size(), 5u);
             return Names{};
         }},
        {"a stop by the user",
         [](Mirror& m) {
             SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
             StoppingPump pump(9);
             EXPECT_FALSE(run.runAll(m.plan.lists, pump));
             EXPECT_EQ(run.recorded.bad, Names{stoppedLine(StoppedWork::Execution)});
             EXPECT_LT(run.recorded.ok.size(), 10u);
             EXPECT_GT(run.recorded.ok.size(), 1u);
             return Names{};
         }},
        {"a crash before a replacement",
         [](Mirror& m) {
             const pid_t child = fork();
             if (child == 0) {
                 FaultyFileOps faulty;
                 faulty.crashAt(Op::PlaceStaged, 2);
                 SafeRun run(faulty, true, m.home.journalDir());
                 NoPump pump;
                 run.runAll(m.plan.lists, pump);
                 _exit(0);
             }
             int status = 0;
             waitpid(child, &status, 0);
             EXPECT_EQ(WEXITSTATUS(status), FaultyFileOps::kCrashed);
             // The target about to be replaced already had its second name in the trash: the file never left
             // its place, and undo takes that name back.
             return Names{};
         }},
    };
    return cases;
}

TEST(ExecutionUndoTest, ARunCutShortIsUndoneFromItsJournal) {
    for (const CutShort& c : cutShortRuns()) {
        SCOPED_TRACE(c.name);
        Mirror m;
        const Tree before = treeWithTimesOf(m.tree.root());
        const Names leftInTrash = c.run(m);
        ASSERT_NE(treeWithTimesOf(m.tree.root()), before);
        RecordingReport undone;
        m.undo(undone);
        EXPECT_EQ(undone.bad, Names{});
        EXPECT_EQ(treeWithTimesOf(m.tree.root()), before);
        EXPECT_EQ(m.trashOfTheRun(), leftInTrash);
        for (const std::string& name : leftInTrash)
            EXPECT_EQ(fopa::test::readFile(m.home.trashDir() + "/files/" + name),
                      readFile(m.p("r2/" + name)));
    }
}

// Where a crash point sits: on the operations as the executor calls them (around the trash's own work: a
// deletion's trip to the trash, a whole replacement), or on those the trash calls (inside a replacement,
// between the target's second name in the trash and the copy taking its name).
enum class Seam { AroundTheTrash, InsideTheTrash };

constexpr Op kAllOps[] = {Op::CreateDir,   Op::RemoveDir,      Op::RemoveFile,
                          Op::RenameFile,  Op::CheckDeletable, Op::StageCopy,
                          Op::FlushStaged, Op::PlaceStaged,    Op::DeleteCopiedSource};

// The mirror in a child that dies at the crash point, with the trash on and the journal as a run keeps it;
// the child's exit status (0 when the run never got there).
int crashedMirror(Mirror& m, Seam seam, bool acrossDevices, Op op, int nth, bool after) {
    const pid_t child = fork();
    if (child == 0) {
        FaultyFileOps inner;
        if (acrossDevices) inner.fail(Op::RenameFile, 1, EXDEV);
        if (seam == Seam::InsideTheTrash) inner.crashAt(op, nth, after);
        platform::TrashingFileOps trashing(inner, true);
        FaultyFileOps outer(trashing);
        if (seam == Seam::AroundTheTrash) outer.crashAt(op, nth, after);
        JournalWriter journal(m.home.journalDir());
        RecordingReport recorded;
        JournalingReport report(recorded, journal, trashing, true);
        NoPump pump;
        fopa::runAll(m.plan.lists, outer, report, pump);
        std::_Exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The process dies before or after every call of every operation of the mirror, a move across devices
// included: whatever the instant, the journal it leaves lets undo put the tree back exactly, directory
// times included, and take back from the trash everything the run sent there.
void crashTable() {
    int crashes = 0;
    for (const Seam seam : {Seam::AroundTheTrash, Seam::InsideTheTrash}) {
        for (const bool acrossDevices : {false, true}) {
            // The rename that meets another device is the inner seam's fault; the steps of the move by
            // copying that follows reach the outer seam as they reach the inner one.
            if (acrossDevices && seam == Seam::AroundTheTrash) continue;
            for (const Op op : kAllOps) {
                if (acrossDevices && op == Op::RenameFile) continue;
                for (const bool after : {false, true}) {
                    for (int nth = 1;; ++nth) {
                        SCOPED_TRACE((seam == Seam::AroundTheTrash ? "around" : "inside") +
                                     std::string(acrossDevices ? ", across devices" : "") + ", crash " +
                                     (after ? "after" : "before") + " call " + std::to_string(nth) +
                                     " of op " + std::to_string(static_cast<int>(op)));
                        Mirror m;
                        const Tree before = treeWithTimesOf(m.tree.root());
                        const int status = crashedMirror(m, seam, acrossDevices, op, nth, after);
                        if (status == 0) break;  // no such call
                        ASSERT_EQ(status, FaultyFileOps::kCrashed);
                        ++crashes;
                        RecordingReport undone;
                        const UndoResult result = m.undo(undone);
                        EXPECT_TRUE(result.found);
                        EXPECT_EQ(undone.bad, Names{});
                        EXPECT_EQ(treeWithTimesOf(m.tree.root()), before);
                        EXPECT_EQ(m.trashOfTheRun(), Names{});
                    }
                }
            }
        }
    }
    EXPECT_GT(crashes, 60) << crashes;
}

TEST(ExecutionUndoTest, ACrashAtAnyInstantOfARunIsUndoneExactly) {
    crashTable();
}

// Where the file system has no unnamed files, a copy cut short leaves its hidden file: undo removes it.
TEST(ExecutionUndoTest, ACrashWithHiddenTemporariesIsUndoneExactlyToo) {
    platform::posix::useNamedTemporariesOnly(true);
    crashTable();
    platform::posix::useNamedTemporariesOnly(false);
}

// Dies before or after the nth file operation counted over every thread: a crash then strikes a run whose
// entries go side by side, with several of them under way at that instant.
class CrashingOps final : public platform::FileOps {
public:
    CrashingOps(platform::FileOps& inner, int nth, bool after) : inner_(inner), nth_(nth), after_(after) {}

    bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
    platform::OsError CreateDir(const platform::Place& path) override {
        return step([&] { return inner_.CreateDir(path); });
    }
    platform::OsError RemoveDir(const platform::Place& path) override {
        return step([&] { return inner_.RemoveDir(path); });
    }
    platform::OsError RemoveFile(const platform::Place& path) override {
        return step([&] { return inner_.RemoveFile(path); });
    }
    bool FileIsReadOnly(const platform::Place& path) override { return inner_.FileIsReadOnly(path); }
    platform::OsError RenameFile(const platform::Place& source, const platform::Place& target) override {
        return step([&] { return inner_.RenameFile(source, target); });
    }
    platform::OsError CheckDeletable(const platform::Place& path) override {
        return step([&] { return inner_.CheckDeletable(path); });
    }
    platform::OsError StageCopy(const platform::Place& source, const platform::Place& target,
                                platform::Replace replace, const platform::CopyProgress& progress,
                                std::unique_ptr<platform::StagedCopy>& staged) override {
        return step([&] { return inner_.StageCopy(source, target, replace, progress, staged); });
    }
    platform::OsError FlushStaged(platform::StagedCopy& staged) override {
        return step([&] { return inner_.FlushStaged(staged); });
    }
    platform::OsError PlaceStaged(platform::StagedCopy& staged) override {
        return step([&] { return inner_.PlaceStaged(staged); });
    }
    platform::OsError DeleteCopiedSource(platform::StagedCopy& staged) override {
        return step([&] { return inner_.DeleteCopiedSource(staged); });
    }
    void BeginRun() override { inner_.BeginRun(); }
    void EndRun() override { inner_.EndRun(); }
    bool ThreadSafe() const override { return true; }

private:
    template <typename Call>
    platform::OsError step(const Call& call) {
        const int n = ++calls_;
        if (n == nth_ && !after_) std::_Exit(FaultyFileOps::kCrashed);
        const platform::OsError error = call();
        if (n == nth_ && after_) std::_Exit(FaultyFileOps::kCrashed);
        return error;
    }

    platform::FileOps& inner_;
    const int nth_;
    const bool after_;
    std::atomic<int> calls_{0};
};

// A bigger mirror whose entries run side by side: in each directory copies to new names, copies over older
// files, moves, moves by copying over a target, and deletions.
struct WideMirror : MirrorTrees {
    WideMirror() {
        for (int d = 0; d < 4; ++d) {
            const std::string dir = "/d" + std::to_string(d) + "/";
            for (int i = 0; i < 6; ++i) {
                const std::string n = std::to_string(i);
                const std::time_t t = 1500000000 + d * 100 + i;
                tree.file("r1" + dir + "new" + n, "new " + n, t);
                tree.file("r1" + dir + "changed" + n, "changed in r1 " + n, t);
                tree.file("r2" + dir + "changed" + n, "old " + n, t - 50000);
                tree.file("r2" + dir + "extra" + n, "extra " + n, t - 60000);
                tree.file("r2" + dir + "misplaced" + n, "misplaced " + n, t - 70000);
                tree.file("r2" + dir + "far" + n, "far " + n, t - 80000);
                tree.file("r2" + dir + "target" + n, "replaced by a move " + n, t - 90000);
                plan.copy(p("r1" + dir + "new" + n), p("r2" + dir + "new" + n));
                plan.copy(p("r1" + dir + "changed" + n), p("r2" + dir + "changed" + n));
                plan.move(p("r2" + dir + "misplaced" + n), p("r2" + dir + "moved" + n));
                plan.move2(p("r2" + dir + "far" + n), p("r2" + dir + "target" + n));
                plan.del(p("r2" + dir + "extra" + n));
            }
            // A directory made with files copied into it, and one emptied then removed.
            const std::string made = "/made" + std::to_string(d);
            tree.file("r1" + made + "/inside", "made " + std::to_string(d), 1500000000 + d);
            plan.mkdir(p("r2" + made));
            plan.copy(p("r1" + made + "/inside"), p("r2" + made + "/inside"));
            const std::string gone = "/gone" + std::to_string(d);
            tree.file("r2" + gone + "/inside", "gone " + std::to_string(d), 1400000000 + d);
            plan.del(p("r2" + gone + "/inside"));
            plan.rmdir(p("r2" + gone));
        }
    }
};

int crashedWideMirror(WideMirror& m, Seam seam, int nth, bool after) {
    const pid_t child = fork();
    if (child == 0) {
        CrashingOps inner(platform::systemFileOps(), seam == Seam::InsideTheTrash ? nth : 0, after);
        platform::TrashingFileOps trashing(inner, true);
        CrashingOps outer(trashing, seam == Seam::AroundTheTrash ? nth : 0, after);
        JournalWriter journal(m.home.journalDir());
        RecordingReport recorded;
        JournalingReport report(recorded, journal, trashing, true);
        NoPump pump;
        fopa::runAll(m.plan.lists, outer, report, pump, 8);
        std::_Exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ExecutionUndoTest, ACrashWhileEntriesRunSideBySideIsUndoneExactly) {
    std::size_t mostUnderWay = 0;
    for (const Seam seam : {Seam::AroundTheTrash, Seam::InsideTheTrash}) {
        for (const int nth : {1, 4, 19, 40, 77, 131, 190, 260}) {
            for (const bool after : {false, true}) {
                SCOPED_TRACE((seam == Seam::AroundTheTrash ? "around" : "inside") + std::string(", crash ") +
                             (after ? "after" : "before") + " operation " + std::to_string(nth));
                WideMirror m;
                const Tree before = treeWithTimesOf(m.tree.root());
                const int status = crashedWideMirror(m, seam, nth, after);
                if (status == 0) continue;  // the run had fewer operations
                ASSERT_EQ(status, FaultyFileOps::kCrashed);
                const auto journal = latestRunNotUndone(m.home.journalDir());
                ASSERT_TRUE(journal);
                const auto underWay = std::count_if(
                    journal->actions.begin(), journal->actions.end(), [](const JournalAction& action) {
                        return action.ending == JournalAction::Ending::Unconfirmed;
                    });
                mostUnderWay = std::max(mostUnderWay, static_cast<std::size_t>(underWay));
                RecordingReport undone;
                m.undo(undone);
                EXPECT_EQ(undone.bad, Names{});
                EXPECT_EQ(treeWithTimesOf(m.tree.root()), before);
                EXPECT_EQ(m.trashOfTheRun(), Names{});
            }
        }
    }
    EXPECT_GT(mostUnderWay, 1u);  // the crashes did strike several entries under way at once
}

// Reversals side by side write the lines that one after the other would write, in the same order, and
// leave the same tree: the one before the run. (The runs go one entry after the other, so that both undos
// read the same journal: side by side, entries write their intents in the order they start.)
TEST(ExecutionUndoTest, AnUndoSideBySideDoesWhatOneAfterTheOtherDoes) {
    std::vector<Names> lines;
    for (const unsigned workers : {1u, 8u}) {
        WideMirror m;
        const Tree before = treeWithTimesOf(m.tree.root());
        SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
        NoPump pump;
        ASSERT_TRUE(fopa::runAll(m.plan.lists, run.ops, run.report, pump, 1));
        ASSERT_EQ(run.recorded.bad, Names{});
        RecordingReport undone;
        const UndoResult result =
            undoLastRun(m.home.journalDir(), platform::systemFileOps(), undone, pump, workers);
        EXPECT_EQ(result.undone, static_cast<int>(run.recorded.ok.size()));
        EXPECT_EQ(undone.bad, Names{});
        EXPECT_EQ(treeWithTimesOf(m.tree.root()), before);
        EXPECT_EQ(m.trashOfTheRun(), Names{});
        for (std::string& line : undone.ok)
            for (std::size_t at; (at = line.find(m.tree.root())) != std::string::npos;)
                line.replace(at, m.tree.root().size(), "ROOT");
        lines.push_back(undone.ok);
    }
    EXPECT_EQ(lines[0], lines[1]);
}

// One run of `plan` with the trash, as the window makes it.
void runWithTheTrash(const MirrorTrees& m, const Plan& plan) {
    SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
    NoPump pump;
    ASSERT_TRUE(run.runAll(plan.lists, pump));
    ASSERT_EQ(run.recorded.bad, Names{});
}

// Rewritten in place, keeping its size and modification time: only its status-change time tells. That
// time moves with the clock's tick, which the pause lets pass.
void rewriteKeepingSizeAndTime(const std::string& path) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto time = std::filesystem::last_write_time(path);
    std::string bytes = readFile(path);
    std::reverse(bytes.begin(), bytes.end());
    std::FILE* file = std::fopen(path.c_str(), "r+");
    std::fputs(bytes.c_str(), file);
    std::fclose(file);
    std::filesystem::last_write_time(path, time);
}

// A run copies a new file; a second replaces it, or deletes it, sending it to the trash. Undoing the second
// brings the copy back by a rename, which moves its status-change time: the undo of the first still knows it
// for the file it left and takes it away. A rewrite that keeps size and time, before the second run or
// after its undo, is still refused.
TEST(ExecutionUndoTest, TwoRunsUndoneInTurnTakeBackAFileTheSecondSentToTheTrash) {
    enum class Rewrite { Never, BeforeTheSecondRun, AfterTheFirstUndo };
    struct Case {
        const char* name;
        bool replace;  // else the second run deletes the copy
        Rewrite rewrite;
    };
    for (const Case& c : std::vector<Case>{
             {"replaced", true, Rewrite::Never},
             {"deleted", false, Rewrite::Never},
             {"replaced, rewritten before the second run", true, Rewrite::BeforeTheSecondRun},
             {"deleted, rewritten before the second run", false, Rewrite::BeforeTheSecondRun},
             {"replaced, rewritten after the first undo", true, Rewrite::AfterTheFirstUndo},
             {"deleted, rewritten after the first undo", false, Rewrite::AfterTheFirstUndo},
         }) {
        SCOPED_TRACE(c.name);
        MirrorTrees m;
        m.tree.file("r1/f", "first", 1500000000);
        m.tree.dir("r2");
        const Tree before = treeWithTimesOf(m.p("r2"));
        Plan first;
        first.copy(m.p("r1/f"), m.p("r2/f"));
        runWithTheTrash(m, first);
        if (c.rewrite == Rewrite::BeforeTheSecondRun) rewriteKeepingSizeAndTime(m.p("r2/f"));
        const std::string left = readFile(m.p("r2/f"));
        Plan second;
        if (c.replace) {
            m.tree.file("r1/f", "second, longer", 1500000100);  // the same source file, rewritten
            second.copy(m.p("r1/f"), m.p("r2/f"));
        } else {
            second.del(m.p("r2/f"));
        }
        runWithTheTrash(m, second);

        RecordingReport undoSecond;
        EXPECT_EQ(m.undo(undoSecond).undone, 1);
        EXPECT_EQ(undoSecond.bad, Names{});
        EXPECT_EQ(readFile(m.p("r2/f")), left);
        if (c.rewrite == Rewrite::AfterTheFirstUndo) rewriteKeepingSizeAndTime(m.p("r2/f"));

        RecordingReport undoFirst;
        const UndoResult result = m.undo(undoFirst);
        if (c.rewrite == Rewrite::Never) {
            EXPECT_EQ(undoFirst.bad, Names{});
            EXPECT_EQ(result.undone, 1);
            EXPECT_EQ(treeWithTimesOf(m.p("r2")), before);
        } else {
            EXPECT_EQ(undoFirst.bad, Names{"Le fichier a changé depuis l'exécution -> Annulation Copie \"" +
                                           m.p("r1/f") + "\" \"" + m.p("r2/f") + "\""});
            EXPECT_EQ(result.undone, 0);
            EXPECT_EQ(fopa::test::exists(m.p("r2/f")) ? readFile(m.p("r2/f")) : "(gone)", "tsrif");
        }
    }
}

// Many actions of every kind, more than a page of a journal's marks: directories made, new files copied
// into them, old files replaced, others deleted.
struct LongMirror : MirrorTrees {
    static constexpr int kActions = 10 + 300 + 20 + 20;

    LongMirror() {
        for (int d = 0; d < 10; ++d)
            plan.mkdir(p("r2/d" + std::to_string(d)));
        for (int i = 0; i < 300; ++i) {
            const std::string name = "/d" + std::to_string(i % 10) + "/f" + std::to_string(i);
            tree.file("r1" + name, "new " + std::to_string(i), 1500000000 + i);
            plan.copy(p("r1" + name), p("r2" + name));
        }
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            tree.file("r1/r" + n, "replacing " + n, 1500000000 + i);
            tree.file("r2/r" + n, "old " + n, 1400000000 + i);
            plan.copy(p("r1/r" + n), p("r2/r" + n));
            tree.file("r2/x" + n, "extra " + n, 1400000000 + i);
            plan.del(p("r2/x" + n));
        }
    }
};

// Bytes in use on the volume that holds `path`.
std::uint64_t usedOn(const std::string& path) {
    struct statvfs volume {};
    if (statvfs(path.c_str(), &volume) != 0) return 0;
    return static_cast<std::uint64_t>(volume.f_blocks - volume.f_bfree) * volume.f_frsize;
}

bool resize(const std::string& mountPoint, std::uint64_t bytes) {
    const std::string size = "size=" + std::to_string(bytes);
    return mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT, size.c_str()) == 0;
}

// An undo whose marks its journal cannot take (the volume full) starts no reversal it could not mark: it
// ends with one line that is no reversal's and counts as no failure, the reversals under way finishing and
// told as usual, whether or not failures are asked about. Once there is room the next undo finishes: the
// tree is back, and each reversal was counted by one undo alone.
TEST(ExecutionUndoTest, AnUndoWhoseJournalFillsItsVolumeEndsWithOneLineAndTheNextFinishes) {
    PrivateVolume volume;
    if (volume.root().empty()) GTEST_SKIP() << "no private mount here";
    const std::string small = volume.root() + "/small";
    mkdir(small.c_str(), 0700);
    ASSERT_EQ(mount("fopa-small", small.c_str(), "tmpfs", 0, "size=4m,mode=0700"), 0);
    const std::string journals = small + "/folderpact";
    struct Case {
        unsigned workers;
        bool asked;  // the failure prompt is on
        std::uint64_t roomPages;
    };
    for (const Case c : {Case{1, true, 0}, Case{1, false, 1}, Case{8, true, 1}, Case{8, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.workers) + " worker(s), asked " + std::to_string(c.asked) + ", room " +
                     std::to_string(c.roomPages));
        LongMirror m;
        const Tree before = treeWithTimesOf(m.tree.root());
        {
            SafeRun run(platform::systemFileOps(), true, journals);
            NoPump pump;
            ASSERT_TRUE(run.runAll(m.plan.lists, pump));
            ASSERT_EQ(run.recorded.ok.size(), std::size_t(LongMirror::kActions));
        }
        ASSERT_TRUE(resize(small, usedOn(small) + c.roomPages * 4096));
        NoPump pump;
        RecordingReport first;
        first.stopRun = c.asked;
        const UndoResult cut = undoLastRun(journals, platform::systemFileOps(), first, pump, c.workers);
        EXPECT_EQ(first.bad, Names{platform::errorText(ENOSPC) + " -> Journal \"" + cut.journal + "\""});
        EXPECT_EQ(first.prompts, 0);
        EXPECT_EQ(cut.failures, 0);
        EXPECT_TRUE(cut.stopped);
        EXPECT_LT(cut.undone, LongMirror::kActions);
        EXPECT_EQ(first.ok.size(), std::size_t(cut.undone));

        ASSERT_TRUE(resize(small, 4 << 20));
        RecordingReport next;
        const UndoResult rest = undoLastRun(journals, platform::systemFileOps(), next, pump, c.workers);
        EXPECT_EQ(next.bad, Names{});
        EXPECT_FALSE(rest.stopped);
        EXPECT_EQ(rest.journal, cut.journal);
        EXPECT_EQ(cut.undone + rest.undone, LongMirror::kActions);
        EXPECT_EQ(treeWithTimesOf(m.tree.root()), before);
        EXPECT_FALSE(latestRunNotUndone(journals));
    }
}

// Nothing is done that an undo would not know of: the first entry is not attempted, one line says why.
TEST(ExecutionUndoTest, AJournalThatCannotBeWrittenEndsTheRunBeforeItsFirstAction) {
    Mirror m;
    std::filesystem::create_directories(m.home.tree.path("home/state"));
    {
        std::FILE* file = std::fopen(m.home.journalDir().c_str(), "w");
        std::fclose(file);
    }  // a file in the way
    SafeRun run(platform::systemFileOps(), true, m.home.journalDir());
    run.recorded.stopRun = false;
    NoPump pump;
    const test::Tree before = test::treeOf(m.p("r2"), test::kEverything);
    EXPECT_FALSE(run.runAll(m.plan.lists, pump));
    run.report.finish();
    EXPECT_EQ(run.recorded.ok.size(), 0u);
    EXPECT_EQ(test::treeOf(m.p("r2"), test::kEverything), before);
    ASSERT_EQ(run.recorded.bad.size(), 1u);
    EXPECT_NE(run.recorded.bad[0].find(" -> Journal \"" + m.home.journalDir() + "\""), std::string::npos);
}

}  // namespace
