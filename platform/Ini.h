// Initialization files of the profile store: "[section]" lines, each followed by its "key=value" lines.
// Section and key names match ignoring ASCII letter case; names and values are UTF-8 bytes.
//
// Reading is forgiving: CR LF, LF and CR all end a line, a NUL ends what a line means, blanks around names
// and values are ignored, a line starting with ';' is a comment, and lines that are neither a section nor a
// key (junk, binary, no "=") are kept but mean nothing. Writing keeps every line it did not change byte for
// byte, and goes to disk whole through a temporary file renamed into place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Platform.h"

namespace platform::ini {

// What the file can hold and give back unchanged; callers check before writing so they can explain a
// refusal. A section name is not empty and has no '[', ']', CR, LF, NUL and no blank at either end. A key
// is not empty, has no '=', CR, LF, NUL, no blank at either end, and does not start with ';' or '[' (it
// would read back as a comment or a section). A value has no CR, LF or NUL.
bool validSectionName(std::string_view name);
bool validKeyName(std::string_view name);
bool validValue(std::string_view value);

// An integer value: blanks, an optional sign, then decimal digits or "0x"/"0X" and hexadecimal digits, read
// as far as they go ("12ab" is 12) and wrapped to 32 bits. No digit at all is no number.
std::optional<int> parseInteger(std::string_view text);

// The whole file in memory: load once, read and change, save once. Loading, listing, saving and erasing
// take time linear in the size of the file; reading or writing a key, in the size of its section.
class IniFile {
public:
    IniFile() = default;

    // Never fails: a missing file is empty. Any other read error leaves the value empty and remembered in
    // loadError(), and save() then refuses, so a file that could not be read is never overwritten.
    static IniFile load(const std::string& path);
    static IniFile fromBytes(std::string_view bytes);
    // Only what reading one section needs (its lines, wherever it appears) or what listing the sections
    // needs (their header lines): the rest of the file is passed over without being taken apart. Such a
    // file reads like the whole one for that use, and is never saved (EINVAL).
    static IniFile loadSection(const std::string& path, std::string_view section);
    static IniFile loadHeaders(const std::string& path);
    static IniFile fromBytes(std::string_view bytes, std::optional<std::string_view> onlySection,
                             bool headersOnly = false);
    OsError loadError() const { return loadError_; }

    std::string bytes() const;
    // Writes the whole file through a temporary file in its directory. A read-only file is refused (EACCES)
    // and left as it is; a symbolic link is followed and kept.
    OsError save(const std::string& path) const;

    // Named sections in file order, each name once, spelled as it first appears; with or without keys.
    std::vector<std::string> sections() const;
    // A section counts as existing only when it holds at least one key.
    bool hasKeys(std::string_view section) const;

    // The value of the key's first occurrence, or nothing when the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readText(std::string_view section, std::string_view key, std::string_view fallback) const;
    // No number reads as the fallback; a boolean is true for any non-zero integer.
    int readInt(std::string_view section, std::string_view key, int fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Replaces the key's value where it stands, or appends the key to the end of its section, or appends the
    // section to the end of the file. EINVAL, and no change, for a name or value the file cannot hold.
    OsError writeText(std::string_view section, std::string_view key, std::string_view value);
    OsError writeInt(std::string_view section, std::string_view key, int value);
    OsError writeBool(std::string_view section, std::string_view key, bool value);

    // Removes every section of that name with all its lines; true when one was there. An invalid name (the
    // empty one included) never names a section, so nothing is removed.
    bool erase(std::string_view section);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;    // the bytes of the line without its ending
        std::string ending;  // "\r\n", "\n", "\r" or "" (the last line of a file without a final newline)
        Kind kind = Kind::Other;
        std::string name;            // a section's name ("" when it has no usable one) or a key
        std::size_t valueBegin = 0;  // a key's value in text
        std::size_t valueEnd = 0;
    };

    // A section line and every line up to the next one.
    struct Block {
        Line header;
        std::vector<Line> body;
    };
    struct KeyAt {
        std::size_t block;
        std::size_t line;
    };

    static Line parseLine(std::string text, std::string ending);
    static IniFile loadFrom(const std::string& path, std::optional<std::string_view> onlySection,
                            bool headersOnly);
    void append(Line line);
    void indexBlock(std::size_t block);
    void rebuildIndex();
    // The blocks of a section in file order; nothing when the file has none of that name.
    const std::vector<std::size_t>* blocksOf(std::string_view section) const;
    std::optional<KeyAt> findKey(std::string_view section, std::string_view key) const;
    Line* lastLine();
    void setValue(Line& line, std::string_view value);

    std::vector<Line> preamble_;  // the lines before the first section line
    std::vector<Block> blocks_;
    // Sections by their name with ASCII letters folded: every lookup costs the size of its own section,
    // whatever the size of the file.
    std::unordered_map<std::string, std::vector<std::size_t>> index_;
    bool partial_ = false;          // loaded for reading one section or the list of sections only
    std::string newline_ = "\r\n";  // ending of the lines we add: the file's own, CR LF for a new file
    OsError loadError_ = kOk;
};

// One call, one whole read (and write for the changes), in the shape of the Windows functions.
std::vector<std::string> sectionNames(const std::string& path);
bool sectionHasKeys(const std::string& path, std::string_view section);
std::string readText(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view fallback);
int readInt(const std::string& path, std::string_view section, std::string_view key, int fallback);
bool readBool(const std::string& path, std::string_view section, std::string_view key, bool fallback);
OsError writeText(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value);
OsError writeInt(const std::string& path, std::string_view section, std::string_view key, int value);
OsError writeBool(const std::string& path, std::string_view section, std::string_view key, bool value);
// kOk without touching the file when there is no such section.
OsError eraseSection(const std::string& path, std::string_view section);

}  // namespace platform::ini
