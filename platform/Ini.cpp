#include "platform/Ini.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"

namespace platform::ini {

namespace {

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

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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

constexpr std::string_view kLineBreaksAndNul{"\r\n\0", 3};

// Reading drops blanks around a value and one pair of quotes around it; a value that would lose either is
// written quoted, so every valid value reads back as it was written.
bool isQuoted(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

std::string encodeValue(std::string_view value) {
    if (!hasBlankAtAnEnd(value) && !isQuoted(value)) return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.append(1, '"').append(value).append(1, '"');
    return quoted;
}

std::string_view decodeValue(std::string_view raw) {
    const std::string_view value = trimBlanks(raw);
    return isQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

int digitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base != 16) return -1;
    const char lower = foldAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Each line with its ending: CR LF, LF or a lone CR. A last line without an ending is kept as it is.
template <typename Sink>
void splitLines(std::string_view bytes, Sink sink) {
    while (!bytes.empty()) {
        const std::size_t cut = bytes.find_first_of("\r\n");
        if (cut == std::string_view::npos) {
            sink(bytes, std::string_view{});
            return;
        }
        const std::size_t endingSize =
            bytes[cut] == '\r' && cut + 1 < bytes.size() && bytes[cut + 1] == '\n' ? 2 : 1;
        sink(bytes.substr(0, cut), bytes.substr(cut, endingSize));
        bytes.remove_prefix(cut + endingSize);
    }
}

}  // namespace

bool validSectionName(std::string_view name) {
    return !name.empty() && !hasBlankAtAnEnd(name) && !holdsAnyOf(name, kLineBreaksAndNul) &&
           !holdsAnyOf(name, "[]");
}

bool validKeyName(std::string_view name) {
    return !name.empty() && !hasBlankAtAnEnd(name) && !holdsAnyOf(name, kLineBreaksAndNul) &&
           name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '[';
}

bool validValue(std::string_view value) {
    return !holdsAnyOf(value, kLineBreaksAndNul);
}

std::optional<int> parseInteger(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && foldAscii(text[1]) == 'x' && digitValue(text[2], 16) >= 0) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t magnitude = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        const int digit = digitValue(c, base);
        if (digit < 0) break;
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
    line.text = std::move(text);
    line.ending = std::move(ending);
    // A NUL ends what the line means, as it would for any C string reader of the same file.
    const std::string_view meaning = std::string_view(line.text).substr(0, line.text.find('\0'));
    const std::size_t first = meaning.find_first_not_of(" \t");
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
    const std::size_t equals = meaning.find('=');
    if (equals == std::string_view::npos) return line;
    const std::string_view key = trimBlanks(meaning.substr(0, equals));
    if (key.empty()) return line;
    line.kind = Kind::Key;
    line.name = key;
    line.valueBegin = equals + 1;
    line.valueEnd = meaning.size();
    return line;
}

IniFile IniFile::fromBytes(std::string_view bytes) {
    IniFile file;
    bool endingSeen = false;
    splitLines(bytes, [&](std::string_view text, std::string_view ending) {
        if (!endingSeen && !ending.empty()) {
            file.newline_ = ending;
            endingSeen = true;
        }
        file.lines_.push_back(parseLine(std::string(text), std::string(ending)));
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
    const fs::path target = fs::canonical(path, error);
    if (!error) return target.string();
    if (error == std::errc::no_such_file_or_directory) return std::nullopt;
    return path;
}

}  // namespace

IniFile IniFile::load(const std::string& path) {
    const std::optional<std::string> target = fileToRead(path);
    if (!target) return IniFile{};
    std::string bytes;
    const OsError error = readWholeFile(*target, [&](const unsigned char* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    if (error == ENOENT) return IniFile{};
    if (error != kOk) {
        IniFile unreadable;
        unreadable.loadError_ = error;
        return unreadable;
    }
    return fromBytes(bytes);
}

std::string IniFile::bytes() const {
    std::string out;
    for (const Line& line : lines_)
        out.append(line.text).append(line.ending);
    return out;
}

OsError IniFile::save(const std::string& path) const {
    if (loadError_ != kOk) return loadError_;
    return writeFileAtomically(path, bytes());
}

bool IniFile::inSection(std::size_t header, std::string_view section) const {
    return !lines_[header].name.empty() && sameIgnoringAsciiCase(lines_[header].name, section);
}

// One past the last line of the section whose header is at `header`.
std::size_t IniFile::sectionEnd(std::size_t header) const {
    std::size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Section)
        ++end;
    return end;
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && inSection(i, section)) return i;
    return std::nullopt;
}

// The key's first occurrence; a section that appears twice is read as one, in file order.
std::optional<std::size_t> IniFile::findKey(std::string_view section, std::string_view key) const {
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section)
            inside = inSection(i, section);
        else if (inside && line.kind == Kind::Key && sameIgnoringAsciiCase(line.name, key))
            return i;
    }
    return std::nullopt;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind != Kind::Section || line.name.empty()) continue;
        const bool listed = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return sameIgnoringAsciiCase(name, line.name);
        });
        if (!listed) names.push_back(line.name);
    }
    return names;
}

bool IniFile::hasKeys(std::string_view section) const {
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section)
            inside = inSection(i, section);
        else if (inside && lines_[i].kind == Kind::Key)
            return true;
    }
    return false;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const std::optional<std::size_t> index = findKey(section, key);
    if (!index) return std::nullopt;
    const Line& line = lines_[*index];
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

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    return readInt(section, key, fallback ? 1 : 0) != 0;
}

// ---- IniFile: changes ----

// Inserts a new line before index `at`; the line before it gets an ending if it had none.
void IniFile::insertLine(std::size_t at, std::string text) {
    if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), parseLine(std::move(text), newline_));
}

// The stored spelling of the key stays; only what follows it changes.
void IniFile::setValue(std::size_t index, std::string_view value) {
    Line& line = lines_[index];
    std::string text = line.name + "=" + encodeValue(value);
    line = parseLine(std::move(text), std::move(line.ending));
}

OsError IniFile::writeText(std::string_view section, std::string_view key, std::string_view value) {
    if (!validSectionName(section) || !validKeyName(key) || !validValue(value)) return EINVAL;
    if (const std::optional<std::size_t> index = findKey(section, key)) {
        setValue(*index, value);
        return kOk;
    }
    std::string line = std::string(key) + "=" + encodeValue(value);
    if (const std::optional<std::size_t> header = findSection(section)) {
        // After the section's last key, so blank lines and comments leading into the next section stay there.
        std::size_t at = *header + 1;
        const std::size_t end = sectionEnd(*header);
        for (std::size_t i = at; i < end; ++i)
            if (lines_[i].kind == Kind::Key) at = i + 1;
        insertLine(at, std::move(line));
        return kOk;
    }
    insertLine(lines_.size(), "[" + std::string(section) + "]");
    insertLine(lines_.size(), std::move(line));
    return kOk;
}

OsError IniFile::writeInt(std::string_view section, std::string_view key, int value) {
    return writeText(section, key, std::to_string(value));
}

OsError IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeText(section, key, value ? "1" : "0");
}

bool IniFile::erase(std::string_view section) {
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool inside = false;
    bool erased = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section) inside = inSection(i, section);
        if (inside)
            erased = true;
        else
            kept.push_back(std::move(lines_[i]));
    }
    lines_ = std::move(kept);
    return erased;
}

// ---- One-call functions ----

std::vector<std::string> sectionNames(const std::string& path) {
    return IniFile::load(path).sections();
}

bool sectionHasKeys(const std::string& path, std::string_view section) {
    return IniFile::load(path).hasKeys(section);
}

std::string readText(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view fallback) {
    return IniFile::load(path).readText(section, key, fallback);
}

int readInt(const std::string& path, std::string_view section, std::string_view key, int fallback) {
    return IniFile::load(path).readInt(section, key, fallback);
}

bool readBool(const std::string& path, std::string_view section, std::string_view key, bool fallback) {
    return IniFile::load(path).readBool(section, key, fallback);
}

namespace {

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
    return file.erase(section) ? file.save(path) : kOk;
}

}  // namespace platform::ini
