/*
 * Keeps a text journal of the file actions a run performs, so that a later undo knows what was
 * planned, what took place and what stood there before. Each line is a list of tab-separated
 * fields closed by a checksum. JournalingReport is told when an entry starts, completes or fails
 * and writes through JournalWriter: roots and directory times first, then the intent, and after
 * the action its ending. readJournal replays the lines through apply into a JournalRun, where an
 * action's number is its position in the list, and UndoMarks appends the undo's progress to the
 * same file.
 */
#include "engine/Journal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/Lines.h"
#include "platform/AppendFile.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFiles.h"

namespace fopa {

namespace {

using platform::kOk;
using platform::OsError;
using Kind = JournalRecord::Kind;

constexpr std::string_view kHeader = "folderpact-journal";
// 1: records only; 2: intents before the actions, their endings, and the directories' times; 3: the roots'
// identities, which file each action left and which trash entry it made, and the undo's own intents.
constexpr std::string_view kVersion = "3";
constexpr std::string_view kSecondVersion = "2";
constexpr std::string_view kFirstVersion = "1";
constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";

// ---- Kinds ----

struct KindName {
    JournalRecord::Kind kind;
    std::string_view name;
};

// These names are what stands in the journals on disk. Writing and reading both go through this
// table, so a changed name makes the lines of existing journals unreadable.
constexpr KindName kKindNames[] = {
    {JournalRecord::Kind::MakeDir, "MKDIR"}, {JournalRecord::Kind::RemoveDir, "RMDIR"},
    {JournalRecord::Kind::Copy, "COPY"},     {JournalRecord::Kind::Delete, "DEL"},
    {JournalRecord::Kind::Move, "MOVE"},     {JournalRecord::Kind::MoveByCopy, "MOVE2"},
};

std::string_view nameOf(JournalRecord::Kind kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind) return entry.name;
    // No kind has this name, so kindNamed refuses it and a line written with it counts as damaged
    // when read.
    return "?";
}

std::optional<JournalRecord::Kind> kindNamed(std::string_view name) {
    for (const KindName& entry : kKindNames)
        if (entry.name == name) return entry.kind;
    return {};
}

// ---- Lines: fields, tabs, a checksum ----

std::uint32_t checksum(std::string_view text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : text) {
        // Plain char may be signed; without the cast a byte above 127 would be sign-extended and
        // change the hash of any path that is not plain ASCII, from one platform to another.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Fills the digits from the right and keeps the leading zeros, as in 0x1a2b giving "00001a2b":
// fieldsOf accepts a checksum of exactly eight characters.
std::string hex8(std::uint32_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[i] = kHex[value & 15];
    return text;
}

// The checksum covers the text before the last tab, so {"F", "3"} is hashed as "F\t3". Fields must
// come without tabs or line ends, which is why paths and other free text pass through escapeField
// first. The first field must not be empty, or the tab after it would be left out; callers put a
// tag or the header there.
std::string line(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        if (!text.empty()) text += '\t';
        text += field;
    }
    return text + '\t' + hex8(checksum(text)) + '\n';
}

// The fields of a line whose checksum holds; nullopt for a damaged line.
std::optional<std::vector<std::string>> fieldsOf(std::string_view text) {
    const std::size_t tab = text.rfind('\t');
    // A line cut short or without a tab fails here, before any hash is computed.
    if (tab == std::string_view::npos || text.size() - tab - 1 != 8) return {};
    if (hex8(checksum(text.substr(0, tab))) != text.substr(tab + 1)) return {};
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\t', start);
        // The search runs over the whole text, checksum included, so the tab before the checksum
        // ends the last field. In "F\t3\t" plus eight digits that tab is at 3: the first round
        // takes "F" up to 1, the second takes "3" up to 3 and stops. At least one field comes out,
        // which lets apply read fields[0] without a check.
        fields.emplace_back(text.substr(start, std::min(end, tab) - start));
        if (end >= tab) break;
        start = end + 1;
    }
    return fields;
}

// The whole text must be the number: "12x", " 12", "+12" and the empty text give nothing, and so
// does a value too large for the type or a minus sign for an unsigned one.
template <typename Number>
std::optional<Number> numberOf(const std::string& text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

// A 32-bit value has at most 11 octal digits, so the buffer cannot overflow. 420 becomes "644",
// which the readers turn back with base 8.
std::string octal(std::uint32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, 8);
    return std::string(text, result.ptr);
}

std::string headerLine() {
    return line({std::string(kHeader), std::string(kVersion)});
}

std::string rootText(std::uint32_t root) {
    return root == kNoRoot ? "-" : std::to_string(root);
}

// An empty result means a damaged field; a path without a root is a valid answer and comes back as
// kNoRoot.
std::optional<std::uint32_t> rootOf(const std::string& text) {
    if (text == "-") return kNoRoot;
    return numberOf<std::uint32_t>(text);
}

// The fields of a record after its line's tag.
std::vector<std::string> recordFields(const JournalRecord& record) {
    // The position of a field is its meaning: recordAt reads 0 to 10 and readIdentities 11 to 22.
    // Changing the order here without changing both would let old journals parse into the wrong
    // members.
    return {std::string(nameOf(record.kind)),
            escapeField(record.src),
            escapeField(record.dst),
            std::to_string(record.size),
            std::to_string(record.mtimeNs),
            octal(record.mode),
            record.replaced ? "1" : "0",
            escapeField(record.trashed.dir),
            escapeField(record.trashed.name),
            rootText(record.srcRoot),
            rootText(record.dstRoot),
            record.identified ? "1" : "0",
            std::to_string(record.id.device),
            std::to_string(record.id.inode),
            std::to_string(record.ctimeNs),
            std::to_string(record.owner),
            std::to_string(record.group),
            std::to_string(record.trashed.id.device),
            std::to_string(record.trashed.id.inode),
            escapeField(record.trashed.info),
            std::to_string(record.trashedSize),
            std::to_string(record.trashedMtimeNs),
            std::to_string(record.trashedCtimeNs)};
}

// Before the third format, records ended with their roots.
constexpr std::size_t kShortRecordFields = 11;
// Must equal the number of fields recordFields returns, since recordAt tells the long form from
// the short one by the count alone.
constexpr std::size_t kRecordFields = 23;

// The fields a record has from the third format on.
bool readIdentities(const std::vector<std::string>& fields, std::size_t first, JournalRecord& record) {
    // Positions count from the start of the record, so they are the same behind the one-field head
    // of an "A" line and the two-field head of a "D" line.
    const auto field = [&](std::size_t i) -> const std::string& { return fields[first + i]; };
    const auto device = numberOf<std::uint64_t>(field(12));
    const auto inode = numberOf<std::uint64_t>(field(13));
    const auto ctime = numberOf<std::int64_t>(field(14));
    const auto owner = numberOf<std::uint32_t>(field(15));
    const auto group = numberOf<std::uint32_t>(field(16));
    const auto trashDevice = numberOf<std::uint64_t>(field(17));
    const auto trashInode = numberOf<std::uint64_t>(field(18));
    auto info = unescapeField(field(19));
    const auto trashedSize = numberOf<std::int64_t>(field(20));
    const auto trashedMtime = numberOf<std::int64_t>(field(21));
    const auto trashedCtime = numberOf<std::int64_t>(field(22));
    // Nothing is stored until every field has been checked, so a refusal leaves the record as it
    // was.
    if ((field(11) != "0" && field(11) != "1") || !device || !inode || !ctime || !owner || !group ||
        !trashDevice || !trashInode || !info || !trashedSize || !trashedMtime || !trashedCtime)
        return false;
    record.trashedSize = *trashedSize;
    record.trashedMtimeNs = *trashedMtime;
    record.trashedCtimeNs = *trashedCtime;
    record.identified = field(11) == "1";
    record.id = {*device, *inode};
    record.ctimeNs = *ctime;
    record.owner = *owner;
    record.group = *group;
    record.trashed.id = {*trashDevice, *trashInode};
    record.trashed.info = std::move(*info);
    return true;
}

// Puts the tag, and a number where there is one, in front of a record's or a mark's fields;
// recordAt is then told the length of that head as `first`.
std::vector<std::string> tagged(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The record held by `count` fields from `first`.
std::optional<JournalRecord> recordAt(const std::vector<std::string>& fields, std::size_t first) {
    // With `first` at 1 a line has 24 or 12 fields, with `first` at 2 it has 25 or 13; any other
    // count is refused, which also keeps the indexing below within bounds.
    const bool identities = fields.size() == first + kRecordFields;
    if (!identities && fields.size() != first + kShortRecordFields) return {};
    const auto field = [&](std::size_t i) -> const std::string& { return fields[first + i]; };
    const auto kind = kindNamed(field(0));
    auto src = unescapeField(field(1));
    auto dst = unescapeField(field(2));
    const auto size = numberOf<std::int64_t>(field(3));
    const auto mtime = numberOf<std::int64_t>(field(4));
    const auto mode = numberOf<std::uint32_t>(field(5), 8);
    auto trashDir = unescapeField(field(7));
    auto trashName = unescapeField(field(8));
    const auto srcRoot = rootOf(field(9));
    const auto dstRoot = rootOf(field(10));
    // The source is required, while the destination and the trash fields may be empty.
    if (!kind || !src || !dst || !size || !mtime || !mode || (field(6) != "0" && field(6) != "1") ||
        !trashDir || !trashName || src->empty() || !srcRoot || !dstRoot)
        return {};
    JournalRecord record;
    record.kind = *kind;
    record.src = std::move(*src);
    record.dst = std::move(*dst);
    record.size = *size;
    record.mtimeNs = *mtime;
    record.mode = *mode;
    record.replaced = field(6) == "1";
    record.trashed.dir = std::move(*trashDir);
    record.trashed.name = std::move(*trashName);
    record.srcRoot = *srcRoot;
    record.dstRoot = *dstRoot;
    if (identities && !readIdentities(fields, first, record)) return {};
    return record;
}

// A file's state in one field: "-" nothing there, "?" not looked at, else
// "KIND,DEVICE,INODE,SIZE,MTIME,MODE,CTIME,OWNER,GROUP" with KIND f (regular file), d (directory) or o
// (anything else); the last three from the third format on.
std::string seenText(const SeenFile& seen) {
    // This must be asked before the state: a file that was not looked at has no state either, and
    // "-" would claim that nothing was there.
    if (!seen.known) return "?";
    if (!seen.state) return "-";
    const platform::FileState& state = *seen.state;
    const char kind = state.isRegular ? 'f' : state.isDirectory ? 'd' : 'o';
    return std::string(1, kind) + "," + std::to_string(state.id.device) + "," +
           std::to_string(state.id.inode) + "," + std::to_string(state.size) + "," +
           std::to_string(state.mtimeNs) + "," + octal(state.mode) + "," + std::to_string(state.ctimeNs) +
           "," + std::to_string(state.owner) + "," + std::to_string(state.group);
}

// Gives one part more than there are separators, so empty parts are kept: "a,,b" yields three and
// an empty text yields one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::optional<SeenFile> seenOf(const std::string& text) {
    if (text == "?") return SeenFile{false, {}};
    if (text == "-") return SeenFile{};
    const std::vector<std::string> parts = split(text, ',');
    // Nine parts are the present form, six the one before change time, owner and group were added.
    // "f,1,2,10,99,644" is a regular file on device 1, inode 2, of 10 bytes, with mode 0644.
    if ((parts.size() != 6 && parts.size() != 9) || (parts[0] != "f" && parts[0] != "d" && parts[0] != "o"))
        return {};
    const auto device = numberOf<std::uint64_t>(parts[1]);
    const auto inode = numberOf<std::uint64_t>(parts[2]);
    const auto size = numberOf<std::int64_t>(parts[3]);
    const auto mtime = numberOf<std::int64_t>(parts[4]);
    const auto mode = numberOf<std::uint32_t>(parts[5], 8);
    if (!device || !inode || !size || !mtime || !mode) return {};
    platform::FileState state;
    state.isRegular = parts[0] == "f";
    state.isDirectory = parts[0] == "d";
    state.size = *size;
    state.mtimeNs = *mtime;
    state.mode = *mode;
    state.id = {*device, *inode};
    // With six parts these three members keep the defaults of a fresh FileState.
    if (parts.size() == 9) {
        const auto ctime = numberOf<std::int64_t>(parts[6]);
        const auto owner = numberOf<std::uint32_t>(parts[7]);
        const auto group = numberOf<std::uint32_t>(parts[8]);
        if (!ctime || !owner || !group) return {};
        state.ctimeNs = *ctime;
        state.owner = *owner;
        state.group = *group;
    }
    return SeenFile{true, state};
}

// "I NUMBER KIND SRC DST SRCROOT DSTROOT TRASH SEEN-SRC SEEN-DST"
std::string intentLine(std::size_t number, const JournalRecord& planned, const JournalIntent& intent) {
    // The number is the position the reader's list will give this action, and apply checks that
    // the two agree.
    return line({"I", std::to_string(number), std::string(nameOf(planned.kind)), escapeField(planned.src),
                 escapeField(planned.dst), rootText(planned.srcRoot), rootText(planned.dstRoot),
                 intent.trash ? "1" : "0", seenText(intent.src), seenText(intent.dst)});
}

// Does not look at the number in fields[1]; apply compares it, as it knows how many actions came
// before.
std::optional<JournalAction> intentOf(const std::vector<std::string>& fields) {
    if (fields.size() != 10) return {};
    const auto kind = kindNamed(fields[2]);
    auto src = unescapeField(fields[3]);
    auto dst = unescapeField(fields[4]);
    const auto srcRoot = rootOf(fields[5]);
    const auto dstRoot = rootOf(fields[6]);
    const auto seenSrc = seenOf(fields[8]);
    const auto seenDst = seenOf(fields[9]);
    if (!kind || !src || !dst || src->empty() || !srcRoot || !dstRoot ||
        (fields[7] != "0" && fields[7] != "1") || !seenSrc || !seenDst)
        return {};
    JournalAction action;
    action.record.kind = *kind;
    action.record.src = std::move(*src);
    action.record.dst = std::move(*dst);
    action.record.srcRoot = *srcRoot;
    action.record.dstRoot = *dstRoot;
    action.intent = JournalIntent{fields[7] == "1", *seenSrc, *seenDst};
    // Stays so until a "D" or "F" line names this action. If the process dies in between, the
    // reader can tell that the action may or may not have happened.
    action.ending = JournalAction::Ending::Unconfirmed;
    return action;
}

// "T PATH ROOT DEVICE INODE MTIME"
std::string directoryLine(const DirectoryTime& directory) {
    return line({"T", escapeField(directory.path), rootText(directory.root),
                 std::to_string(directory.id.device), std::to_string(directory.id.inode),
                 std::to_string(directory.mtimeNs)});
}

// The tag counts as a field, hence six for a path, a root, two numbers of identity and a time.
std::optional<DirectoryTime> directoryOf(const std::vector<std::string>& fields) {
    if (fields.size() != 6) return {};
    auto path = unescapeField(fields[1]);
    const auto root = rootOf(fields[2]);
    const auto device = numberOf<std::uint64_t>(fields[3]);
    const auto inode = numberOf<std::uint64_t>(fields[4]);
    const auto mtime = numberOf<std::int64_t>(fields[5]);
    if (!path || path->empty() || !root || !device || !inode || !mtime) return {};
    return DirectoryTime{std::move(*path), *root, {*device, *inode}, *mtime};
}

// "R TEXT DEVICE INODE WHERE"
std::string rootLine(const RecordedRoot& root) {
    return line({"R", escapeField(root.text), std::to_string(root.id.device), std::to_string(root.id.inode),
                 escapeField(root.where)});
}

// The text cannot be empty in a sound line, because rootTextOf writes "." for a root of length
// zero; `where` may be empty.
std::optional<RecordedRoot> recordedRootOf(const std::vector<std::string>& fields) {
    if (fields.size() != 5) return {};
    auto text = unescapeField(fields[1]);
    const auto device = numberOf<std::uint64_t>(fields[2]);
    const auto inode = numberOf<std::uint64_t>(fields[3]);
    auto where = unescapeField(fields[4]);
    if (!text || text->empty() || !device || !inode || !where) return {};
    return RecordedRoot{std::move(*text), {*device, *inode}, std::move(*where)};
}

// "U NUMBER [DEVICE INODE CTIME CTIME-BEFORE]...": the files the reversal put back follow its number; marks
// written before there were any hold the number alone.
constexpr std::size_t kRestoredFields = 4;

// The four values of each file go out in the order restoredOf reads them, with no count in front:
// the reader derives it from the length of the line.
std::vector<std::string> restoredFields(const std::vector<RestoredFile>& restored) {
    std::vector<std::string> fields;
    for (const RestoredFile& file : restored) {
        fields.push_back(std::to_string(file.id.device));
        fields.push_back(std::to_string(file.id.inode));
        fields.push_back(std::to_string(file.ctimeNs));
        fields.push_back(std::to_string(file.ctimeBeforeNs));
    }
    return fields;
}

// Appends the files of a mark to `restored`; false, and nothing appended, for a damaged mark.
bool restoredOf(const std::vector<std::string>& fields, std::vector<RestoredFile>& restored) {
    // The caller must have checked that there are at least two fields, or the unsigned subtraction
    // would wrap. Two fields mean no files, ten mean two files, and seven leave a remainder of 1
    // and are refused.
    if ((fields.size() - 2) % kRestoredFields != 0) return false;
    // Collected apart from `restored`, so that a bad number in the second file does not leave the
    // first one behind.
    std::vector<RestoredFile> files;
    for (std::size_t i = 2; i < fields.size(); i += kRestoredFields) {
        const auto device = numberOf<std::uint64_t>(fields[i]);
        const auto inode = numberOf<std::uint64_t>(fields[i + 1]);
        const auto ctime = numberOf<std::int64_t>(fields[i + 2]);
        const auto before = numberOf<std::int64_t>(fields[i + 3]);
        if (!device || !inode || !ctime || !before) return false;
        files.push_back({{*device, *inode}, *ctime, *before});
    }
    restored.insert(restored.end(), files.begin(), files.end());
    return true;
}

// The action an ending line names: one begun by an intent and not yet ended.
JournalAction* unendedAction(const std::string& number, JournalRun& run) {
    // The pointer leads into run.actions and holds until the next action is added. Actions from
    // "A" lines carry no intent and so cannot be ended, and a second ending for the same action is
    // refused.
    const auto index = numberOf<std::size_t>(number);
    if (!index || *index >= run.actions.size()) return nullptr;
    JournalAction& action = run.actions[*index];
    if (!action.intent || action.ending != JournalAction::Ending::Unconfirmed) return nullptr;
    return &action;
}

// Applies one line to the run; false when it means nothing in a journal of this version.
bool apply(const std::vector<std::string>& fields, int version, JournalRun& run) {
    // "A", "U" and "X" are understood in every version, "I", "D", "F" and "T" from 2 on, "R" and
    // "u" from 3 on.
    const bool withIntents = version >= 2;
    const std::string& tag = fields[0];
    if (tag == "A") {
        auto record = recordAt(fields, 1);
        if (!record) return false;
        // A record written after the fact: it is done at once and has no intent, but it takes a
        // place in the list and thereby a number like the others.
        run.actions.push_back(
            JournalAction{std::move(*record), std::nullopt, JournalAction::Ending::Done, false});
        return true;
    }
    if (tag == "U" && fields.size() >= 2) {
        const auto index = numberOf<std::size_t>(fields[1]);
        if (!index || *index >= run.actions.size()) return false;
        // Has to come before the action is changed: a mark with damaged files counts as unreadable
        // as a whole and must not leave the action half marked.
        if (!restoredOf(fields, run.restored)) return false;
        run.actions[*index].undone = true;
        run.actions[*index].undoBegun = false;
        return true;
    }
    if (tag == "u" && fields.size() == 2 && version >= 3) {
        const auto index = numberOf<std::size_t>(fields[1]);
        if (!index || *index >= run.actions.size()) return false;
        // A "u" that comes after the action's "U" does not reopen it.
        run.actions[*index].undoBegun = !run.actions[*index].undone;
        return true;
    }
    if (tag == "R" && version >= 3) {
        auto root = recordedRootOf(fields);
        if (!root) return false;
        run.roots.push_back(std::move(*root));
        return true;
    }
    if (tag == "X" && fields.size() == 1) {
        run.undone = true;
        return true;
    }
    if (!withIntents) return false;
    if (tag == "I" && fields.size() > 1) {
        auto action = intentOf(fields);
        // The number guards against lost lines. If the line of intent 4 is damaged, intent 5 meets
        // a list of 4 actions and is refused, as are the intents after it, instead of sliding into
        // places where endings and marks would hit the wrong action. A number that cannot be read
        // compares unequal too.
        if (!action || numberOf<std::size_t>(fields[1]) != run.actions.size()) return false;
        run.actions.push_back(std::move(*action));
        return true;
    }
    if (tag == "D" && fields.size() > 1) {
        JournalAction* action = unendedAction(fields[1], run);
        auto record = recordAt(fields, 2);
        if (!action || !record) return false;
        // The planned record gives way to the one measured after the action; the intent, with what
        // stood there before, is kept beside it.
        action->record = std::move(*record);
        action->ending = JournalAction::Ending::Done;
        return true;
    }
    if (tag == "F" && fields.size() == 2) {
        JournalAction* action = unendedAction(fields[1], run);
        if (!action) return false;
        // The record stays the planned one, since a failed action writes no other.
        action->ending = JournalAction::Ending::Failed;
        return true;
    }
    if (tag == "T") {
        auto directory = directoryOf(fields);
        if (!directory) return false;
        run.directoryTimes.push_back(std::move(*directory));
        return true;
    }
    return false;
}

// "run-000000000042.journal": runs are numbered in sequence, one more than the highest number in the
// directory, which only the run holding the directory's lock writes to. Earlier versions named journals by
// the time of day ("run-20260101-101010-123456789-4242.journal"): those sort among themselves by name and
// before every numbered one.
constexpr std::size_t kSequenceDigits = 12;

std::string journalName(std::uint64_t sequence) {
    std::string digits = std::to_string(sequence);
    if (digits.size() < kSequenceDigits) digits.insert(0, kSequenceDigits - digits.size(), '0');
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

// The size must exceed both parts together, so that at least one character lies between them and
// prefix and suffix cannot overlap. Other files in the directory, such as "lock", do not pass.
bool isJournalName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
           name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// The number of a numbered journal, nothing for a name of the earlier form.
std::optional<std::uint64_t> sequenceOf(std::string_view name) {
    // The name must already have passed isJournalName, or the subtraction could wrap.
    const std::string_view middle =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // The earlier form has a longer middle, "20260101-101010-123456789-4242" being 30 characters,
    // so the length alone sets it apart.
    if (middle.size() != kSequenceDigits) return {};
    return numberOf<std::uint64_t>(std::string(middle));
}

// Newer first: numbered journals by number, then the earlier form by name.
bool newerThan(const std::string& a, const std::string& b) {
    const auto sa = sequenceOf(a);
    const auto sb = sequenceOf(b);
    // When just one of the two has a number, that one is the newer, whatever the other's text
    // says.
    if (sa.has_value() != sb.has_value()) return sa.has_value();
    return sa ? *sa > *sb : a > b;
}

std::vector<std::string> journalsNewestFirst(const std::string& directory) {
    std::vector<std::string> names;
    platform::Directory dir = platform::Directory::open(directory);
    // A directory that cannot be opened looks the same as one without journals.
    if (!dir.isOpen()) return names;
    for (const platform::DirEntry& entry : dir.read().entries)
        if (!(entry.attr & platform::kAttrDirectory) && isJournalName(entry.name))
            names.push_back(entry.name);
    std::sort(names.begin(), names.end(), newerThan);
    return names;
}

// Needs the order of journalsNewestFirst: numbered names stand in front, so the first number met
// is the highest. With 44 and 43 in the list the answer is 45; with names of the earlier form
// alone it is 1.
std::uint64_t nextSequence(const std::vector<std::string>& newestFirst) {
    for (const std::string& name : newestFirst)
        if (const auto sequence = sequenceOf(name)) return *sequence + 1;
    return 1;
}

}  // namespace

// The format rests on the result holding neither a tab nor a line end, as line and readJournal
// split the text at those.
std::string escapeField(const std::string& text) {
    return escapedLine(text);
}

std::optional<std::string> unescapeField(const std::string& text) {
    return unescapedLine(text);
}

std::string journalDirectory() {
    return platform::stateDirectory();
}

// The directory must exist before the lock file can be made in it. The lock belongs to the
// caller's object, which has to live as long as the journals are being worked on.
OsError holdJournals(const std::string& directory, platform::FileLock& lock) {
    if (const OsError error = platform::ensurePrivateDirectory(directory); error != kOk) return error;
    return lock.tryAcquire(directory + platform::kSep + "lock");
}

// Hands the journal to the disk every little while, off the run's path: one flush per line would cost the
// run more than its work (a few milliseconds each), and a process that dies loses nothing it wrote anyway.
// What a power cut can take is the last interval's lines.
class JournalWriter::Flusher {
public:
    explicit Flusher(platform::AppendFile& file)
        : file_(file), thread_([this](const std::stop_token& stop) { run(stop); }) {}
    Flusher(const Flusher&) = delete;
    Flusher& operator=(const Flusher&) = delete;
    ~Flusher() {
        // The stop also ends a wait in progress. The thread is joined before the last sync, so
        // nothing else uses the file by then, and lines written since the last round still reach
        // the disk.
        thread_.request_stop();
        thread_.join();
        if (dirty_.exchange(false)) file_.sync();
    }
    void written() { dirty_.store(true, std::memory_order_relaxed); }

private:
    static constexpr auto kInterval = std::chrono::milliseconds(100);

    void run(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            // The predicate is constantly false, so a stray wake-up does not end the wait: either
            // the interval runs out or a stop is asked for.
            wake_.wait_for(lock, stop, kInterval, [] { return false; });
            // The flag is cleared before the sync. A line that arrives while the sync runs sets it
            // again and is handled in the next round; clearing it afterwards could forget that
            // line.
            if (dirty_.exchange(false)) file_.sync();
        }
    }

    // Not owned: the file has to stay open until the flusher is gone.
    platform::AppendFile& file_;
    std::atomic<bool> dirty_{false};
    // Serves the wait alone; what the threads share is the atomic flag.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: it starts once the rest is ready
};

JournalWriter::JournalWriter(std::string directory) : directory_(std::move(directory)) {}

JournalWriter::~JournalWriter() {
    // A journal in which no action was written holds nothing to undo and is removed, even if roots
    // or directory times were noted. The flusher has to end first, since its thread uses the file
    // that is closed next.
    if (path_.empty() || actions_ > 0) return;
    flusher_.reset();
    file_.close();
    platform::removeRegularFile(path_);
}

// Creates the journal ahead of the first line, so that a failure to do so shows before any action.
// Once a journal is open, further calls do nothing.
OsError JournalWriter::prepare() {
    return path_.empty() ? open() : kOk;
}

// The oldest journals go once a new one starts: undo reaches this many runs back, and no further.
constexpr std::size_t kJournalsKept = 50;

// A path_ that is not empty is the sign that the journal is open: write, prepare and the
// destructor go by it.
OsError JournalWriter::open() {
    // A directory someone else could write to could hold a journal made to be undone: never written in.
    if (const OsError error = platform::ensurePrivateDirectory(directory_); error != kOk) return error;
    // Listed before the new file is made, as both its number and the clearing out depend on the
    // older ones. With 60 found, places 49 to 59 are removed; the 49 left and the new one make 50.
    std::vector<std::string> names = journalsNewestFirst(directory_);
    // Taken meanwhile only by a program that does not hold the lock (an earlier version): the next number.
    OsError error = EEXIST;
    // Only a name already taken leads to another try; any other error ends the loop. If 41 is the
    // highest number, 42 is tried first, then 43, up to 100 names.
    for (std::uint64_t sequence = nextSequence(names), attempt = 0; attempt < 100 && error == EEXIST;
         ++sequence, ++attempt) {
        path_ = directory_ + platform::kSep + journalName(sequence);
        error = platform::AppendFile::createNew(path_, file_);
        if (error == kOk) error = file_.append(headerLine());
    }
    if (error != kOk) {
        // Lets the next write try to open again, and keeps the destructor from removing a file
        // this writer did not finish opening.
        path_.clear();
        return error;
    }
    flusher_ = std::make_unique<Flusher>(file_);
    // The new one is not in the list: the newest kJournalsKept - 1 of the others stay.
    for (std::size_t i = kJournalsKept - 1; i < names.size(); ++i)
        platform::removeRegularFile(directory_ + platform::kSep + names[i]);
    return kOk;
}

OsError JournalWriter::write(const std::string& text) {
    if (path_.empty())
        if (const OsError error = open(); error != kOk) return error;
    const OsError error = file_.append(text);
    // Marked after the append: were it marked before, the flusher could clear the flag and sync
    // while the line is not yet there.
    if (error == kOk) flusher_->written();
    return error;
}

// For an action without an intent. It is counted like one with an intent, because it takes a place
// in the reader's list as well.
OsError JournalWriter::append(const JournalRecord& record) {
    const OsError error = write(line(tagged({"A"}, recordFields(record))));
    if (error == kOk) ++actions_;
    return error;
}

// The number is handed out only once the line is written. After a failure `number` is untouched
// and the count stands still, so the writer's numbers keep to the reader's positions.
OsError JournalWriter::begin(const JournalRecord& planned, const JournalIntent& intent, std::size_t& number) {
    const OsError error = write(intentLine(actions_, planned, intent));
    if (error == kOk) number = actions_++;
    return error;
}

// Neither this nor failed moves the count: an ending belongs to an action that begin has numbered.
OsError JournalWriter::done(std::size_t number, const JournalRecord& record) {
    return write(line(tagged({"D", std::to_string(number)}, recordFields(record))));
}

OsError JournalWriter::failed(std::size_t number) {
    return write(line({"F", std::to_string(number)}));
}

OsError JournalWriter::directoryTime(const DirectoryTime& directory) {
    return write(directoryLine(directory));
}

OsError JournalWriter::root(const RecordedRoot& root) {
    return write(rootLine(root));
}

// A root is the length of the path's leading part: 8 in "/data/in/a.txt" gives "/data/in". Zero is
// a relative path under the current directory. Callers sort out kNoRoot beforehand.
std::string rootTextOf(const std::string& path, std::uint32_t root) {
    return root == 0 ? "." : path.substr(0, root);
}

platform::Place placeOf(const std::string& path, std::uint32_t root) {
    return root == kNoRoot ? platform::Place(path) : platform::Place(path, root);
}

SeenFile seenAt(const platform::Place& place) {
    OsError why = kOk;
    SeenFile seen;
    seen.state = platform::fileState(place, &why);
    // Nothing there is a finding only when the system says ENOENT. With another error, such as a
    // refused permission, the file counts as not looked at and is written as "?".
    seen.known = seen.state || why == ENOENT;
    return seen;
}

JournalRecord plannedRecordOf(const act& entry) {
    static constexpr Kind kKinds[] = {Kind::MakeDir, Kind::RemoveDir, Kind::Copy,
                                      Kind::Delete,  Kind::Move,      Kind::MoveByCopy};
    JournalRecord record;
    // The numbers of act's kinds are places in the table above, so its order has to follow them; a
    // number outside 0 to 5 is taken as Copy.
    record.kind = entry.kind >= 0 && entry.kind < 6 ? kKinds[entry.kind] : Kind::Copy;
    record.src = entry.src;
    record.dst = entry.dst;
    record.srcRoot = entry.srcRoot;
    record.dstRoot = entry.dstRoot;
    return record;
}

JournalRecord recordOf(const act& entry, const platform::ActionEffects& effects) {
    JournalRecord record = plannedRecordOf(entry);
    record.trashed = effects.trashed;
    record.replaced = effects.replaced;
    // Where the state comes from depends on the kind: copies and moves are looked up at their
    // destination as it stands now, a deletion into the trash at the file in the trash, and the
    // rest use what the action itself handed over in `effects.removed`. Hence this must run after
    // the action.
    std::optional<platform::FileState> state;
    if (record.kind == Kind::Copy || record.kind == Kind::Move || record.kind == Kind::MoveByCopy)
        state = platform::fileState(placeOf(record.dst, record.dstRoot));
    else if (record.kind == Kind::Delete && !effects.trashed.empty())
        state = platform::fileState(effects.trashed.filePath());
    else
        state = effects.removed;
    // Without a state the record keeps its defaults and is not marked as identified.
    if (state) {
        record.size = state->size;
        record.mtimeNs = state->mtimeNs;
        // Mode, owner and group are kept for removed directories alone; for the other kinds the
        // mode is written as 0.
        record.mode = record.kind == Kind::RemoveDir ? state->mode : 0;
        record.identified = true;
        record.id = state->id;
        record.ctimeNs = state->ctimeNs;
        if (record.kind == Kind::RemoveDir) {
            record.owner = state->owner;
            record.group = state->group;
        }
    }
    // Here the trash holds a file that was in the way, so it gets fields of its own. For a
    // deletion the trashed file is the subject of the record, and its state is already in the main
    // fields.
    if (record.kind != Kind::Delete && !effects.trashed.empty())
        if (const auto kept = platform::fileState(effects.trashed.filePath())) {
            record.trashedSize = kept->size;
            record.trashedMtimeNs = kept->mtimeNs;
            record.trashedCtimeNs = kept->ctimeNs;
        }
    return record;
}

// Told once: no entry starts after it, since an undo would not know of it.
bool JournalingReport::told(OsError error) {
    // Returns true only when there was no error. A second failure still returns false, but without
    // another message.
    if (error == kOk) return true;
    if (failureTold_) return false;
    failureTold_ = true;
    std::string where;
    {
        const std::lock_guard lock(mutex_);  // a running entry may be opening the journal
        broken_ = true;
        where = journal_.path().empty() ? journal_.directory() : journal_.path();
    }
    // Called after the lock is released, so the inner report does not run while entries wait for
    // the mutex.
    inner_.addRunFailure(platform::errorText(error) + " -> Journal \"" + where + "\"");
    return false;
}

// starting leaves its error in pending_ instead of reporting it; completed and finish fetch it
// here. The exchange takes it out, so it is handed on once.
bool JournalingReport::toldPending() {
    OsError error = kOk;
    {
        const std::lock_guard lock(mutex_);
        error = std::exchange(pending_, kOk);
    }
    return told(error);
}

// The directory that holds `path`, the first time an entry is about to change it. Under the lock, so that
// no other entry changes the directory before its time is read.
OsError JournalingReport::noteDirectoryOf(const std::string& path, std::uint32_t root) {
    const std::size_t slash = path.rfind(platform::kSep);
    // A bare name or an entry directly under "/" has no parent recorded.
    if (slash == std::string::npos || slash == 0) return kOk;
    std::string directory = path.substr(0, slash);
    // Entered before the look-up, so each directory is tried once, whether or not anything is
    // found.
    if (!directories_.insert(directory).second) return kOk;
    // The root may be longer than the parent: for "/data/in" with root 8 the directory is "/data",
    // so the root is cut to 5.
    const std::uint32_t directoryRoot =
        root == kNoRoot ? kNoRoot : static_cast<std::uint32_t>(std::min<std::size_t>(root, directory.size()));
    const auto state = platform::fileState(placeOf(directory, directoryRoot));
    if (!state || !state->isDirectory) return kOk;  // the entry will fail: nothing there changes
    return journal_.directoryTime({std::move(directory), directoryRoot, state->id, state->mtimeNs});
}

// The root an entry works under, before its first action: the directory the run opened under that text.
// Under the lock, as the directories' times.
OsError JournalingReport::noteRootOf(const std::string& path, std::uint32_t root) {
    if (root == kNoRoot || root > path.size()) return kOk;
    std::string text = rootTextOf(path, root);
    if (roots_.contains(text)) return kOk;
    std::string where;
    const auto id = platform::runRootIdentity(text, nullptr, &where);
    if (!id) return kOk;  // the entry will fail: nothing under it changes
    // Entered once the identity is known, unlike the directories: a root that was not found is
    // asked for again by the next entry.
    roots_.insert(text);
    return journal_.root({std::move(text), *id, std::move(where)});
}

bool JournalingReport::starting(const act& entry) {
    {
        const std::lock_guard lock(mutex_);
        if (broken_) return false;
    }
    // The entry's address is the key here, in started_ and in takeEffects, so the act must stay in
    // place until completed has run.
    ops_.beginAction(&entry);
    // What stands at the entry's own paths: no other entry running beside it touches them.
    JournalIntent intent;
    intent.trash = trash_;
    intent.src = seenAt(placeOf(entry.src, entry.srcRoot));
    if (!entry.dst.empty()) intent.dst = seenAt(placeOf(entry.dst, entry.dstRoot));
    const JournalRecord planned = plannedRecordOf(entry);
    const std::lock_guard lock(mutex_);
    // These lines must precede the action, since creating or removing a file changes the
    // directory's time. The first error skips the rest, and without a written intent the entry
    // does not start.
    OsError error = noteRootOf(entry.src, entry.srcRoot);
    if (error == kOk && !entry.dst.empty()) error = noteRootOf(entry.dst, entry.dstRoot);
    if (error == kOk) error = noteDirectoryOf(entry.src, entry.srcRoot);
    if (error == kOk && !entry.dst.empty()) error = noteDirectoryOf(entry.dst, entry.dstRoot);
    std::size_t number = 0;
    if (error == kOk) error = journal_.begin(planned, intent, number);
    if (error == kOk) {
        started_[&entry] = number;
        return true;
    }
    // Keeps the first error when several entries fail to start together; broken_ stops those that
    // come later.
    if (pending_ == kOk) pending_ = error;
    broken_ = true;
    return false;
}

bool JournalingReport::addFailure(const std::string& line) {
    const bool goOn = inner_.addFailure(line);
    if (!goOn) {
        const std::lock_guard lock(mutex_);
        // Entries already running may still complete after this answer; completed uses the flag to
        // list them.
        answeredNo_ = true;
    }
    return goOn;
}

std::vector<std::size_t> JournalingReport::ranAhead() const {
    const std::lock_guard lock(mutex_);
    return ranAhead_;
}

// Writes the record even when the journal has been declared broken, because the action has taken
// place by now. The state is read before taking the lock, so other entries do not wait for it.
bool JournalingReport::completed(const act& entry) {
    const bool goOn = inner_.completed(entry);
    const JournalRecord record = recordOf(entry, ops_.takeEffects(&entry));
    OsError error = kOk;
    {
        const std::lock_guard lock(mutex_);
        const auto it = started_.find(&entry);
        if (it == started_.end()) {
            // No number is known for this entry, so the whole record goes in as one line.
            error = journal_.append(record);
        } else {
            error = journal_.done(it->second, record);
            // Listed only when the ending was written, so the numbers name actions a reader will
            // find as done.
            if (answeredNo_ && error == kOk) ranAhead_.push_back(it->second);
            // What remains in started_ is taken for failed by finish.
            started_.erase(it);
        }
    }
    // Evaluated on its own line, since inside the condition below it could be skipped. The older
    // error from starting is thereby told before the one from this record.
    const bool toldBefore = toldPending();
    return told(error) && toldBefore && goOn;
}

// Must come after the last completed: entries still in started_ are written as failed here.
void JournalingReport::finish() {
    // In the order they started, as a reader would expect; the failures were told by their own lines.
    std::vector<std::size_t> numbers;
    OsError error = kOk;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [entry, number] : started_)
            numbers.push_back(number);
        started_.clear();
        // The map is keyed by entry, not by number, so its order is not that of the starts.
        std::sort(numbers.begin(), numbers.end());
        for (const std::size_t number : numbers)
            if ((error = journal_.failed(number)) != kOk) break;
    }
    if (toldPending()) told(error);
}

// There are three outcomes: a run; nothing with an error in `why`; and nothing with kOk for an
// empty file, which latestRunNotUndone passes over.
std::optional<JournalRun> readJournal(const std::string& path, OsError* why) {
    std::string bytes;
    if (const OsError error = platform::readPrivateFile(path, bytes); error != kOk) {
        if (why) *why = error;
        return {};
    }
    if (why) *why = kOk;
    if (bytes.empty()) return {};
    // Anything else that does not begin as a journal does is not one: damaged, or never ours.
    const auto notAJournal = [why]() -> std::optional<JournalRun> {
        if (why) *why = kErrNotAJournal;
        return {};
    };
    JournalRun run;
    run.path = path;
    int version = 0;
    std::size_t start = 0;
    int number = 0;
    int lastUnreadable = 0;
    // A last piece without its line end is a line the run did not finish writing: left out.
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        ++number;
        const auto fields = fieldsOf(std::string_view(bytes).substr(start, end - start));
        if (number == 1) {
            if (!fields || fields->size() != 2 || (*fields)[0] != kHeader) return notAJournal();
            const std::string& named = (*fields)[1];
            // A version that is not known refuses the whole file, since its lines could mean
            // something else.
            version = named == kVersion ? 3 : named == kSecondVersion ? 2 : named == kFirstVersion ? 1 : 0;
            if (version == 0) return notAJournal();
            continue;
        }
        if (!fields || !apply(*fields, version, run)) {
            // A bad line is held back until another complete line follows. With 5 and 9 bad out of
            // 9 lines, 5 is reported when 6 is read, while 9 stays in lastUnreadable and is
            // dropped. Two bad lines in a row are both reported once a third line follows.
            if (lastUnreadable) run.unreadableLines.push_back(lastUnreadable);
            lastUnreadable = number;
            continue;
        }
        if (lastUnreadable) run.unreadableLines.push_back(lastUnreadable);
        lastUnreadable = 0;
    }
    // Bytes without a single line end do not even hold a whole header.
    if (number == 0) return notAJournal();
    // A damaged last line is the same accident as a cut one; damage further up is reported.
    return run;
}

// Goes from the newest journal back and returns the first that has actions and is not undone. An
// unreadable one ends the search, because an older run must not be undone while it is unknown what
// the newer one did. `refused` and `why` are set in that case alone.
std::optional<JournalRun> latestRunNotUndone(const std::string& directory, std::string* refused, OsError* why,
                                             std::vector<RestoredFile>* restoredSince) {
    for (const std::string& name : journalsNewestFirst(directory)) {
        const std::string path = directory + platform::kSep + name;
        OsError error = kOk;
        auto run = readJournal(path, &error);
        // Gone meanwhile (the oldest, removed by a run starting), or empty: no run to undo there.
        if (!run && error != kOk && error != ENOENT) {
            if (refused) *refused = path;
            if (why) *why = error;
            return {};
        }
        if (run && !run->undone && !run->actions.empty()) return run;
        // Runs passed over are newer than the one returned, so these are files put back since
        // then. The returned run's own restored files stay in the run.
        if (run && restoredSince)
            restoredSince->insert(restoredSince->end(), run->restored.begin(), run->restored.end());
    }
    return {};
}

// Opens the journal for this one mark; for a series of marks a single UndoMarks keeps the file
// open.
OsError markRecordUndone(const std::string& path, std::size_t index) {
    return UndoMarks(path).recordUndone(index);
}

OsError markRunUndone(const std::string& path) {
    return UndoMarks(path).runUndone();
}

// To be written before the reversal starts: if the process dies before recordUndone, the reader
// finds undoBegun set and undone not.
OsError UndoMarks::reversalBegun(std::size_t index) {
    return append(line({"u", std::to_string(index)}));
}

// The index is the action's place in JournalRun::actions. Number and files share one line, so a
// reader takes both or neither.
OsError UndoMarks::recordUndone(std::size_t index, const std::vector<RestoredFile>& restored) {
    return append(line(tagged({"U", std::to_string(index)}, restoredFields(restored))));
}

OsError UndoMarks::runUndone() {
    return append(line({"X"}));
}

// Opened with the first mark; a journal that could not be opened is tried again with the next.
OsError UndoMarks::append(const std::string& text) {
    // Covers the opening as well as the append, so two threads with their first marks do not both
    // open the file.
    const std::lock_guard lock(mutex_);
    if (!file_.isOpen())
        if (const OsError error = platform::AppendFile::openExisting(path_, file_); error != kOk)
            return error;
    return file_.append(text);
}

}  // namespace fopa
