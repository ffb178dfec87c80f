/*
 * Keeps an append-only text log of the actions a run completed, so that the run can be reversed
 * later. The reporting wrapper turns each completed action into a record and hands it to the
 * writer, which creates the log on the first record. Reading goes the other way: a line is checked
 * against its checksum, split, unescaped and applied to a run in file order. Undo progress is
 * appended to the same log as further lines, so a run's state is whatever replaying its lines
 * gives. Writer and reader must therefore agree on field order, escapes and tags.
 */
#include "pages/Journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>

#include "platform/AppendFile.h"
#include "platform/FileSystem.h"

namespace fopa {

namespace {

using platform::kOk;
using platform::OsError;
using Kind = JournalRecord::Kind;

constexpr std::string_view kHeader = "folderpact-journal";
// Compared as exact text when a journal is read: a journal with any other version is refused
// whole.
constexpr std::string_view kVersion = "1";
// Prefix and suffix serve both to build a name and to recognise one, so changing either hides
// existing journals from undo and from the pruning of old ones.
constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";

// ---- Kinds ----

struct KindName {
    JournalRecord::Kind kind;
    std::string_view name;
};

// These names are written to disk. Renaming one makes the lines that carry it unreadable in
// journals already kept.
constexpr KindName kKindNames[] = {
    {JournalRecord::Kind::MakeDir, "MKDIR"}, {JournalRecord::Kind::RemoveDir, "RMDIR"},
    {JournalRecord::Kind::Copy, "COPY"},     {JournalRecord::Kind::Delete, "DEL"},
    {JournalRecord::Kind::Move, "MOVE"},     {JournalRecord::Kind::MoveByCopy, "MOVE2"},
};

std::string_view nameOf(JournalRecord::Kind kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind) return entry.name;
    // "?" is not in the table, so a line written with it is refused by kindNamed when read back.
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
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and change the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Fixed width, zeros included, because fieldsOf accepts a checksum of exactly eight characters:
// 255 gives "000000ff".
std::string hex8(std::uint32_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[i] = kHex[value & 15];
    return text;
}

// Free text must go through escapeField first, since a raw tab or line feed would split the line.
// The first field must not be empty, as the separator is added only once there is text; later
// fields may be, and leave two tabs side by side.
std::string line(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        if (!text.empty()) text += '\t';
        text += field;
    }
    // The checksum covers the fields and the tabs between them, but not the tab that precedes the
    // checksum itself.
    return text + '\t' + hex8(checksum(text)) + '\n';
}

// The fields of a line whose checksum holds; nullopt for a damaged line.
std::optional<std::vector<std::string>> fieldsOf(std::string_view text) {
    const std::size_t tab = text.rfind('\t');
    if (tab == std::string_view::npos || text.size() - tab - 1 != 8) return {};
    if (hex8(checksum(text.substr(0, tab))) != text.substr(tab + 1)) return {};
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\t', start);
        // `end` may be the tab before the checksum, or npos, hence the min. For "U", tab, "3",
        // tab, checksum, the checksum's tab is at 3: the first pass takes "U" up to 1, the second
        // takes "3" up to 3 and ends the loop. At least one field is always returned, which apply
        // relies on when it reads fields[0].
        fields.emplace_back(text.substr(start, std::min(end, tab) - start));
        if (end >= tab) break;
        start = end + 1;
    }
    return fields;
}

template <typename Number>
std::optional<Number> numberOf(const std::string& text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be the number: "12x", a leading space, an empty text or a value too
    // large for the type are all refused rather than cut short.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

std::string octal(std::uint32_t value) {
    // Sixteen characters are ample: a 32-bit value takes at most eleven octal digits.
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, 8);
    return std::string(text, result.ptr);
}

std::string headerLine() {
    return line({std::string(kHeader), std::string(kVersion)});
}

// The absence of a root is written as "-", so the number behind kNoRoot never reaches the file.
std::string rootText(std::uint32_t root) {
    return root == kNoRoot ? "-" : std::to_string(root);
}

std::optional<std::uint32_t> rootOf(const std::string& text) {
    if (text == "-") return kNoRoot;
    return numberOf<std::uint32_t>(text);
}

// The order here is the file format, and the reader below picks fields by position: tag, kind,
// source, destination, size, time, mode, replaced, trash directory, trash name, then the two
// roots.
std::string recordLine(const JournalRecord& record) {
    return line({"A", std::string(nameOf(record.kind)), escapeField(record.src), escapeField(record.dst),
                 std::to_string(record.size), std::to_string(record.mtimeNs), octal(record.mode),
                 record.replaced ? "1" : "0", escapeField(record.trashed.dir),
                 escapeField(record.trashed.name), rootText(record.srcRoot), rootText(record.dstRoot)});
}

std::optional<JournalRecord> recordOf(const std::vector<std::string>& fields) {
    if (fields.size() != 12 || fields[0] != "A") return {};
    const auto kind = kindNamed(fields[1]);
    auto src = unescapeField(fields[2]);
    auto dst = unescapeField(fields[3]);
    const auto size = numberOf<std::int64_t>(fields[4]);
    const auto mtime = numberOf<std::int64_t>(fields[5]);
    const auto mode = numberOf<std::uint32_t>(fields[6], 8);
    auto trashDir = unescapeField(fields[8]);
    auto trashName = unescapeField(fields[9]);
    const auto srcRoot = rootOf(fields[10]);
    const auto dstRoot = rootOf(fields[11]);
    // All or nothing: one bad field refuses the line, so no half-filled record reaches an undo. An
    // empty source is refused, while an empty destination or trash entry is accepted.
    if (!kind || !src || !dst || !size || !mtime || !mode || (fields[7] != "0" && fields[7] != "1") ||
        !trashDir || !trashName || src->empty() || !srcRoot || !dstRoot)
        return {};
    JournalRecord record;
    record.kind = *kind;
    record.src = std::move(*src);
    record.dst = std::move(*dst);
    record.size = *size;
    record.mtimeNs = *mtime;
    record.mode = *mode;
    record.replaced = fields[7] == "1";
    record.trashed = {std::move(*trashDir), std::move(*trashName)};
    record.srcRoot = *srcRoot;
    record.dstRoot = *dstRoot;
    return record;
}

// Applies one line to the run; false when it means nothing in a journal.
bool apply(const std::vector<std::string>& fields, JournalRun& run) {
    if (fields[0] == "A") {
        auto record = recordOf(fields);
        if (!record) return false;
        run.records.push_back(std::move(*record));
        // Kept in step with `records`, one flag per record at the same index.
        run.recordUndone.push_back(false);
        return true;
    }
    if (fields[0] == "U" && fields.size() == 2) {
        const auto index = numberOf<std::size_t>(fields[1]);
        // The index counts from zero over the records read so far, so a mark is accepted only
        // after the record it names.
        if (!index || *index >= run.records.size()) return false;
        run.recordUndone[*index] = true;
        return true;
    }
    if (fields[0] == "X" && fields.size() == 1) {
        run.undone = true;
        return true;
    }
    return false;
}

// "run-20260101-101010-123456789-4242.journal": UTC and nanoseconds, so that names sort as runs started
// whatever the clock changes of local time; a random tail keeps two programs apart.
std::string newJournalName() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string fraction = std::to_string(ns % 1000000000);
    // Padded to nine digits, 42 becoming "000000042"; without it, names from the same second would
    // not sort by time.
    fraction.insert(0, 9 - fraction.size(), '0');
    return std::string(kPrefix) + stamp + "-" + fraction + "-" +
           std::to_string(std::random_device{}() % 1000000) + std::string(kSuffix);
}

bool isJournalName(std::string_view name) {
    // Strictly longer, so something must stand between prefix and suffix: "run-.journal" is not a
    // journal.
    return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
           name.substr(name.size() - kSuffix.size()) == kSuffix;
}

std::vector<std::string> journalsNewestFirst(const std::string& directory) {
    std::vector<std::string> names;
    platform::Directory dir = platform::Directory::open(directory);
    if (!dir.isOpen()) return names;
    for (const platform::DirEntry& entry : dir.read().entries)
        if (!(entry.attr & platform::kAttrDirectory) && isJournalName(entry.name))
            names.push_back(entry.name);
    // Descending text order is newest first, because names begin with a fixed-width UTC time. A
    // directory that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

OsError appendTo(const std::string& path, const std::string& text) {
    platform::AppendFile file;
    if (const OsError error = platform::AppendFile::openExisting(path, file); error != kOk) return error;
    return file.append(text);
}

}  // namespace

// Makes any text fit in one field of one line: a path may legally hold tabs and line feeds. Bytes
// from 0x80 up pass unchanged, so UTF-8 names stay readable.
std::string escapeField(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Always two hex digits, as unescapeField expects: the escape character 27 becomes
            // \x1b.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Inverse of escapeField. An unknown escape, a lone backslash at the end or a short \x gives
// nullopt, which makes recordOf refuse the line.
std::optional<std::string> unescapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) return {};
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                // `i` is on the x, so both digits must exist at i + 1 and i + 2. For \x1b alone, i
                // is 1 and the size 4: 3 is still inside.
                if (i + 2 >= text.size()) return {};
                const auto value = numberOf<unsigned>(text.substr(i + 1, 2), 16);
                if (!value) return {};
                out += static_cast<char>(*value);
                i += 2;
                break;
            }
            default:
                return {};
        }
    }
    return out;
}

std::string journalDirectory() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG base directory specification asks; otherwise the
    // journals would depend on the current directory.
    if (stateHome && stateHome[0] == '/') return std::string(stateHome) + "/folderpact";
    return platform::homeDir() + "/.local/state/folderpact";
}

JournalWriter::JournalWriter(std::string directory) : directory_(std::move(directory)) {}

// The oldest journals go once a new one starts: undo reaches this many runs back, and no further.
constexpr std::size_t kJournalsKept = 50;

OsError JournalWriter::open() {
    // Starts as EEXIST only to enter the loop. A name already taken gets a fresh one, up to five
    // tries; any other error ends the loop at once.
    OsError error = EEXIST;
    for (int attempt = 0; attempt < 5 && error == EEXIST; ++attempt) {
        path_ = directory_ + platform::kSep + newJournalName();
        error = platform::AppendFile::createNew(path_, file_);
        if (error == kOk) error = file_.append(headerLine());
    }
    if (error != kOk) {
        // An empty path means "no journal open", so the next append starts over with a new one.
        path_.clear();
        return error;
    }
    const std::vector<std::string> names = journalsNewestFirst(directory_);
    // The new journal is already in the list and counts among those kept. A removal that fails is
    // ignored: it must not keep the run from being journaled.
    for (std::size_t i = kJournalsKept; i < names.size(); ++i)
        platform::removeRegularFile(directory_ + platform::kSep + names[i]);
    return kOk;
}

OsError JournalWriter::append(const JournalRecord& record) {
    // Opened on the first record, so a run that completes nothing leaves no file behind and prunes
    // no older journal.
    if (path_.empty())
        if (const OsError error = open(); error != kOk) return error;
    return file_.append(recordLine(record));
}

platform::Place placeOf(const std::string& path, std::uint32_t root) {
    return root == kNoRoot ? platform::Place(path) : platform::Place(path, root);
}

// Must be called right after the action: size and time are read from the disk now, and stand for
// what the run left.
JournalRecord recordOf(const act& entry, const platform::ActionEffects& effects) {
    static constexpr Kind kKinds[] = {Kind::MakeDir, Kind::RemoveDir, Kind::Copy,
                                      Kind::Delete,  Kind::Move,      Kind::MoveByCopy};
    JournalRecord record;
    record.kind = entry.kind >= 0 && entry.kind < 6 ? kKinds[entry.kind] : Kind::Copy;
    record.src = entry.src;
    record.dst = entry.dst;
    record.srcRoot = entry.srcRoot;
    record.dstRoot = entry.dstRoot;
    record.trashed = effects.trashed;
    record.replaced = effects.replaced;
    std::optional<platform::FileState> state;
    // The state is taken where the content now lies: the destination of a copy or move, the trash
    // file of a trashed deletion. Otherwise it comes from what the action noted in
    // `effects.removed`.
    if (record.kind == Kind::Copy || record.kind == Kind::Move || record.kind == Kind::MoveByCopy)
        state = platform::fileState(placeOf(record.dst, record.dstRoot));
    else if (record.kind == Kind::Delete && !effects.trashed.empty())
        state = platform::fileState(effects.trashed.filePath());
    else
        state = effects.removed;
    if (state) {
        record.size = state->size;
        record.mtimeNs = state->mtimeNs;
        // Only a removed directory keeps its mode; other kinds record 0.
        record.mode = record.kind == Kind::RemoveDir ? state->mode : 0;
    }
    return record;
}

bool JournalingReport::completed(const act& entry) {
    // The wrapped report hears of the action first, and its answer stands even when the journal
    // fails.
    const bool goOn = inner_.completed(entry);
    const OsError error =
        journal_.append(recordOf(entry, takeEffects_ ? takeEffects_(entry) : platform::ActionEffects{}));
    if (error == kOk || failureTold_) return goOn;
    // Told once: the actions go on being done, but an undo will not know of them.
    failureTold_ = true;
    const std::string where = journal_.path().empty() ? journal_.directory() : journal_.path();
    // addFailure comes first in the condition so that the line is written even when `goOn` is
    // already false.
    return inner_.addFailure(platform::errorText(error) + " -> Journal \"" + where + "\"") && goOn;
}

std::optional<JournalRun> readJournal(const std::string& path) {
    std::string bytes;
    const OsError error = platform::readWholeFile(path, [&](const unsigned char* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    if (error != kOk) return {};
    JournalRun run;
    run.path = path;
    std::size_t start = 0;
    int number = 0;
    int lastUnreadable = 0;
    // A last piece without its line end is a line the run did not finish writing: left out.
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        ++number;
        const auto fields = fieldsOf(std::string_view(bytes).substr(start, end - start));
        if (number == 1) {
            if (!fields || fields->size() != 2 || (*fields)[0] != kHeader || (*fields)[1] != kVersion)
                return {};
            continue;
        }
        if (!fields || !apply(*fields, run)) {
            if (lastUnreadable) run.unreadableLines.push_back(lastUnreadable);
            lastUnreadable = number;
            continue;
        }
        if (lastUnreadable) run.unreadableLines.push_back(lastUnreadable);
        lastUnreadable = 0;
    }
    // Not even a complete header line: this is no journal.
    if (number == 0) return {};
    // A damaged last line is the same accident as a cut one; damage further up is reported.
    return run;
}

std::optional<JournalRun> latestRunNotUndone(const std::string& directory) {
    for (const std::string& name : journalsNewestFirst(directory)) {
        auto run = readJournal(directory + platform::kSep + name);
        // Unreadable, fully undone and empty journals are passed over. A run with only some
        // records marked undone is still returned, so that an undo can resume it.
        if (run && !run->undone && !run->records.empty()) return run;
    }
    return {};
}

// `index` is the record's position in JournalRun::records. The mark is appended and nothing is
// rewritten, so an interrupted write can cost only this last line.
OsError markRecordUndone(const std::string& path, std::size_t index) {
    return appendTo(path, line({"U", std::to_string(index)}));
}

// Closes the whole run: the file stays, but latestRunNotUndone then skips it and looks at the run
// before.
OsError markRunUndone(const std::string& path) {
    return appendTo(path, line({"X"}));
}

}  // namespace fopa
