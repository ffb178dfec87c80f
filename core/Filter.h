// What a scan takes of a tree: the patterns of a filter field and the bounds on sizes and dates of one side.
//
// A field holds one pattern, or several separated by ';' ("*.zip;*.rar"), each with the wildcards '*' and
// '?' of the directory search ("*.*" takes every name, letters ignore case). A pattern starting with '!'
// excludes; one ending with '/' names folders; one with a '/' before its end is matched against the path
// relative to the root, component by component. An entry is taken when it matches an inclusion (or there
// is none) and no exclusion, whatever the order they were typed in. A folder left out is not walked at all.
// The one plain pattern a field has always held is matched against the names of directories too (a
// directory whose name it does not match is walked but not listed); in the other forms, the patterns
// without '/' name files, and a directory is listed whenever it is walked within the folders included.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace fopa {

// `text` without the blanks and tabs around it, as the patterns of a list and the bounds are read.
std::string_view trimBlanks(std::string_view text);

// Optional limits on the files a scan takes; a bound not given takes everything.
struct Bounds {
    std::optional<std::int64_t> minSize;    // smaller files are left out
    std::optional<std::int64_t> maxSize;    // larger files are left out
    std::optional<platform::Stamp> after;   // files last written before it are left out
    std::optional<platform::Stamp> before;  // files last written at or after it are left out
    // The texts the reports name each bound by ("Taille min : 10k"), in the order of the fields above.
    std::string minSizeText, maxSizeText, afterText, beforeText;
    bool operator==(const Bounds&) const = default;
};

// Why an entry was left out: the index of the rule in Filter::rules().
using RuleIndex = std::uint16_t;

// One entry a scan met and left out, with the rule that left it out.
struct LeftOut {
    enum class Kind : std::uint8_t {
        File,
        Directory,  // walked, but not listed: its name is not taken
        Folder,     // not walked: nothing below it was looked at
    };
    std::string path;  // relative path of the directory holding it, as an inventory's
    std::string name;
    Kind kind = Kind::File;
    RuleIndex rule = 0;
};

class Filter;

// What a scan left out of one side: the rules, then the entries in the order of the walk.
struct LeftOutList {
    std::vector<std::string> rules;  // as the reports name them
    std::vector<LeftOut> entries;
    std::shared_ptr<const Filter> filter;  // the one the scan walked with; none after a listing import

    // How many entries each rule left out, at the rule's index.
    std::vector<std::int64_t> counts() const;
};

class Filter {
public:
    static constexpr RuleIndex kTaken = UINT16_MAX;

    // `text` as the field holds it. A text without ';' is one pattern, taken exactly as typed; in a list,
    // the blanks around each pattern do not count, and empty patterns (or a lone '!') are passed over. A
    // filter left with no pattern at all takes nothing, as an empty field always did.
    explicit Filter(std::string_view text, Bounds bounds = {});

    // The rule that leaves the sub-directory `name` of the directory at `relPath` out of the walk, or
    // kTaken: it is then walked.
    RuleIndex folder(std::string_view relPath, std::string_view name) const;
    // Whether the entries of the directory at `relPath` lie inside a folder the filter includes (always
    // when it includes no folder): computed once per directory, for the two below.
    bool withinIncludedFolder(std::string_view relPath) const;
    // The rule that keeps a walked sub-directory out of the directory list, or kTaken.
    RuleIndex directory(std::string_view relPath, std::string_view name, bool withinIncluded) const;
    // The rule that leaves a file out, or kTaken.
    RuleIndex file(std::string_view relPath, std::string_view name, std::int64_t size, platform::Stamp stamp,
                   bool withinIncluded) const;

    // Whether a scan with this filter would have taken an entry at that place, its folders included: what
    // the other side of a comparison asks of an entry it alone holds.
    bool wouldTakeFile(std::string_view relPath, std::string_view name, std::int64_t size,
                       platform::Stamp stamp) const;
    bool wouldTakeDirectory(std::string_view relPath, std::string_view name) const;

    // Every rule a report can name: the patterns as typed, the bounds, and the want of a matching inclusion.
    const std::vector<std::string>& rules() const { return rules_; }
    bool excludesFolders() const { return !folderExclusions_.empty(); }

private:
    // One name pattern, read once: most are "*.ext", "prefix*" or a plain name, which need no wildcard
    // matching; the others go through the directory search's own match.
    struct Matcher {
        enum class Kind : std::uint8_t { Any, Exact, Prefix, Suffix, Wildcards };
        Kind kind = Kind::Wildcards;
        std::string text;  // the literal part, in lower case; the whole pattern for Wildcards
        explicit Matcher(std::string_view pattern);
        bool matches(std::string_view name) const;
    };
    struct Pattern {
        std::vector<Matcher> parts;  // one name pattern, or the components of a relative path
        bool anchored = false;       // a relative path, matched from the root: "/a.txt" is the root's only
        RuleIndex rule = 0;
        bool matches(std::string_view relPath, std::string_view name) const;
    };
    void add(std::string_view piece);
    RuleIndex byName(std::string_view relPath, std::string_view name) const;
    bool walks(std::string_view relPath) const;
    RuleIndex addRule(std::string text);

    std::vector<Pattern> nameInclusions_, nameExclusions_, folderInclusions_, folderExclusions_;
    std::vector<std::string> rules_;
    Bounds bounds_;
    RuleIndex noInclusion_ = kTaken;     // entries no inclusion took
    RuleIndex outsideFolders_ = kTaken;  // entries outside every included folder
    RuleIndex minSize_ = kTaken, maxSize_ = kTaken, after_ = kTaken, before_ = kTaken;
    bool takesNothing_ = false;
    bool namesDirectories_ = false;  // the one plain pattern of old: directories are matched against it
};

}  // namespace fopa
