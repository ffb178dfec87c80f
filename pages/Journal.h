// The journal of a run: one line per action it completed, appended and handed to the system as the action
// ends, so that a run cut short by a crash still leaves the record of what it did. Undo reads it back.
//
// Each run gets its own file in the journal directory; names sort in the order the runs started. A line
// holds its fields separated by tabs (tabs, line ends and backslashes inside a path are escaped) and ends
// with a checksum of the rest: a line cut by a crash, or damaged, is recognised and left out, never misread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "platform/AppendFile.h"
#include "platform/Platform.h"
#include "platform/Trash.h"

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

    bool operator==(const JournalRecord&) const = default;
};

// $XDG_STATE_HOME/folderpact, by default ~/.local/state/folderpact.
std::string journalDirectory();

// A run's journal being written. The file is created with the first record, so a run that did nothing
// leaves no journal behind.
class JournalWriter {
public:
    // The newest journals of the directory are kept, the oldest removed as a new one starts.
    explicit JournalWriter(std::string directory);
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Writes one record with a single write; kOk or the reason it could not be written.
    platform::OsError append(const JournalRecord& record);
    // The journal's file, empty until the first record.
    const std::string& path() const { return path_; }
    const std::string& directory() const { return directory_; }

private:
    platform::OsError open();

    std::string directory_;
    std::string path_;
    platform::AppendFile file_;
};

// Passes every report on and, as each entry is completed, writes its record: the state of its result, and
// what the file operations did (the trash entry, a replaced target, a removed directory's bits) as
// `takeEffects` gives it. A journal that cannot be written is told once, as a failure line. It goes
// outermost, so that a counting report below it counts that line too.
class JournalingReport final : public ExecReport {
public:
    // What the file operations did for an entry (entries may run side by side: each asks for its own).
    using Effects = std::function<platform::ActionEffects(const act&)>;
    JournalingReport(ExecReport& inner, JournalWriter& journal, Effects takeEffects)
        : inner_(inner), journal_(journal), takeEffects_(std::move(takeEffects)) {}

    void setCurrentAction(const std::string& caption) override { inner_.setCurrentAction(caption); }
    void addSuccess(const std::string& line) override { inner_.addSuccess(line); }
    bool addFailure(const std::string& line) override { return inner_.addFailure(line); }
    void logFailure(const std::string& line) override { inner_.logFailure(line); }
    void addStopLine(const std::string& line) override { inner_.addStopLine(line); }
    void setProgressMaximum(std::int64_t maximum) override { inner_.setProgressMaximum(maximum); }
    void setProgressPosition(std::int64_t position) override { inner_.setProgressPosition(position); }
    void setProgressText(const std::string& text) override { inner_.setProgressText(text); }
    bool completed(const act& entry) override;

private:
    ExecReport& inner_;
    JournalWriter& journal_;
    Effects takeEffects_;
    bool failureTold_ = false;
};

// The record of a completed entry: its kind and paths, the state of its result read now, and the effects.
JournalRecord recordOf(const act& entry, const platform::ActionEffects& effects);

// A recorded path with the root it was planned under, as the file operations take it.
platform::Place placeOf(const std::string& path, std::uint32_t root);

// A journal read back.
struct JournalRun {
    std::string path;
    std::vector<JournalRecord> records;  // in the order of the run
    std::vector<bool> recordUndone;      // per record: undone by an earlier, interrupted undo
    bool undone = false;                 // an undo of the whole run has ended
    std::vector<int> unreadableLines;    // damaged lines before the last one (1-based)
};

// Reads a journal; nullopt when the file cannot be read or is not a journal.
std::optional<JournalRun> readJournal(const std::string& path);

// The newest journal of `directory` whose run was not undone.
std::optional<JournalRun> latestRunNotUndone(const std::string& directory);

// Appends to a journal that one of its records (by index) was undone, or that the whole undo has ended.
platform::OsError markRecordUndone(const std::string& path, std::size_t index);
platform::OsError markRunUndone(const std::string& path);

// The escaping of a field, exposed for the tests of the format.
std::string escapeField(const std::string& text);
std::optional<std::string> unescapeField(const std::string& text);

}  // namespace fopa
