// The run journal: records come back as written whatever bytes their paths hold, a line cut or damaged by a
// crash is left out without losing the others, and undo finds the newest run still to be undone.
#include "pages/Journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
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

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller reads it back. Truncating matters when a shorter content replaces a longer
// one.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Six records, one for each kind used here. Their order matters to the tests below: the second is
// the one with the awkward path, damaged on purpose, and the last is the one that gets cut.
std::vector<JournalRecord> sampleRecords() {
    // Holds what could break a line-based format: the tab, both line end characters, the backslash
    // used for escaping, control bytes and quotes.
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
    copy.srcRoot = 3;
    copy.dstRoot = 0;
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
    records.push_back(rmdir);
    JournalRecord plainMove;
    plainMove.kind = Kind::Move;
    plainMove.src = "/m1";
    plainMove.dst = "/m2";
    records.push_back(plainMove);
    return records;
}

// Each call makes a new journal, which is a run of its own, and the writer is destroyed on return,
// before the tests change or read the file. The check inside is an EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value.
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
    EXPECT_EQ(run->records, records);
    // One flag for each record, at the same index, all false until an undo marks them.
    EXPECT_EQ(run->recordUndone, std::vector<bool>(records.size(), false));
    EXPECT_FALSE(run->undone);
    EXPECT_TRUE(run->unreadableLines.empty());
    // One line per record after the header: no escaped byte breaks a line.
    const std::string bytes = readFile(path);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>(records.size()) + 1);
}

// The file, and even its directory, are made with the first record and not by the constructor.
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
    // The search starts at size - 2 to step over the final line end and find the one before it.
    // With "h\nab\n", 5 bytes long, it starts at 3, finds the line end at 1 and gives 2, the start
    // of "ab".
    const std::size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    // Every cut inside the last line, its line end included, as a crash during its write would leave.
    for (std::size_t cut = lastLine; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeBytes(path, whole.substr(0, cut));
        const auto run = readJournal(path);
        ASSERT_TRUE(run);
        // The first cut leaves nothing of the line, the last one lacks only its line end. Even
        // then the record is dropped: a line counts as written only once it is ended.
        EXPECT_EQ(run->records, std::vector<JournalRecord>(records.begin(), records.end() - 1));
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
    // Flipping one bit keeps the length of the file, so the other lines stay where they were.
    damaged[third + 12] ^= 0x20;
    writeBytes(path, damaged);
    auto run = readJournal(path);
    ASSERT_TRUE(run);
    auto expected = records;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(run->records, expected);
    EXPECT_EQ(run->unreadableLines, std::vector<int>{3});

    damaged = whole;
    // The last byte is the line end, so this is the last character but one of the line.
    damaged[damaged.size() - 3] = 'z';  // the last line's checksum
    writeBytes(path, damaged);
    run = readJournal(path);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->records.size(), records.size() - 1);
    // Damage in the last line is what a crash may leave, so it is dropped without being reported,
    // unlike the same damage further up.
    EXPECT_TRUE(run->unreadableLines.empty());

    // Every record is intact here; without the right header the file is refused as a whole.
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
        // Two records in each run, so that one can be marked undone while the run as a whole is
        // not.
        paths.push_back(writeJournal(dir, {record, record}));
        usleep(2000);
    }
    writeBytes(dir + "/run-99999999-unrelated.journal", "garbage\n");  // sorts last, is not a journal
    writeBytes(dir + "/notes.txt", "");

    auto latest = latestRunNotUndone(dir);
    ASSERT_TRUE(latest);
    // The unrelated file comes after this one by name, but being unreadable as a journal it is
    // passed over and does not end the search.
    EXPECT_EQ(latest->path, paths[2]);
    ASSERT_EQ(markRecordUndone(paths[2], 1), platform::kOk);
    latest = latestRunNotUndone(dir);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->recordUndone, (std::vector<bool>{false, true}));  // an interrupted undo, taken up again

    ASSERT_EQ(markRunUndone(paths[2]), platform::kOk);
    latest = latestRunNotUndone(dir);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->path, paths[1]);
    ASSERT_EQ(markRunUndone(paths[1]), platform::kOk);
    ASSERT_EQ(markRunUndone(paths[0]), platform::kOk);
    // The unrelated files are still there and still do not count as runs. A missing directory
    // gives the same answer, no run to undo, and not an error.
    EXPECT_FALSE(latestRunNotUndone(dir));
    EXPECT_FALSE(latestRunNotUndone(tree.path("missing")));
}

TEST(JournalTest, OnlyTheNewestFiftyJournalsAreKept) {
    TempTree tree;
    const std::string dir = tree.path("j");
    JournalRecord record;
    record.kind = Kind::MakeDir;
    std::vector<std::string> paths;
    // Two more than the limit: the journals of /d0 and /d1 must go, and /d2 becomes the oldest one
    // kept.
    for (int i = 0; i < 52; ++i) {
        record.src = "/d" + std::to_string(i);
        paths.push_back(writeJournal(dir, {record}));
    }
    const auto names = listNames(dir);
    ASSERT_EQ(names.size(), 50u);
    EXPECT_FALSE(fopa::test::exists(paths[0]));
    EXPECT_FALSE(fopa::test::exists(paths[1]));
    EXPECT_TRUE(fopa::test::exists(paths[2]));
    EXPECT_EQ(latestRunNotUndone(dir)->records[0].src, "/d51");
}

TEST(JournalTest, TheDirectoryFollowsXdgStateHome) {
    TestHome home;
    EXPECT_EQ(journalDirectory(), home.journalDir());
    // Without the variable the directory falls back to .local/state under the home. A relative
    // value is treated as if it were not set, since the XDG rules accept only absolute paths.
    home.env.unset("XDG_STATE_HOME");
    EXPECT_EQ(journalDirectory(), home.tree.path("home/.local/state/folderpact"));
    home.env.set("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(journalDirectory(), home.tree.path("home/.local/state/folderpact"));
}

TEST(JournalTest, FieldsEscapeEveryByteThatWouldBreakALine) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain é", "plain é"},
        {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
        {std::string("\x00\x1f\x7f", 3), "\\x00\\x1f\\x7f"},
    };
    // Both directions are checked on each pair. The é passes unchanged, so bytes above ASCII are
    // not escaped. The third text needs its explicit length, as its first byte is a zero that
    // would otherwise end it.
    for (const auto& c : cases) {
        EXPECT_EQ(escapeField(c.text), c.escaped);
        EXPECT_EQ(unescapeField(c.escaped), c.text);
    }
    // In turn: a backslash with nothing after it, an unknown escape letter, one hex digit instead
    // of two, a character that is not hex, and a backslash left at the end of a text.
    for (const char* bad : {"\\", "\\q", "\\x4", "\\xg0", "end\\"})
        EXPECT_FALSE(unescapeField(bad)) << bad;
}

}  // namespace
