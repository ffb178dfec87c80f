// The run journal: records come back as written whatever bytes their paths hold, a line cut or damaged by a
// crash is left out without losing the others, and undo finds the newest run still to be undone.
#include "engine/Journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempTree.h"
#include "tests/support/TrashSupport.h"

namespace {

using namespace fopa;
using fopa::test::listNames;
using fopa::test::readFile;
using fopa::test::TempTree;
using fopa::test::TestHome;
using Kind = JournalRecord::Kind;

// As the program writes its journals: the user's alone.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), 0600);
}

// The records of a run's actions, and which were undone.
std::vector<JournalRecord> recordsOf(const JournalRun& run) {
    std::vector<JournalRecord> records;
    for (const JournalAction& action : run.actions)
        records.push_back(action.record);
    return records;
}
std::vector<bool> undoneOf(const JournalRun& run) {
    std::vector<bool> undone;
    for (const JournalAction& action : run.actions)
        undone.push_back(action.undone);
    return undone;
}

// A record with only what an intent holds of it: its kind, paths and roots.
JournalRecord plannedOf(const JournalRecord& record) {
    JournalRecord planned;
    planned.kind = record.kind;
    planned.src = record.src;
    planned.dst = record.dst;
    planned.srcRoot = record.srcRoot;
    planned.dstRoot = record.dstRoot;
    return planned;
}

std::vector<JournalRecord> sampleRecords() {
    const std::string awkward = std::string("/r/tab\there\\back\nline\r\x01\x7f é ", 26) + "\"q\"";
    std::vector<JournalRecord> records;
    JournalRecord mkdir;
    mkdir.kind = Kind::MakeDir;
    mkdir.src = "/r2/new";
    records.push_back(mkdir);
    JournalRecord copy;
    copy.kind = Kind::Copy;
    copy.src = awkward;
    copy.dst = awkward + "/dst";
    copy.size = 1234567890123;
    copy.mtimeNs = 1700000000123456789;
    copy.replaced = true;
    copy.trashed = {"/home/u/.local/share/Trash", "name\twith tab.2.txt"};
    copy.trashed.id = {66306, 9007199254740993};
    copy.trashed.info = "[Trash Info]\nPath=/r2/x%09y\nDeletionDate=2026-12-30T10:00:00\n";
    copy.srcRoot = 3;
    copy.dstRoot = 0;
    copy.identified = true;
    copy.id = {66306, 42};
    copy.ctimeNs = 1700000000987654321;
    records.push_back(copy);
    JournalRecord del;
    del.kind = Kind::Delete;
    del.src = "/r2/gone";
    del.size = 0;
    del.mtimeNs = -5;  // before the epoch
    records.push_back(del);
    JournalRecord move;
    move.kind = Kind::MoveByCopy;
    move.src = "/a";
    move.dst = "/b";
    move.replaced = true;  // with the trash off: replaced, nothing trashed
    records.push_back(move);
    JournalRecord rmdir;
    rmdir.kind = Kind::RemoveDir;
    rmdir.src = "/r2/old";
    rmdir.mode = 02750;
    rmdir.identified = true;
    rmdir.owner = 1000;
    rmdir.group = 4294967294;
    records.push_back(rmdir);
    JournalRecord plainMove;
    plainMove.kind = Kind::Move;
    plainMove.src = "/m1";
    plainMove.dst = "/m2";
    records.push_back(plainMove);
    return records;
}

std::string writeJournal(const std::string& dir, const std::vector<JournalRecord>& records) {
    JournalWriter writer(dir);
    for (const JournalRecord& record : records)
        EXPECT_EQ(writer.append(record), platform::kOk);
    return writer.path();
}

TEST(JournalTest, RecordsComeBackAsWrittenWhateverTheirPathsHold) {
    TempTree tree;
    const auto records = sampleRecords();
    const std::string path = writeJournal(tree.path("journals"), records);
    const auto run = readJournal(path);
    ASSERT_TRUE(run);
    EXPECT_EQ(recordsOf(*run), records);
    EXPECT_EQ(undoneOf(*run), std::vector<bool>(records.size(), false));
    EXPECT_FALSE(run->undone);
    EXPECT_TRUE(run->unreadableLines.empty());
    // One line per record after the header: no escaped byte breaks a line.
    const std::string bytes = readFile(path);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>(records.size()) + 1);
}

TEST(JournalTest, ARunThatRecordsNothingLeavesNoJournal) {
    TempTree tree;
    { JournalWriter writer(tree.path("journals")); }
    EXPECT_FALSE(fopa::test::exists(tree.path("journals")));
}

TEST(JournalTest, ALineCutAnywhereIsLeftOutAndTheRestIsKept) {
    TempTree tree;
    const auto records = sampleRecords();
    const std::string path = writeJournal(tree.path("j"), records);
    const std::string whole = readFile(path);
    const std::size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    // Every cut inside the last line, its line end included, as a crash during its write would leave.
    for (std::size_t cut = lastLine; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeBytes(path, whole.substr(0, cut));
        const auto run = readJournal(path);
        ASSERT_TRUE(run);
        EXPECT_EQ(recordsOf(*run), std::vector<JournalRecord>(records.begin(), records.end() - 1));
        EXPECT_TRUE(run->unreadableLines.empty());
    }
}

TEST(JournalTest, ADamagedLineIsLeftOutAndReportedUnlessItIsTheLast) {
    TempTree tree;
    const auto records = sampleRecords();
    const std::string path = writeJournal(tree.path("j"), records);
    const std::string whole = readFile(path);
    // Line 3 holds the second record; a byte changed in its path is caught by the checksum.
    std::string damaged = whole;
    const std::size_t third = whole.find('\n', whole.find('\n') + 1) + 1;
    damaged[third + 12] ^= 0x20;
    writeBytes(path, damaged);
    auto run = readJournal(path);
    ASSERT_TRUE(run);
    auto expected = records;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(recordsOf(*run), expected);
    EXPECT_EQ(run->unreadableLines, std::vector<int>{3});

    damaged = whole;
    damaged[damaged.size() - 3] = 'z';  // the last line's checksum
    writeBytes(path, damaged);
    run = readJournal(path);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->actions.size(), records.size() - 1);
    EXPECT_TRUE(run->unreadableLines.empty());

    writeBytes(path, "not a journal\n" + whole.substr(whole.find('\n') + 1));
    EXPECT_FALSE(readJournal(path));
}

TEST(JournalTest, TheNewestRunNotUndoneIsFoundAndMarksAreKept) {
    TempTree tree;
    const std::string dir = tree.path("j");
    JournalRecord record;
    record.kind = Kind::MakeDir;
    std::vector<std::string> paths;
    for (const char* name : {"/first", "/second", "/third"}) {
        record.src = name;
        paths.push_back(writeJournal(dir, {record, record}));
        usleep(2000);
    }
    writeBytes(dir + "/run-99999999-unrelated.journal", "garbage\n");  // sorts last, is not a journal
    writeBytes(dir + "/notes.txt", "");

    auto latest = latestRunNotUndone(dir);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->path, paths[2]);
    ASSERT_EQ(markRecordUndone(paths[2], 1), platform::kOk);
    latest = latestRunNotUndone(dir);
    ASSERT_TRUE(latest);
    EXPECT_EQ(undoneOf(*latest), (std::vector<bool>{false, true}));  // an interrupted undo, taken up again

    ASSERT_EQ(markRunUndone(paths[2]), platform::kOk);
    latest = latestRunNotUndone(dir);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->path, paths[1]);
    ASSERT_EQ(markRunUndone(paths[1]), platform::kOk);
    ASSERT_EQ(markRunUndone(paths[0]), platform::kOk);
    EXPECT_FALSE(latestRunNotUndone(dir));
    EXPECT_FALSE(latestRunNotUndone(tree.path("missing")));
}

// The mark of a reversal keeps the files it put back, for the undo of an older run; a mark written before
// there were any (the number alone) still marks the action, and one that holds half a file is damaged.
TEST(JournalTest, TheFilesAnUndoPutBackAreReadFromItsMarksAndGatheredForOlderRuns) {
    TempTree tree;
    const std::string dir = tree.path("j");
    JournalRecord record;
    record.kind = Kind::MakeDir;
    record.src = "/older";
    const std::string older = writeJournal(dir, {record});
    record.src = "/newer";
    const std::string newer = writeJournal(dir, {record, record, record});
    const std::vector<RestoredFile> putBack = {{{7, 42}, 1700000000123456789, 1600000000000000001},
                                               {{7, 43}, 1700000000999999999, 1600000000000000002}};
    UndoMarks marks(newer);
    ASSERT_EQ(marks.recordUndone(2, putBack), platform::kOk);
    ASSERT_EQ(marks.recordUndone(1), platform::kOk);
    std::ofstream(newer, std::ios::app) << "U\t0\t7\t42\t1\te8f3785c\n";  // its checksum holds
    ASSERT_EQ(marks.runUndone(), platform::kOk);

    const auto run = readJournal(newer);
    ASSERT_TRUE(run);
    EXPECT_EQ(undoneOf(*run), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(run->restored, putBack);
    EXPECT_EQ(run->unreadableLines, std::vector<int>{7});
    std::vector<RestoredFile> since;
    const auto found = latestRunNotUndone(dir, nullptr, nullptr, &since);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, older);
    EXPECT_EQ(since, putBack);
}

// Runs are numbered, not dated: a journal an earlier version named by a clock set ahead (or a clock stepped
// back since) never passes for the newest run.
TEST(JournalTest, RunsAreNumberedInSequenceWhateverTheClockSays) {
    TempTree tree;
    const std::string dir = tree.path("j");
    JournalRecord record;
    record.kind = Kind::MakeDir;
    record.src = "/dated";
    const std::string dated = writeJournal(dir, {record});
    const std::string future = dir + "/run-20991231-235959-000000000-1.journal";
    ASSERT_EQ(rename(dated.c_str(), future.c_str()), 0);
    record.src = "/first";
    const std::string first = writeJournal(dir, {record});
    record.src = "/second";
    const std::string second = writeJournal(dir, {record});
    EXPECT_EQ(first, dir + "/run-000000000001.journal");
    EXPECT_EQ(second, dir + "/run-000000000002.journal");
    EXPECT_EQ(latestRunNotUndone(dir)->path, second);
    ASSERT_EQ(markRunUndone(second), platform::kOk);
    ASSERT_EQ(markRunUndone(first), platform::kOk);
    EXPECT_EQ(latestRunNotUndone(dir)->path, future);
}

// A journal someone else could have written is never read, and stops the search: the run it stands for
// may be the newest, and an older one is not undone in its place.
TEST(JournalTest, AJournalNotOursAloneIsRefusedNotSkipped) {
    TempTree tree;
    const std::string dir = tree.path("j");
    JournalRecord record;
    record.kind = Kind::MakeDir;
    record.src = "/older";
    writeJournal(dir, {record});
    record.src = "/newer";
    const std::string newer = writeJournal(dir, {record});
    for (const auto& spoil : std::vector<std::function<void()>>{
             [&] { chmod(newer.c_str(), 0640); },
             [&] { ASSERT_EQ(chown(newer.c_str(), 12345, 12345), 0); },
         }) {
        spoil();
        platform::OsError why = platform::kOk;
        EXPECT_FALSE(readJournal(newer, &why));
        EXPECT_EQ(why, platform::kErrNotPrivate);
        std::string refused;
        EXPECT_FALSE(latestRunNotUndone(dir, &refused));
        EXPECT_EQ(refused, newer);
        ASSERT_EQ(chown(newer.c_str(), geteuid(), getegid()), 0);
        chmod(newer.c_str(), 0600);
    }
    EXPECT_EQ(latestRunNotUndone(dir)->path, newer);
}

TEST(JournalTest, OnlyTheNewestFiftyJournalsAreKept) {
    TempTree tree;
    const std::string dir = tree.path("j");
    JournalRecord record;
    record.kind = Kind::MakeDir;
    std::vector<std::string> paths;
    for (int i = 0; i < 52; ++i) {
        record.src = "/d" + std::to_string(i);
        paths.push_back(writeJournal(dir, {record}));
    }
    const auto names = listNames(dir);
    ASSERT_EQ(names.size(), 50u);
    EXPECT_FALSE(fopa::test::exists(paths[0]));
    EXPECT_FALSE(fopa::test::exists(paths[1]));
    EXPECT_TRUE(fopa::test::exists(paths[2]));
    EXPECT_EQ(latestRunNotUndone(dir)->actions[0].record.src, "/d51");
}

TEST(JournalTest, TheDirectoryFollowsXdgStateHome) {
    TestHome home;
    EXPECT_EQ(journalDirectory(), home.journalDir());
    home.env.unset("XDG_STATE_HOME");
    EXPECT_EQ(journalDirectory(), home.tree.path("home/.local/state/folderpact"));
    home.env.set("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(journalDirectory(), home.tree.path("home/.local/state/folderpact"));
}

// A journal as the first format wrote it (records only, one of them undone): still read, and the same.
TEST(JournalTest, AJournalOfTheFirstFormatIsReadAsItWasWritten) {
    TempTree tree;
    const std::string path = tree.path("j/run-20261222-120816-556752309-58028.journal");
    tree.dir("j");
    writeBytes(
        path,
        "folderpact-journal\t1\tde0d9ca9\n"
        "A\tMKDIR\t/r2/new\t\t0\t0\t0\t0\t\t\t3\t-\ta2872df2\n"
        "A\tCOPY\t/r1/a\\tb\t/r2/old\t11\t1500000000000000000\t0\t1\t/home/u/.local/share/Trash\told\t3\t3\t"
        "176485ca\n"
        "A\tMOVE\t/r2/m\t/r2/sub/m\t5\t1400000100000000000\t0\t0\t\t\t-\t-\t7d4d88a0\n"
        "A\tDEL\t/r2/d\t\t7\t1400000200000000000\t0\t0\t/home/u/.local/share/Trash\td\t-\t-\teddb8f1f\n"
        "A\tRMDIR\t/r2/empty\t\t0\t1300000000123456789\t750\t0\t\t\t-\t-\t9b98a7d7\n"
        "A\tMOVE2\t/r2/far\t/r2/target2\t16\t1400000400000000000\t0\t1\t\t\t-\t-\tcdd81153\n"
        "U\t5\t6e03e00a\n");
    const auto run = readJournal(path);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->unreadableLines.empty());
    EXPECT_TRUE(run->directoryTimes.empty());
    ASSERT_EQ(run->actions.size(), 6u);
    EXPECT_EQ(undoneOf(*run), (std::vector<bool>{false, false, false, false, false, true}));
    for (const JournalAction& action : run->actions) {
        EXPECT_EQ(action.ending, JournalAction::Ending::Done);
        EXPECT_FALSE(action.intent);
    }
    JournalRecord copy;
    copy.kind = Kind::Copy;
    copy.src = "/r1/a\tb";
    copy.dst = "/r2/old";
    copy.size = 11;
    copy.mtimeNs = 1500000000000000000;
    copy.replaced = true;
    copy.trashed = {"/home/u/.local/share/Trash", "old"};
    copy.srcRoot = 3;
    copy.dstRoot = 3;
    EXPECT_EQ(run->actions[1].record, copy);
    EXPECT_EQ(run->actions[4].record.mode, 0750u);
    EXPECT_EQ(run->actions[4].record.mtimeNs, 1300000000123456789);
    EXPECT_EQ(run->actions[5].record.kind, Kind::MoveByCopy);
}

// Intents, their endings and the directories' times come back as written; an intent whose ending never
// came is an action under way, and a line cut in the middle leaves the intent before it as it stood.
TEST(JournalTest, IntentsEndingsAndDirectoryTimesComeBackAsWritten) {
    TempTree tree;
    const auto records = sampleRecords();
    platform::FileState file;
    file.isRegular = true;
    file.size = 12;
    file.mtimeNs = -7;
    file.mode = 0640;
    file.id = {2049, 123456789012};
    platform::FileState directory;
    directory.isDirectory = true;
    directory.mode = 02755;
    directory.id = {7, 8};
    const std::vector<JournalIntent> intents = {
        {true, {true, file}, {true, std::nullopt}},
        {false, {true, directory}, {false, std::nullopt}},
        {true, {true, std::nullopt}, {true, file}},
    };
    const DirectoryTime time{records[1].src, 3, {2049, 77}, 1600000000123456789};

    JournalWriter writer(tree.path("j"));
    std::vector<std::size_t> numbers(3);
    ASSERT_EQ(writer.append(records[0]), platform::kOk);
    ASSERT_EQ(writer.directoryTime(time), platform::kOk);
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(writer.begin(plannedOf(records[i + 1]), intents[i], numbers[i]), platform::kOk);
    EXPECT_EQ(numbers, (std::vector<std::size_t>{1, 2, 3}));
    ASSERT_EQ(writer.done(1, records[1]), platform::kOk);
    ASSERT_EQ(writer.failed(3), platform::kOk);
    ASSERT_EQ(writer.done(2, records[2]), platform::kOk);
    const std::string path = writer.path();

    const auto run = readJournal(path);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->unreadableLines.empty());
    EXPECT_EQ(run->directoryTimes, std::vector<DirectoryTime>{time});
    using Ending = JournalAction::Ending;
    const std::vector<JournalAction> expected = {
        {records[0], std::nullopt, Ending::Done, false},
        {records[1], intents[0], Ending::Done, false},
        {records[2], intents[1], Ending::Done, false},
        {plannedOf(records[3]), intents[2], Ending::Failed, false},
    };
    EXPECT_EQ(run->actions, expected);

    // The run died while writing the last ending: its action stays under way, the others as they were.
    const std::string whole = readFile(path);
    writeBytes(path, whole.substr(0, whole.size() - 9));
    const auto cut = readJournal(path);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->actions[2],
              (JournalAction{plannedOf(records[2]), intents[1], Ending::Unconfirmed, false}));
    EXPECT_EQ(cut->actions[3].ending, Ending::Failed);

    // An ending for no intent, or a second one, means nothing: reported like any damaged line.
    JournalWriter other(tree.path("k"));
    std::size_t number = 0;
    ASSERT_EQ(other.begin(plannedOf(records[1]), intents[0], number), platform::kOk);
    ASSERT_EQ(other.done(number, records[1]), platform::kOk);
    ASSERT_EQ(other.failed(number), platform::kOk);
    ASSERT_EQ(other.done(5, records[1]), platform::kOk);
    ASSERT_EQ(other.append(records[0]), platform::kOk);
    const auto odd = readJournal(other.path());
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->unreadableLines, (std::vector<int>{4, 5}));
    EXPECT_EQ(odd->actions.size(), 2u);
    EXPECT_EQ(odd->actions[0].ending, Ending::Done);
}

TEST(JournalTest, FieldsEscapeEveryByteThatWouldBreakALine) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain é", "plain é"},
        {"a\tb\nc\rd\\e", R"(a\tb\nc\rd\\e)"},
        {std::string("\x00\x1f\x7f", 3), R"(\x00\x1f\x7f)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeField(c.text), c.escaped);
        EXPECT_EQ(unescapeField(c.escaped), c.text);
    }
    for (const char* bad : {"\\", "\\q", "\\x4", "\\xg0", "end\\"})
        EXPECT_FALSE(unescapeField(bad)) << bad;
}

}  // namespace
