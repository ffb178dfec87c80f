// The journal of a run, kept so that a run cut short by a crash at any instant can still be undone. Before
// each action the run writes what it is about to do and what stands at its paths (an intent); once the action
// is done, what it did (its record). An action that has an intent and no record was under way when the run
// ended: undo looks at the tree to learn whether it happened. Before an action first changes a directory,
// the directory's modification time is written too, so that undo can give it back.
//
// Each run gets its own file in the journal directory, numbered in sequence (the clock may step back; the
// numbers do not). The directory and its journals are the user's alone: anything else there is not trusted. A
// line holds its fields separated by tabs (tabs, line ends and backslashes inside a path are escaped) and
// ends with a checksum of the rest: a line cut by a crash, or damaged, is recognised and left out, never
// misread. Journals of the first format (records only) are read as well.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "platform/AppendFile.h"
#include "platform/FileLock.h"
#include "platform/Platform.h"
#include "platform/Trash.h"
#include "platform/TrashingFileOps.h"

namespace fopa {

// What undo needs of one completed action.
struct JournalRecord {
    enum class Kind { MakeDir, RemoveDir, Copy, Delete, Move, MoveByCopy };

    Kind kind = Kind::Copy;
    std::string src;
    std::string dst;        // copies and moves
    std::int64_t size = 0;  // the resulting file (dst; src for a deletion), as the run left it
    std::int64_t mtimeNs = 0;
    std::uint32_t mode = 0;        // a removed directory's permission bits
    platform::TrashEntry trashed;  // the file a deletion or replacement sent to the trash, if any
    bool replaced = false;         // a copy or move that replaced an existing target (trashed or not)
    // Bytes of src and dst that are the text of the root they were planned under (kNoRoot: unknown), so
    // that undo, like execution, follows no link below them.
    std::uint32_t srcRoot = kNoRoot;
    std::uint32_t dstRoot = kNoRoot;
    // Which file the run left (as size and time): a rename keeps it, a copy or a rewrite does not, and any
    // change of its bytes or attributes moves its status-change time. Journals before the third format
    // hold neither (identified false).
    bool identified = false;
    platform::FileId id;
    std::int64_t ctimeNs = 0;
    std::uint32_t owner = 0;  // a removed directory's owner and group
    std::uint32_t group = 0;
    // The file a replacement sent to the trash, as it lay there once the action was done (a deletion's is
    // the record's own size and times); zero when not known.
    std::int64_t trashedSize = 0;
    std::int64_t trashedMtimeNs = 0;
    std::int64_t trashedCtimeNs = 0;

    bool operator==(const JournalRecord&) const = default;
};

// What stood at a path just before an action.
struct SeenFile {
    bool known = true;                         // false: the path could not be looked at
    std::optional<platform::FileState> state;  // nothing there when known and empty

    bool present() const { return state.has_value(); }
    bool operator==(const SeenFile&) const = default;
};

// What the run wrote before an action: the trash setting and what stood at its paths.
struct JournalIntent {
    bool trash = false;
    SeenFile src;
    SeenFile dst;  // copies and moves

    bool operator==(const JournalIntent&) const = default;
};

// One action of a run as the journal has it.
struct JournalAction {
    enum class Ending {
        Done,         // its record was written
        Failed,       // the run went on past it with a failure line
        Unconfirmed,  // under way when the run ended: a crash
    };

    JournalRecord record;                 // Done: what it did; otherwise its kind, paths and roots
    std::optional<JournalIntent> intent;  // none in journals of the first format
    Ending ending = Ending::Done;
    bool undone = false;     // undone by an earlier, interrupted undo
    bool undoBegun = false;  // an earlier undo began reversing it and was cut short before saying so

    bool operator==(const JournalAction&) const = default;
};

// A directory as it was before the run first changed it.
struct DirectoryTime {
    std::string path;
    std::uint32_t root = kNoRoot;
    platform::FileId id;
    std::int64_t mtimeNs = 0;

    bool operator==(const DirectoryTime&) const = default;
};

// A file an undo put back (from the trash, or moved back by a rename): the status-change time the return
// gave it, and the one it had when the run found it, before the run moved it away. To a check of an older
// run that left this very file, the first stands for the second: the return is the undo's doing, not a
// change.
struct RestoredFile {
    platform::FileId id;
    std::int64_t ctimeNs = 0;        // as the undo left it
    std::int64_t ctimeBeforeNs = 0;  // as the run found it

    bool operator==(const RestoredFile&) const = default;
};

// A root the run worked under, as it was given and as the directory it named then.
struct RecordedRoot {
    std::string text;
    platform::FileId id;
    std::string where;  // the directory's path with every link resolved, "" when unknown

    bool operator==(const RecordedRoot&) const = default;
};

// $XDG_STATE_HOME/folderpact, by default ~/.local/state/folderpact.
std::string journalDirectory();

// Takes the lock of the journal directory (made when missing, ours alone) for the whole of an execution or
// an undo: one at a time, so that an undo never takes a journal a run is still writing or another undo is
// reversing. kErrBusy at once when another holds it; kErrNotPrivate for a directory that is not ours alone.
platform::OsError holdJournals(const std::string& directory, platform::FileLock& lock);

// A run's journal being written. The file is created with the first line (or by prepare), and a run that
// did nothing leaves no journal behind. Each line is one write, so a process that dies after it leaves the
// line in the file; against a power cut the file is also handed to the disk every little while and when the
// run ends.
class JournalWriter {
public:
    // The newest journals of the directory are kept, the oldest removed as a new one starts.
    explicit JournalWriter(std::string directory);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Makes the journal now rather than with the first line: kOk, or why no journal can be written (the run
    // then does nothing). One that gets no action is removed again at the end.
    platform::OsError prepare();
    // Each writes one line; kOk or the reason it could not be written.
    // A completed action with no intent before it.
    platform::OsError append(const JournalRecord& record);
    // The intent of an action (its kind, paths and roots in `planned`); `number` is the action's, for the
    // lines that end it.
    platform::OsError begin(const JournalRecord& planned, const JournalIntent& intent, std::size_t& number);
    // What the action `number` did, or that it failed.
    platform::OsError done(std::size_t number, const JournalRecord& record);
    platform::OsError failed(std::size_t number);
    // A directory's time before the run first changes it.
    platform::OsError directoryTime(const DirectoryTime& directory);
    // A root, before the first action under it.
    platform::OsError root(const RecordedRoot& root);

    // The journal's file, empty until the first line.
    const std::string& path() const { return path_; }
    const std::string& directory() const { return directory_; }

private:
    class Flusher;
    platform::OsError write(const std::string& line);
    platform::OsError open();

    std::string directory_;
    std::string path_;
    platform::AppendFile file_;
    std::size_t actions_ = 0;
    std::unique_ptr<Flusher> flusher_;
};

// Passes every report on, writes the intent of each entry as it starts (with the times of the directories it
// is the first to change) and, as each is completed, its record: the state of its result, and what the file
// operations did (the trash entry, a replaced target, a removed directory's bits).
// Entries started and not completed when the run ends are marked failed. A journal that cannot be written
// ends the run: no entry starts once a line failed, and the failure is told once, as a line of the run
// rather than of an action. It goes outermost, so that a counting report below it counts that line too.
class JournalingReport final : public ExecReport {
public:
    // `ops` are the run's file operations: each entry's operations are told apart from the others' by the
    // entry itself, since entries running side by side may share a source or a target.
    JournalingReport(ExecReport& inner, JournalWriter& journal, platform::TrashingFileOps& ops, bool trash)
        : inner_(inner), journal_(journal), ops_(ops), trash_(trash) {}
    ~JournalingReport() override { finish(); }
    JournalingReport(const JournalingReport&) = delete;
    JournalingReport& operator=(const JournalingReport&) = delete;

    void setCurrentAction(const std::string& caption) override { inner_.setCurrentAction(caption); }
    void addSuccess(const std::string& line) override { inner_.addSuccess(line); }
    bool addFailure(const std::string& line) override;
    void logFailure(const std::string& line) override { inner_.logFailure(line); }
    void addRunFailure(const std::string& line) override { inner_.addRunFailure(line); }
    void addStopLine(const std::string& line) override { inner_.addStopLine(line); }
    void setProgressMaximum(std::int64_t maximum) override { inner_.setProgressMaximum(maximum); }
    void setProgressPosition(std::int64_t position) override { inner_.setProgressPosition(position); }
    void setProgressText(const std::string& text) override { inner_.setProgressText(text); }
    bool mayAnswerNo() override { return inner_.mayAnswerNo(); }
    // From any thread: entries running side by side each write their intent as they start. False once a
    // line of the journal could not be written.
    bool starting(const act& entry) override;
    bool completed(const act& entry) override;
    // The run has ended: the entries started and not completed failed. Called by the destructor too.
    void finish();
    // The actions completed after a failure was answered No: entries handed out ahead of the failed one,
    // which the user did not let happen (takeBackRanAhead takes them back). In the order they completed.
    std::vector<std::size_t> ranAhead() const;

private:
    // A journal that could not be written is told once, on the thread that writes the lines; false then.
    bool told(platform::OsError error);
    bool toldPending();
    platform::OsError noteDirectoryOf(const std::string& path, std::uint32_t root);
    platform::OsError noteRootOf(const std::string& path, std::uint32_t root);

    ExecReport& inner_;
    JournalWriter& journal_;
    platform::TrashingFileOps& ops_;
    bool trash_;
    bool failureTold_ = false;
    mutable std::mutex mutex_;                             // guards the journal and the seven below
    platform::OsError pending_ = platform::kOk;            // a failure of `starting`, not told yet
    bool broken_ = false;                                  // a line could not be written: nothing starts
    std::unordered_map<const act*, std::size_t> started_;  // entry -> its action number, until completed
    std::unordered_set<std::string> directories_;          // the directories whose time is written
    std::unordered_set<std::string> roots_;                // the roots written
    bool answeredNo_ = false;                              // a failure was answered No
    std::vector<std::size_t> ranAhead_;                    // completed since
};

// The record of a completed entry: its kind and paths, the state of its result read now, and the effects.
JournalRecord recordOf(const act& entry, const platform::ActionEffects& effects);
// The kind, paths and roots of an entry alone.
JournalRecord plannedRecordOf(const act& entry);

// A recorded path with the root it was planned under, as the file operations take it.
platform::Place placeOf(const std::string& path, std::uint32_t root);
// What stands at a place now.
SeenFile seenAt(const platform::Place& place);

// A journal read back.
struct JournalRun {
    std::string path;
    std::vector<JournalAction> actions;         // in the order of the run
    std::vector<DirectoryTime> directoryTimes;  // in the order the run first changed them
    std::vector<RecordedRoot> roots;            // none in journals before the third format
    bool undone = false;                        // an undo of the whole run has ended
    std::vector<int> unreadableLines;           // damaged lines before the last one (1-based)
    std::vector<RestoredFile> restored;         // what its undos put back, as their marks say
};

// The text of the root of `path` (`root` of its bytes), as the file operations open it.
std::string rootTextOf(const std::string& path, std::uint32_t root);

// What readJournal says of a file that holds something, but not a journal (a damaged header, another file).
inline constexpr platform::OsError kErrNotAJournal = -30;

// Reads a journal; nullopt when the file cannot be read, is not a journal, or is not ours alone (`why`,
// when given, says which: kOk for an empty file, which a run that made none of its lines leaves).
std::optional<JournalRun> readJournal(const std::string& path, platform::OsError* why = nullptr);

// The newest journal of `directory` whose run was not undone. A journal that is not ours alone, or that
// cannot be read, stops the search there: it may be the newest run, and is not skipped for an older one
// (`refused` names it, `why` says why). `restoredSince` gets what the undos of the newer runs put back.
std::optional<JournalRun> latestRunNotUndone(const std::string& directory, std::string* refused = nullptr,
                                             platform::OsError* why = nullptr,
                                             std::vector<RestoredFile>* restoredSince = nullptr);

// Appends to a journal that one of its actions (by index) was undone, or that the whole undo has ended.
platform::OsError markRecordUndone(const std::string& path, std::size_t index);
platform::OsError markRunUndone(const std::string& path);

// The same marks through one file kept open for a whole undo, from any thread.
class UndoMarks {
public:
    explicit UndoMarks(std::string path) : path_(std::move(path)) {}
    // Before a reversal acts, then once it is done (with the files it put back): an undo cut short between
    // the two is known to the next one, which looks at the tree to learn whether the reversal happened.
    platform::OsError reversalBegun(std::size_t index);
    platform::OsError recordUndone(std::size_t index, const std::vector<RestoredFile>& restored = {});
    platform::OsError runUndone();

private:
    platform::OsError append(const std::string& line);

    std::string path_;
    std::mutex mutex_;  // guards the file
    platform::AppendFile file_;
};

// The escaping of a field, exposed for the tests of the format.
std::string escapeField(const std::string& text);
std::optional<std::string> unescapeField(const std::string& text);

}  // namespace fopa
