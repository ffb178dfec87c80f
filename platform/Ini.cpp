/*
 * Reads INI text into lines that keep their exact bytes, looks up and changes keys in memory, and
 * writes the lines back. Bytes pass through splitLines and parseLine to append, which puts each
 * line in the preamble or in the body of the latest section block. The index maps a case-folded
 * section name to its block positions in file order, and every lookup and edit starts from it, so
 * it must follow each change in the blocks. A load limited to one section or to headers can be
 * queried but not saved. The free functions at the end load the file anew on each call.
 */
#include "platform/Ini.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"

namespace platform::ini {

namespace {

// Only space and tab count. parseLine and isHeader spell out the same two characters in their
// searches, so a change here must be made there too.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Bytes outside A to Z pass unchanged and no locale is consulted, so names that differ only in the
// case of an accented letter stay different names.
char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = foldAscii(c);
    return out;
}

// The size test comes first because std::equal is given no end for b and would otherwise read
// beyond it when b is shorter.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

bool hasBlankAtAnEnd(std::string_view text) {
    return !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
}

bool holdsAnyOf(std::string_view text, std::string_view forbidden) {
    return text.find_first_of(forbidden) != std::string_view::npos;
}

// The length is given because the literal holds a NUL: built from the pointer alone, the view
// would stop before it and NUL would no longer be refused.
constexpr std::string_view kLineBreaksAndNul{"\r\n\0", 3};

// Reading drops blanks around a value and one pair of quotes around it; a value that would lose either is
// written quoted, so every valid value reads back as it was written.
bool isQuoted(std::string_view text) {
    // The size test keeps a single quote character from serving as both the opening and the
    // closing one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// A value already in quotes gets a second pair: "a" with its quotes is stored as ""a"", and
// decodeValue takes off one pair to give "a" with its quotes again. Quotes inside need no escape,
// since only the first and last characters are looked at.
std::string encodeValue(std::string_view value) {
    if (!hasBlankAtAnEnd(value) && !isQuoted(value)) return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.append(1, '"').append(value).append(1, '"');
    return quoted;
}

// Blanks are trimmed before the quotes are looked for, and not again afterwards, so blanks inside
// the quotes survive.
std::string_view decodeValue(std::string_view raw) {
    const std::string_view value = trimBlanks(raw);
    return isQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

// Returns -1 for a character that is no digit in the base. A base other than 16 is treated as
// decimal.
int digitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base != 16) return -1;
    const char lower = foldAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The next CR or LF at or after `from`. Each byte is looked for with memchr, and the position found is kept
// until it is passed, so a whole file costs two passes of memchr, however its lines end.
class LineBreaks {
public:
    explicit LineBreaks(std::string_view bytes) : bytes_(bytes) {}
    // The argument must not go down from one call to the next, because a cached position is reused
    // while it is not behind it and earlier breaks would be missed. When neither byte is left the
    // result is kNone, which lies past the end of the bytes.
    std::size_t next(std::size_t from) { return std::min(nextOf('\r', from, cr_), nextOf('\n', from, lf_)); }

private:
    std::size_t nextOf(char c, std::size_t from, std::size_t& cached) {
        // kNone is larger than a real offset, so this test also answers at once for a byte that
        // has run out, and memchr does not scan the rest again for each line.
        if (cached != std::string_view::npos && cached >= from) return cached;
        if (cached == kNone) return kNone;
        const void* found =
            from < bytes_.size() ? std::memchr(bytes_.data() + from, c, bytes_.size() - from) : nullptr;
        cached = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data()) : kNone;
        return cached;
    }

    static constexpr std::size_t kNone = std::string_view::npos - 1;  // looked for, and there is none left
    std::string_view bytes_;
    std::size_t cr_ = std::string_view::npos;  // not looked for yet
    std::size_t lf_ = std::string_view::npos;
};

// Each line with its ending: CR LF, LF or a lone CR. A last line without an ending is kept as it is.
template <typename Sink>
void splitLines(std::string_view bytes, Sink sink) {
    // For "a", CR, LF, "b" the first cut is 1 with an ending of 2 bytes, so the next line starts
    // at 3 and "b" is passed on with an empty ending. Empty input yields no line, and an ending at
    // the very end adds no empty line after it.
    LineBreaks breaks(bytes);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t cut = breaks.next(start);
        if (cut >= bytes.size()) {
            sink(bytes.substr(start), std::string_view{});
            return;
        }
        const std::size_t endingSize =
            bytes[cut] == '\r' && cut + 1 < bytes.size() && bytes[cut + 1] == '\n' ? 2 : 1;
        sink(bytes.substr(start, cut - start), bytes.substr(cut, endingSize));
        start = cut + endingSize;
    }
}

}  // namespace

// Each refusal matches something parseLine does: it trims blanks around the name, ends the name at
// the first ']' and stops at a NUL. The same test is applied to names read from a file.
bool validSectionName(std::string_view name) {
    return !name.empty() && !hasBlankAtAnEnd(name) && !holdsAnyOf(name, kLineBreaksAndNul) &&
           !holdsAnyOf(name, "[]");
}

// A name with '=' would be split too early, and one starting with ';' or '[' would read back as a
// comment or a header. Those two characters are harmless further inside the name.
bool validKeyName(std::string_view name) {
    return !name.empty() && !hasBlankAtAnEnd(name) && !holdsAnyOf(name, kLineBreaksAndNul) &&
           name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '[';
}

// A line break would turn the rest of the value into another line, and a NUL would cut it off. An
// '=' is allowed because parseLine splits at the first one only.
bool validValue(std::string_view value) {
    return !holdsAnyOf(value, kLineBreaksAndNul);
}

// Reads the leading number and ignores what follows: "12abc" is 12 and "-0x10" is -16. Text
// without a leading digit, such as "" or "-", gives nothing.
std::optional<int> parseInteger(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    // The prefix counts only when a hex digit follows it. Otherwise "0xz" is read in base 10,
    // where the 0 counts and the x stops the loop, giving 0 instead of nothing.
    if (text.size() > 2 && text[0] == '0' && foldAscii(text[1]) == 'x' && digitValue(text[2], 16) >= 0) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t magnitude = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        const int digit = digitValue(c, base);
        if (digit < 0) break;
        // Too many digits wrap modulo 2 to the 32nd instead of failing: "4294967297" gives 1.
        magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    // Unsigned arithmetic wraps, and the conversion to int is modular: "0xFFFFFFFF" is -1.
    return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

// ---- IniFile: reading ----

IniFile::Line IniFile::parseLine(std::string text, std::string ending) {
    Line line;
    // The text is moved into the line before it is examined, because the views taken below point
    // into line.text and not into the parameter.
    line.text = std::move(text);
    line.ending = std::move(ending);
    // A NUL ends what the line means, as it would for any C string reader of the same file.
    const std::string_view meaning = std::string_view(line.text).substr(0, line.text.find('\0'));
    const std::size_t first = meaning.find_first_not_of(" \t");
    // Blank lines and comments return with the default kind and no name, but keep their text and
    // ending so that bytes() can write them back unchanged.
    if (first == std::string_view::npos || meaning[first] == ';') return line;
    if (meaning[first] == '[') {
        line.kind = Kind::Section;
        const std::size_t close = meaning.find(']', first);
        // A header cut short or naming something no caller can name still ends the section before it.
        if (close != std::string_view::npos) {
            const std::string_view name = trimBlanks(meaning.substr(first + 1, close - first - 1));
            if (validSectionName(name)) line.name = name;
        }
        return line;
    }
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A line without '=' or
    // with nothing before it is kept as text but holds no key.
    const std::size_t equals = meaning.find('=');
    if (equals == std::string_view::npos) return line;
    const std::string_view key = trimBlanks(meaning.substr(0, equals));
    if (key.empty()) return line;
    line.kind = Kind::Key;
    line.name = key;
    // Offsets are stored instead of a view because the line is moved into vectors later, and
    // moving a short string can change where its characters live.
    line.valueBegin = equals + 1;
    line.valueEnd = meaning.size();
    return line;
}

// Lines before the first header go to the preamble, which bytes() writes out but findKey does not
// search, so a key there cannot be read by name. A header must be in blocks_ before indexBlock
// runs, since that reads the name from there.
void IniFile::append(Line line) {
    if (line.kind == Kind::Section) {
        blocks_.push_back({std::move(line), {}});
        indexBlock(blocks_.size() - 1);
    } else if (blocks_.empty()) {
        preamble_.push_back(std::move(line));
    } else {
        blocks_.back().body.push_back(std::move(line));
    }
}

// A header with no usable name ends the section before it but can never be named.
void IniFile::indexBlock(std::size_t block) {
    // Blocks are indexed in ascending order, both while appending and in rebuildIndex, so each
    // list of positions is in file order. findKey, sections, writeText and erase depend on that.
    const std::string& name = blocks_[block].header.name;
    if (!name.empty()) index_[folded(name)].push_back(block);
}

void IniFile::rebuildIndex() {
    index_.clear();
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        indexBlock(i);
}

IniFile IniFile::fromBytes(std::string_view bytes) {
    return fromBytes(bytes, std::nullopt);
}

namespace {

// A section line, by its first character that is not a blank (a NUL ends what a line means).
bool isHeader(std::string_view text) {
    // This must agree with parseLine on what a header is. It works on the view alone, so a partial
    // load passes over unwanted lines without copying them.
    const std::string_view meaning = text.substr(0, text.find('\0'));
    const std::size_t first = meaning.find_first_not_of(" \t");
    return first != std::string_view::npos && meaning[first] == '[';
}

}  // namespace

// With onlySection "b", the lines "[a]", "x=1", "[B]", "y=2" leave only "[B]" and "y=2". With
// headersOnly and no section, each header is kept and no body line is. With neither, the whole
// text is kept and the result can be saved.
IniFile IniFile::fromBytes(std::string_view bytes, std::optional<std::string_view> onlySection,
                           bool headersOnly) {
    IniFile file;
    file.partial_ = onlySection.has_value() || headersOnly;
    const std::string wanted = onlySection ? folded(*onlySection) : std::string();
    bool endingSeen = false;
    bool keeping = !file.partial_;  // the lines of the current section are kept
    splitLines(bytes, [&](std::string_view text, std::string_view ending) {
        // The first ending found becomes the one given to lines added later, so additions follow
        // the style of the file. It is taken even from a line that a partial load skips.
        if (!endingSeen && !ending.empty()) {
            file.newline_ = ending;
            endingSeen = true;
        }
        if (!file.partial_) {
            file.append(parseLine(std::string(text), std::string(ending)));
            return;
        }
        if (!isHeader(text)) {
            if (keeping) file.append(parseLine(std::string(text), std::string(ending)));
            return;
        }
        Line header = parseLine(std::string(text), std::string(ending));
        // Decided afresh at each header, so all blocks of a repeated section are kept, and a
        // header without a usable name stops the keeping. The empty-name test also stops an empty
        // wanted name from matching such headers.
        keeping = onlySection && !header.name.empty() && folded(header.name) == wanted;
        if (headersOnly || keeping) file.append(std::move(header));
    });
    return file;
}

namespace {

// readWholeFile never follows a link, but the store may be one and is saved through it: read what it names.
// Nothing when the link names no file yet, which then reads as a missing file.
std::optional<std::string> fileToRead(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    // canonical follows a whole chain of links to the final file, and reports an error when that
    // file does not exist.
    const fs::path target = fs::canonical(path, error);
    if (!error) return target.string();
    if (error == std::errc::no_such_file_or_directory) return std::nullopt;
    // On other failures the path goes back unresolved, which leaves it to readWholeFile to report
    // an error.
    return path;
}

}  // namespace

IniFile IniFile::loadFrom(const std::string& path, std::optional<std::string_view> onlySection,
                          bool headersOnly) {
    const std::optional<std::string> target = fileToRead(path);
    if (!target) return IniFile{};
    std::string bytes;
    // The chunks are joined before parsing because a line, or a CR LF pair, may be divided between
    // two of them.
    const OsError error = readWholeFile(*target, [&](const unsigned char* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    // A missing file counts as an empty one without an error, so a later save can create it. Other
    // errors are remembered in the result, which then looks empty to readers.
    if (error == ENOENT) return IniFile{};
    if (error != kOk) {
        IniFile unreadable;
        unreadable.loadError_ = error;
        return unreadable;
    }
    return fromBytes(bytes, onlySection, headersOnly);
}

IniFile IniFile::load(const std::string& path) {
    return loadFrom(path, std::nullopt, false);
}

IniFile IniFile::loadSection(const std::string& path, std::string_view section) {
    return loadFrom(path, section, false);
}

IniFile IniFile::loadHeaders(const std::string& path) {
    return loadFrom(path, std::nullopt, true);
}

// Measures first so that the string is allocated once, then joins the lines in the same order. A
// full load that was not changed gives back exactly the bytes it was made from.
std::string IniFile::bytes() const {
    std::size_t size = 0;
    auto measure = [&](const Line& line) { size += line.text.size() + line.ending.size(); };
    auto add = [](std::string& out, const Line& line) { out.append(line.text).append(line.ending); };
    for (const Line& line : preamble_)
        measure(line);
    for (const Block& block : blocks_) {
        measure(block.header);
        for (const Line& line : block.body)
            measure(line);
    }
    std::string out;
    out.reserve(size);
    for (const Line& line : preamble_)
        add(out, line);
    for (const Block& block : blocks_) {
        add(out, block.header);
        for (const Line& line : block.body)
            add(out, line);
    }
    return out;
}

OsError IniFile::save(const std::string& path) const {
    // After a failed read the object is empty, and writing it would replace a file whose contents
    // were never seen.
    if (loadError_ != kOk) return loadError_;
    if (partial_) return EINVAL;  // it would lose every line it passed over
    return writeFileAtomically(path, bytes());
}

// Null means no such section; blocks with unusable names cannot be reached here. The pointer leads
// into index_, so it must be used before the index is changed or rebuilt.
const std::vector<std::size_t>* IniFile::blocksOf(std::string_view section) const {
    if (section.empty()) return nullptr;
    const auto found = index_.find(folded(section));
    return found == index_.end() ? nullptr : &found->second;
}

// The key's first occurrence; a section that appears twice is read as one, in file order.
std::optional<IniFile::KeyAt> IniFile::findKey(std::string_view section, std::string_view key) const {
    const std::vector<std::size_t>* blocks = blocksOf(section);
    if (!blocks) return std::nullopt;
    for (const std::size_t block : *blocks) {
        const std::vector<Line>& body = blocks_[block].body;
        for (std::size_t i = 0; i < body.size(); ++i)
            if (body[i].kind == Kind::Key && sameIgnoringAsciiCase(body[i].name, key)) return KeyAt{block, i};
    }
    return std::nullopt;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // The lookup with at() finds its entry because indexBlock has entered every non-empty
        // name. Comparing with the front position lists a repeated section once.
        const std::string& name = blocks_[i].header.name;
        // Listed at its first block, spelled as it is there.
        if (!name.empty() && index_.at(folded(name)).front() == i) names.push_back(name);
    }
    return names;
}

bool IniFile::hasKeys(std::string_view section) const {
    const std::vector<std::size_t>* blocks = blocksOf(section);
    if (!blocks) return false;
    for (const std::size_t block : *blocks)
        for (const Line& line : blocks_[block].body)
            if (line.kind == Kind::Key) return true;
    return false;
}

// A key with nothing after '=' gives an empty string, not nothing, so readText returns "" for it
// and uses the fallback only when the key is absent.
std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const std::optional<KeyAt> at = findKey(section, key);
    if (!at) return std::nullopt;
    const Line& line = blocks_[at->block].body[at->line];
    return std::string(
        decodeValue(std::string_view(line.text).substr(line.valueBegin, line.valueEnd - line.valueBegin)));
}

std::string IniFile::readText(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
    std::optional<std::string> text = value(section, key);
    return text ? std::move(*text) : std::string(fallback);
}

int IniFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> text = value(section, key);
    const std::optional<int> number = text ? parseInteger(*text) : std::nullopt;
    return number.value_or(fallback);
}

// Goes through readInt, so a nonzero number is true, while a word such as "true" is no number and
// gives the fallback.
bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    return readInt(section, key, fallback ? 1 : 0) != 0;
}

// ---- IniFile: changes ----

// The file's last line, which alone may have no ending.
IniFile::Line* IniFile::lastLine() {
    if (blocks_.empty()) return preamble_.empty() ? nullptr : &preamble_.back();
    Block& block = blocks_.back();
    return block.body.empty() ? &block.header : &block.body.back();
}

// The stored spelling of the key stays; only what follows it changes.
void IniFile::setValue(Line& line, std::string_view value) {
    // Parsing the new text again brings the value offsets up to date. Blanks around the key and
    // the '=' are lost: "Key = 1" set to 2 becomes "Key=2". The old ending is carried over, so a
    // last line without one stays so.
    std::string text = line.name + "=" + encodeValue(value);
    line = parseLine(std::move(text), std::move(line.ending));
}

OsError IniFile::writeText(std::string_view section, std::string_view key, std::string_view value) {
    // Checked before anything is touched, so a refused write leaves the object as it was.
    if (!validSectionName(section) || !validKeyName(key) || !validValue(value)) return EINVAL;
    if (const std::optional<KeyAt> at = findKey(section, key)) {
        setValue(blocks_[at->block].body[at->line], value);
        return kOk;
    }
    std::string text = std::string(key) + "=" + encodeValue(value);
    if (const std::vector<std::size_t>* blocks = blocksOf(section)) {
        // After the last key of the section's first block, so blank lines and comments leading into the
        // next section stay there.
        Block& block = blocks_[blocks->front()];
        // Stays 0 when the block has no key, which puts the new one directly under the header.
        // With the body "a=1", blank, comment, it ends at 1 and the new line goes in before the
        // blank.
        std::size_t at = 0;
        for (std::size_t i = 0; i < block.body.size(); ++i)
            if (block.body[i].kind == Kind::Key) at = i + 1;
        Line& before = at == 0 ? block.header : block.body[at - 1];
        // Without an ending the new key would run on from the previous line. This must come before
        // the insert, which may move the body's lines and leave the reference dangling.
        if (before.ending.empty()) before.ending = newline_;
        block.body.insert(block.body.begin() + static_cast<std::ptrdiff_t>(at),
                          parseLine(std::move(text), newline_));
        return kOk;
    }
    if (Line* last = lastLine(); last && last->ending.empty()) last->ending = newline_;
    // The header goes first: append makes it the last block, and the key then lands in its body.
    // Appending also indexes the new section, whereas inserting into an existing body shifts no
    // block and needs no index change.
    append(parseLine("[" + std::string(section) + "]", newline_));
    append(parseLine(std::move(text), newline_));
    return kOk;
}

OsError IniFile::writeInt(std::string_view section, std::string_view key, int value) {
    return writeText(section, key, std::to_string(value));
}

OsError IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeText(section, key, value ? "1" : "0");
}

// Removes every block of that name, with the comments and blank lines in its body. With blocks 0
// to 3 and positions 1 and 3 erased, blocks 0 and 2 are moved to the new list.
bool IniFile::erase(std::string_view section) {
    const std::vector<std::size_t>* erased = blocksOf(section);
    if (!erased) return false;
    std::vector<Block> kept;
    kept.reserve(blocks_.size() - erased->size());
    std::size_t next = 0;  // the next erased block, erased being in file order
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (next < erased->size() && (*erased)[next] == i)
            ++next;
        else
            kept.push_back(std::move(blocks_[i]));
    }
    blocks_ = std::move(kept);
    // Blocks after an erased one have moved down, so the old positions are wrong. It cannot run
    // earlier, because the loop still reads the erased positions out of the index.
    rebuildIndex();
    return true;
}

// ---- One-call functions ----

std::vector<std::string> sectionNames(const std::string& path) {
    return IniFile::loadHeaders(path).sections();
}

bool sectionHasKeys(const std::string& path, std::string_view section) {
    return IniFile::loadSection(path, section).hasKeys(section);
}

std::string readText(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view fallback) {
    // A missing or unreadable file holds no keys, so the fallback is returned for it just as for
    // an absent key.
    return IniFile::loadSection(path, section).readText(section, key, fallback);
}

int readInt(const std::string& path, std::string_view section, std::string_view key, int fallback) {
    return IniFile::loadSection(path, section).readInt(section, key, fallback);
}

bool readBool(const std::string& path, std::string_view section, std::string_view key, bool fallback) {
    return IniFile::loadSection(path, section).readBool(section, key, fallback);
}

namespace {

// Loads the whole file, since a partial one cannot be saved. A change that is refused returns
// before the save, leaving the file alone. If the load failed, the change is made to an empty
// object and save then returns the load error.
template <typename Change>
OsError changeFile(const std::string& path, Change change) {
    IniFile file = IniFile::load(path);
    if (const OsError error = change(file); error != kOk) return error;
    return file.save(path);
}

}  // namespace

OsError writeText(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value) {
    return changeFile(path, [&](IniFile& file) { return file.writeText(section, key, value); });
}

OsError writeInt(const std::string& path, std::string_view section, std::string_view key, int value) {
    return changeFile(path, [&](IniFile& file) { return file.writeInt(section, key, value); });
}

OsError writeBool(const std::string& path, std::string_view section, std::string_view key, bool value) {
    return changeFile(path, [&](IniFile& file) { return file.writeBool(section, key, value); });
}

OsError eraseSection(const std::string& path, std::string_view section) {
    IniFile file = IniFile::load(path);
    // When the section is not found nothing is written, so the file on disk is not replaced for no
    // change.
    return file.erase(section) ? file.save(path) : kOk;
}

}  // namespace platform::ini
