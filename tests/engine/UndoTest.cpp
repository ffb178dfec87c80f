// Undo of a run over real trees: after copies, replacements, moves, deletions and directory changes the tree
// comes back exactly (names, bytes, modification times, modes); whatever changed since the run is refused by
// name and left as it is; a journal cut by a crash, or an undo stopped half-way, is still undone.
#include "engine/Undo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Journal.h"
#include "platform/Trash.h"
#include "tests/engine/TabActionSupport.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace fopa;
using fopa::test::listNames;
using fopa::test::readFile;
using fopa::test::RecordingReport;
using fopa::test::StoppingPump;
using fopa::test::TempTree;
using fopa::test::TestHome;
using fopa::test::Tree;
using fopa::test::treeOf;
using platform::kOk;
using Kind = JournalRecord::Kind;
using Names = std::vector<std::string>;

// A run as the executor carries it out: each action, then its record once it is done.
class JournalingRun {
public:
    JournalingRun(const std::string& journalDir, bool trash) : journal_(journalDir), trash_(trash) {}

    void mkdir(const std::string& path) {
        // A failed ASSERT leaves only this helper, not the test that called it: the record is then
        // not written, and the test goes on with the failure noted.
        ASSERT_EQ(ops_.CreateDir(path), kOk);
        record(Kind::MakeDir, path);
    }
    void rmdir(const std::string& path) {
        // Read before the removal, since afterwards there is nothing left to ask; the mode and
        // time are what the undo needs to make the directory again. The path must exist, as the
        // state is used without a test.
        const auto state = platform::fileState(path);
        ASSERT_EQ(ops_.RemoveDir(path), kOk);
        JournalRecord r = base(Kind::RemoveDir, path);
        r.mode = state->mode;
        r.mtimeNs = state->mtimeNs;
        append(r);
    }
    void copy(const std::string& src, const std::string& dst) {
        JournalRecord r = base(Kind::Copy, src, dst);
        // Must be asked before the copy: afterwards the target exists in either case and a new
        // file could not be told from a replaced one.
        r.replaced = platform::fileState(dst).has_value();
        if (r.replaced && trash_) {
            // The old version has to reach the trash before the copy takes its place. With the
            // trash off, r.trashed keeps its default while r.replaced stays true, and that pair is
            // what the undo later reports as a replaced file that was not kept.
            ASSERT_EQ(platform::linkIntoTrash(dst, r.trashed), kOk);
        }
        ASSERT_EQ(ops_.CopyWholeFile(src, dst, nullptr), kOk);
        appendWithResult(r, dst);
    }
    void del(const std::string& path) {
        JournalRecord r = base(Kind::Delete, path);
        // Size and time are those of the file before it goes, because both branches below take it
        // away from this path.
        const auto state = platform::fileState(path);
        r.size = state->size;
        r.mtimeNs = state->mtimeNs;
        if (trash_) {
            ASSERT_EQ(platform::moveToTrash(path, r.trashed), kOk);
        } else {
            ASSERT_EQ(ops_.RemoveFile(path), kOk);
        }
        append(r);
    }
    void move(const std::string& src, const std::string& dst) {
        ASSERT_EQ(ops_.RenameFile(src, dst), kOk);
        JournalRecord r = base(Kind::Move, src, dst);
        // The source name is gone after the rename, so the state recorded is that of the file
        // under its new name.
        appendWithResult(r, dst);
    }
    const std::string& journal() const { return journal_.path(); }

private:
    JournalRecord base(Kind kind, const std::string& src, const std::string& dst = "") {
        JournalRecord r;
        r.kind = kind;
        r.src = src;
        r.dst = dst;
        return r;
    }
    void record(Kind kind, const std::string& path) { append(base(kind, path)); }
    // Completes a copy or move record with the size and time of the file the action left behind.
    // Taken after the action, they are the reference by which a later change to that file shows.
    // The result must exist, since the state is used without a test.
    void appendWithResult(JournalRecord& r, const std::string& result) {
        const auto state = platform::fileState(result);
        r.size = state->size;
        r.mtimeNs = state->mtimeNs;
        append(r);
    }
    void append(const JournalRecord& r) { ASSERT_EQ(journal_.append(r), kOk); }

    platform::FileOps& ops_ = platform::systemFileOps();
    JournalWriter journal_;
    bool trash_;
};

// R1 and R2 with something of every kind for a mirror-like run to change.
struct Scenario {
    TestHome home;
    TempTree tree;

    // The files get distinct times, and several entries get modes of their own, so that a file
    // brought back with fresh times or default bits makes the comparison of trees fail.
    Scenario() {
        tree.file("r1/a", "new content", 1500000000);
        tree.file("r1/ro", "read-only source", 1500000100);
        chmod(tree.path("r1/ro").c_str(), 0444);
        tree.file("r2/old", "old", 1400000000);
        chmod(tree.path("r2/old").c_str(), 0600);
        tree.file("r2/m", "moved", 1400000100);
        chmod(tree.path("r2/m").c_str(), 0640);
        tree.file("r2/d", "deleted", 1400000200);
        tree.dir("r2/sub");
        tree.dir("r2/empty");
        chmod(tree.path("r2/empty").c_str(), 0750);
    }

    std::string p(const std::string& relative) const { return tree.path(relative); }

    // The run, in the order the three lists have it: creations, file operations, removals.
    std::string run(bool trash = true) {
        JournalingRun run(home.journalDir(), trash);
        // The directory comes first because the next copy goes into it. The run leaves seven
        // records: one creation, three copies, one move, one deletion and one removal; the counts
        // in the tests below rest on that number.
        run.mkdir(p("r2/new"));
        run.copy(p("r1/a"), p("r2/new/a"));
        // The one copy here whose target already exists, so it is the one that sends an old
        // version to the trash.
        run.copy(p("r1/a"), p("r2/old"));
        run.copy(p("r1/ro"), p("r2/ro"));
        run.move(p("r2/m"), p("r2/sub/m"));
        run.del(p("r2/d"));
        run.rmdir(p("r2/empty"));
        // The path is returned by value, so it outlives the local run and its journal writer.
        return run.journal();
    }

    UndoResult undo(RecordingReport& report) {
        NoPump pump;
        return undoLastRun(home.journalDir(), platform::systemFileOps(), report, pump);
    }

    Names trashFiles() const {
        // Without a trash directory the answer is an empty list, so a run that sent nothing there
        // can be asked too.
        return fopa::test::exists(home.trashDir()) ? listNames(home.trashDir() + "/files") : Names{};
    }
};

TEST(UndoTest, ARunIsUndoneExactlyAndTheTrashGivesBackWhatItSent) {
    Scenario s;
    // UTIME_OMIT leaves the access time alone. The nanosecond part is not zero, so a time restored
    // only to the second is noticed.
    const timespec times[2] = {{0, UTIME_OMIT}, {1300000000, 123456789}};
    utimensat(AT_FDCWD, s.p("r2/empty").c_str(), times, 0);
    const Tree before = treeOf(s.tree.root());
    s.run();
    // Makes sure that the run changed something; otherwise the comparison after the undo would
    // hold even if the undo did nothing.
    ASSERT_NE(treeOf(s.tree.root()), before);
    EXPECT_EQ(s.trashFiles().size(), 2u);  // the replaced target and the deleted file

    RecordingReport report;
    const UndoResult result = s.undo(report);
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(report.bad, Names{});
    EXPECT_EQ(report.ok.size(), 7u);
    // The undo goes from the newest record to the oldest: the removal, recorded last, is reported
    // first, and the creation of r2/new last. That order is needed, as r2/new can only be removed
    // once the copy inside it has been taken away.
    EXPECT_EQ(report.ok.front(), "Opération réussie -> Annulation Suppression \"" + s.p("r2/empty") + "\"");
    EXPECT_EQ(report.ok.back(), "Opération réussie -> Annulation Création \"" + s.p("r2/new") + "\"");
    EXPECT_EQ(treeOf(s.tree.root()), before);
    // What the run sent to the trash is back; the copies the undo took away wait there instead, nothing
    // unlinked.
    EXPECT_EQ(s.trashFiles(), (Names{"a", "old", "ro"}));
    // The description files must match the entries one for one: what was given back, such as d,
    // leaves no description behind.
    EXPECT_EQ(listNames(s.home.trashDir() + "/info"),
              (Names{"a.trashinfo", "old.trashinfo", "ro.trashinfo"}));
    // The name "old" now stands for another file: the original version went back to r2/old, and
    // the copy that had replaced it took its place in the trash.
    EXPECT_EQ(readFile(s.home.trashDir() + "/files/old"), readFile(s.p("r1/a")));
    // The removed directory is made again with its time as well as its bits.
    struct stat st {};
    // Asked directly because treeOf leaves directory times out unless it is told to include them.
    lstat(s.p("r2/empty").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

    // Undone once: the run is not undone again.
    RecordingReport again;
    // An undone run no longer counts as one to undo, so the second request finds nothing, says so
    // in one caption and leaves the tree alone.
    EXPECT_FALSE(s.undo(again).found);
    EXPECT_EQ(again.captions, Names{kNothingToUndoCaption});
    EXPECT_EQ(treeOf(s.tree.root()), before);
}

struct LaterChange {
    const char* name;
    std::function<void(Scenario&)> change;
    Names keptAsChanged;   // entries that must stay as the change left them; all others come back
    Names failureReasons;  // the start of each failure line, newest action first
};

// The system's wording for an error is taken from the same function the program uses, rather than
// written into the expected lines.
std::string reasonOf(int error) {
    return platform::errorText(error);
}

const std::vector<LaterChange>& laterChanges() {
    // Refusals can follow from one another. In the first case the rewritten copy stays in r2/new,
    // so the directory is not empty and its creation cannot be undone either: one change, two
    // failure lines, the copy's before the directory's.
    static const std::vector<LaterChange> cases = {
        {"a copy was rewritten",
         [](Scenario& s) { s.tree.file("r2/new/a", "rewritten after the run"); },
         {"r2/new", "r2/new/a"},
         {"Le fichier a changé depuis l'exécution -> Annulation Copie",
          reasonOf(ENOTEMPTY) + " -> Annulation Création"}},
        {"a replacing copy was touched",
         [](Scenario& s) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
             // Only the time changes here, not the bytes, and that alone must be enough for the
             // copy to be refused.
             utimensat(AT_FDCWD, s.p("r2/old").c_str(), times, 0);
         },
         {"r2/old"},
         {"Le fichier a changé depuis l'exécution -> Annulation Copie"}},
        {"the place of a moved file was taken",
         [](Scenario& s) { s.tree.file("r2/m", "someone else's"); },
         {"r2/m", "r2/sub/m"},
         {"L'emplacement est occupé -> Annulation Déplacement"}},
        {"a moved file was changed",
         [](Scenario& s) { s.tree.file("r2/sub/m", "changed"); },
         {"r2/m", "r2/sub/m"},
         {"Le fichier a changé depuis l'exécution -> Annulation Déplacement"}},
        {"the place of a deleted file was taken",
         [](Scenario& s) { s.tree.file("r2/d", "new file"); },
         {"r2/d"},
         {"L'emplacement est occupé -> Annulation Suppression"}},
        {"a deleted file is no longer in the trash",
         [](Scenario& s) { std::filesystem::remove(s.home.trashDir() + "/files/d"); },
         {"r2/d"},
         {"Le fichier n'est plus dans la corbeille \"" /* the trash path follows */}},
        {"a replaced file is no longer in the trash",
         [](Scenario& s) { std::filesystem::remove(s.home.trashDir() + "/files/old"); },
         {"r2/old"},
         {"Le fichier n'est plus dans la corbeille \""}},
        {"a created directory holds a new file",
         [](Scenario& s) { s.tree.file("r2/new/extra", "x"); },
         {"r2/new", "r2/new/extra"},
         {reasonOf(ENOTEMPTY) + " -> Annulation Création"}},
        {"the place of a removed directory was taken",
         [](Scenario& s) { s.tree.file("r2/empty", "a file now"); },
         {"r2/empty"},
         {"L'emplacement est occupé -> Annulation Suppression"}},
    };
    return cases;
}

TEST(UndoTest, WhatChangedSinceTheRunIsRefusedByNameAndLeftAsItIs) {
    for (const LaterChange& c : laterChanges()) {
        SCOPED_TRACE(c.name);
        Scenario s;
        // The expectation starts from the tree before the run, as if the whole run were undone;
        // the loop below then corrects it for the entries that must stay.
        Tree expected = treeOf(s.tree.root());
        s.run();
        c.change(s);
        const Tree changed = treeOf(s.tree.root());
        // Each listed entry takes its state from just before the undo. If it was absent then, it
        // must stay absent: with the deleted file gone from the trash, r2/d is not in the changed
        // tree and is erased from the expected one.
        for (const std::string& path : c.keptAsChanged) {
            const auto it = changed.find(path);
            if (it == changed.end())
                expected.erase(path);
            else
                expected[path] = it->second;
        }

        RecordingReport report;
        const UndoResult result = s.undo(report);
        EXPECT_EQ(treeOf(s.tree.root()), expected);
        // The sizes must agree before the loop indexes both lists with one counter, hence an
        // ASSERT here.
        ASSERT_EQ(report.bad.size(), c.failureReasons.size()) << ::testing::PrintToString(report.bad);
        // With a start position of 0, rfind gives 0 only if the line begins with the reason; the
        // paths that follow in the line vary with the temporary directory and are not compared.
        for (std::size_t i = 0; i < report.bad.size(); ++i)
            EXPECT_EQ(report.bad[i].rfind(c.failureReasons[i], 0), 0u) << report.bad[i];
        EXPECT_EQ(result.failures, static_cast<int>(c.failureReasons.size()));
        EXPECT_FALSE(result.stopped);
    }
}

TEST(UndoTest, WithTheTrashOffWhatWasDeletedOrReplacedIsReportedAndTheCopyStays) {
    Scenario s;
    Tree expected = treeOf(s.tree.root());
    s.run(false);
    expected.erase("r2/d");
    // Read after the run and before the undo, so this is the copy that replaced the old version;
    // with no old version to put back, it must stay.
    expected["r2/old"] = treeOf(s.tree.root())["r2/old"];
    RecordingReport report;
    s.undo(report);
    EXPECT_EQ(treeOf(s.tree.root()), expected);
    // The deletion was recorded after the copy, so its line comes first.
    EXPECT_EQ(report.bad,
              (Names{"Le fichier a été supprimé sans passer par la corbeille -> Annulation Suppression \"" +
                         s.p("r2/d") + "\"",
                     "Le fichier remplacé n'a pas été mis à la corbeille -> Annulation Copie \"" +
                         s.p("r1/a") + "\" \"" + s.p("r2/old") + "\""}));
}

TEST(UndoTest, AJournalCutByACrashIsUndoneAsFarAsItGoes) {
    Scenario s;
    Tree expected = treeOf(s.tree.root());
    const std::string journal = s.run();
    // The crash struck while the last record (the removal of r2/empty) was being written.
    const std::string whole = readFile(journal);
    // The cut takes 15 bytes from the end of the last line, so only that record is incomplete.
    // Truncating the existing file keeps its owner and mode, which the undo also checks.
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 15);
    // Without its record the removal cannot be undone, so the directory stays missing. A cut last
    // record is no failure: the other six are undone and nothing is reported as bad.
    expected.erase("r2/empty");

    RecordingReport report;
    const UndoResult result = s.undo(report);
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(report.ok.size(), 6u);
    EXPECT_EQ(treeOf(s.tree.root()), expected);
}

TEST(UndoTest, ADamagedRecordIsReportedAndTheOthersAreUndone) {
    Scenario s;
    Tree expected = treeOf(s.tree.root());
    const std::string journal = s.run();
    // The fifth record (the move) damaged in the middle of the file.
    std::string bytes = readFile(journal);
    std::size_t line = 0;
    for (int i = 0; i < 5; ++i)
        line = bytes.find('\n', line) + 1;
    // Flipping one bit keeps the length of the file and the place of the other lines, so the
    // damage can only be noticed from the record's own content.
    bytes[line + 3] ^= 1;
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
    expected.erase("r2/m");
    // The move is not undone, so the file stays under its new name. The older records before the
    // damaged line are still undone, which gives six successes out of seven.
    expected["r2/sub/m"] = treeOf(s.tree.root())["r2/sub/m"];

    RecordingReport report;
    s.undo(report);
    EXPECT_EQ(treeOf(s.tree.root()), expected);
    EXPECT_EQ(report.bad,
              Names{"Ligne illisible dans le journal (ligne 6) -> Annulation \"" + journal + "\""});
    EXPECT_EQ(report.ok.size(), 6u);
}

// One reversal after the other, and side by side: there a No stops the handing out, the reversals already
// under way finish and are marked, and the next undo neither repeats them nor misses any.
constexpr unsigned kWorkerCounts[] = {1, 8};

TEST(UndoTest, AnUndoStoppedAtARefusalIsTakenUpLaterWithoutRedoingAnything) {
    for (const unsigned workers : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(workers) + " worker(s)");
        Scenario s;
        const Tree before = treeOf(s.tree.root());
        s.run();
        // A file in the place of the deleted one makes the undo of that deletion fail, and the
        // answer No to that failure stops the undo.
        s.tree.file("r2/d", "in the way");

        RecordingReport first;
        first.answers = {Answer::No};
        NoPump pump;
        const UndoResult stopped =
            undoLastRun(s.home.journalDir(), platform::systemFileOps(), first, pump, workers);
        EXPECT_TRUE(stopped.stopped);
        if (workers == 1) {
            EXPECT_EQ(first.ok.size(), 1u);  // the removed directory came back, then the deletion was refused
        } else {
            // With eight workers, other reversals may already be running when the No arrives, and
            // they finish. How many do is a matter of timing, so only a lower bound is tested.
            EXPECT_GE(first.ok.size(), 1u);
        }
        EXPECT_EQ(first.bad.size(), 1u);

        std::filesystem::remove(s.p("r2/d"));
        RecordingReport second;
        const UndoResult resumed = s.undo(second);
        // The second undo must take up the same run, not an older one or none.
        EXPECT_EQ(resumed.journal, stopped.journal);
        EXPECT_EQ(second.bad, Names{});
        // Seven records give seven successes over both undos together: a repeated reversal would
        // make the sum larger, a forgotten one smaller.
        EXPECT_EQ(first.ok.size() + second.ok.size(), 7u);
        EXPECT_EQ(treeOf(s.tree.root()), before);
    }
}

TEST(UndoTest, TheMostRecentRunIsUndoneFirstThenTheOneBefore) {
    Scenario s;
    const Tree before = treeOf(s.tree.root());
    JournalingRun first(s.home.journalDir(), true);
    first.copy(s.p("r1/a"), s.p("r2/a"));
    const Tree afterFirst = treeOf(s.tree.root());
    // Keeps the start of the second run clearly later than that of the first.
    usleep(2000);
    JournalingRun second(s.home.journalDir(), true);
    second.copy(s.p("r1/a"), s.p("r2/a"));  // the same target again: replaced by an equal copy

    RecordingReport report;
    s.undo(report);
    // The first copy has to come back from the trash with its recorded size and time, or the next
    // undo would refuse it as changed.
    EXPECT_EQ(treeOf(s.tree.root()), afterFirst);
    s.undo(report);
    EXPECT_EQ(treeOf(s.tree.root()), before);
    // One report serves both undos, so this covers refusals from either.
    EXPECT_EQ(report.bad, Names{});
}

TEST(UndoTest, AStopEndsTheUndoBetweenTwoReversalsWithOneLineAndTheNextUndoGoesOn) {
    for (const unsigned workers : kWorkerCounts) {
        SCOPED_TRACE(std::to_string(workers) + " worker(s)");
        Scenario s;
        const Tree before = treeOf(s.tree.root());
        s.run();
        RecordingReport report;
        StoppingPump pump(4);  // two pumps per reversal, one after the other
        const UndoResult stopped =
            undoLastRun(s.home.journalDir(), platform::systemFileOps(), report, pump, workers);
        EXPECT_TRUE(stopped.stopped);
        if (workers == 1) {
            // Four pumps at two per reversal let two reversals through before the stop.
            EXPECT_EQ(report.ok.size(), 2u);
        } else {
            EXPECT_GE(report.ok.size(), 1u);
            // Fewer than seven shows that the stop took effect with eight workers too; the exact
            // number depends on timing.
            EXPECT_LT(report.ok.size(), 7u);
        }
        // A single line however many workers were running, and no line for the reversals that were
        // not started.
        EXPECT_EQ(report.bad,
                  Names{"Annulation arrêtée par l'utilisateur : elle reprendra à la prochaine demande"});
        EXPECT_EQ(report.prompts, 1);  // RecordingReport has no stop line of its own: logged as a failure

        RecordingReport rest;
        EXPECT_FALSE(s.undo(rest).stopped);
        EXPECT_EQ(report.ok.size() + rest.ok.size(), 7u);
        EXPECT_EQ(treeOf(s.tree.root()), before);
    }
}

}  // namespace
