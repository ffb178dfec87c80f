#include "core/Filter.h"

#include <algorithm>

namespace fopa {

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

namespace {

// The components of a relative path pattern or of a relative path ("/a/b" and "a/b/" give a, b).
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find(platform::kSep, at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

}  // namespace

std::vector<std::int64_t> LeftOutList::counts() const {
    std::vector<std::int64_t> counts(rules.size(), 0);
    for (const LeftOut& entry : entries)
        if (entry.rule < counts.size()) ++counts[entry.rule];
    return counts;
}

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` is in lower case already; letters of `name` ignore case, as the directory search's do.
bool sameIgnoringCase(std::string_view name, std::string_view text) {
    if (name.size() != text.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (asciiLower(name[i]) != text[i]) return false;
    return true;
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = asciiLower(c);
    return lower;
}

}  // namespace

// The short cuts keep the search's rules: "*" and "*.*" take every name, and a pattern ending in ".*" or
// "." (which also takes names without a dot) is left to the search's own match.
Filter::Matcher::Matcher(std::string_view pattern) : text(pattern) {
    if (pattern == "*" || pattern == "*.*") {
        kind = Kind::Any;
        return;
    }
    if (pattern.empty() || pattern.ends_with(".*") || pattern.ends_with('.')) return;
    const std::string_view inner = pattern.substr(1, pattern.size() > 1 ? pattern.size() - 2 : 0);
    const bool innerPlain = inner.find_first_of("*?") == std::string_view::npos;
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        kind = Kind::Exact;
        text = lowered(pattern);
    } else if (pattern.size() > 1 && pattern.front() == '*' && innerPlain && pattern.back() != '?' &&
               pattern.back() != '*') {
        kind = Kind::Suffix;
        text = lowered(pattern.substr(1));
    } else if (pattern.size() > 1 && pattern.back() == '*' && innerPlain && pattern.front() != '?' &&
               pattern.front() != '*') {
        kind = Kind::Prefix;
        text = lowered(pattern.substr(0, pattern.size() - 1));
    }
}

bool Filter::Matcher::matches(std::string_view name) const {
    switch (kind) {
        case Kind::Any:
            return true;
        case Kind::Exact:
            return sameIgnoringCase(name, text);
        case Kind::Suffix:
            return name.size() >= text.size() &&
                   sameIgnoringCase(name.substr(name.size() - text.size()), text);
        case Kind::Prefix:
            return name.size() >= text.size() && sameIgnoringCase(name.substr(0, text.size()), text);
        case Kind::Wildcards:
            break;
    }
    return platform::wildcardMatch(text, name);
}

// A pattern without a separator before its end looks at the name only, at any depth; the others at the whole
// relative path, one component for each of their parts. The path is split only for the patterns that need it,
// and only then.
bool Filter::Pattern::matches(std::string_view relPath, std::string_view name) const {
    if (!anchored) return parts.front().matches(name);
    std::vector<std::string> path = components(relPath);
    if (path.size() + 1 != parts.size()) return false;
    path.emplace_back(name);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].matches(path[i])) return false;
    return true;
}

Filter::Filter(std::string_view text, Bounds bounds) : bounds_(std::move(bounds)) {
    if (text.find(';') == std::string_view::npos) {
        add(text);  // the one pattern a field has always held, blanks and all
        namesDirectories_ = nameExclusions_.empty() && folderInclusions_.empty() &&
                            folderExclusions_.empty() && text.find(platform::kSep) == std::string_view::npos;
    } else {
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find(';', at);
            if (end == std::string_view::npos) end = text.size();
            add(trimBlanks(text.substr(at, end - at)));
            at = end + 1;
        }
    }
    const bool anyPattern = !nameInclusions_.empty() || !nameExclusions_.empty() ||
                            !folderInclusions_.empty() || !folderExclusions_.empty();
    if (!anyPattern) {
        takesNothing_ = true;
        noInclusion_ = addRule(text.empty() ? "(filtre vide)" : "(filtre vide) " + std::string(text));
    }
    // "*.zip;*.rar": the inclusions an entry missed, as typed.
    auto texts = [this](const std::vector<Pattern>& patterns) {
        std::string joined;
        for (const Pattern& pattern : patterns)
            joined += (joined.empty() ? "" : ";") + rules_[pattern.rule];
        return joined;
    };
    if (!nameInclusions_.empty()) noInclusion_ = addRule("hors de " + texts(nameInclusions_));
    if (!folderInclusions_.empty()) outsideFolders_ = addRule("hors de " + texts(folderInclusions_));
    if (bounds_.minSize) minSize_ = addRule(bounds_.minSizeText);
    if (bounds_.maxSize) maxSize_ = addRule(bounds_.maxSizeText);
    if (bounds_.after) after_ = addRule(bounds_.afterText);
    if (bounds_.before) before_ = addRule(bounds_.beforeText);
}

RuleIndex Filter::addRule(std::string text) {
    rules_.push_back(std::move(text));
    return static_cast<RuleIndex>(rules_.size() - 1);
}

void Filter::add(std::string_view piece) {
    const bool exclusion = piece.starts_with('!');
    const std::string_view body = exclusion ? piece.substr(1) : piece;
    // A pattern of blanks, or made of separators alone, names nothing.
    if (body.empty() || body.find_first_not_of(platform::kSep) == std::string_view::npos) return;
    // Kept to the rule count a report index can hold.
    if (rules_.size() + 8 >= kTaken) return;
    const bool folder = body.ends_with(platform::kSep);
    Pattern pattern;
    for (const std::string& part : components(body))
        pattern.parts.emplace_back(part);
    // A separator anywhere but at the end makes it a path from the root, however many components it has.
    pattern.anchored =
        body.substr(0, folder ? body.size() - 1 : body.size()).find(platform::kSep) != std::string_view::npos;
    pattern.rule = addRule(std::string(piece));
    if (folder)
        (exclusion ? folderExclusions_ : folderInclusions_).push_back(std::move(pattern));
    else
        (exclusion ? nameExclusions_ : nameInclusions_).push_back(std::move(pattern));
}

RuleIndex Filter::folder(std::string_view relPath, std::string_view name) const {
    for (const Pattern& pattern : folderExclusions_)
        if (pattern.matches(relPath, name)) return pattern.rule;
    return kTaken;
}

bool Filter::withinIncludedFolder(std::string_view relPath) const {
    if (folderInclusions_.empty()) return true;
    // Some directory on the way down from the root, the directory itself included, is one of them.
    const std::vector<std::string> path = components(relPath);
    std::string parent;
    for (const std::string& part : path) {
        for (const Pattern& pattern : folderInclusions_)
            if (pattern.matches(parent, part)) return true;
        parent += platform::kSep;
        parent += part;
    }
    return false;
}

RuleIndex Filter::byName(std::string_view relPath, std::string_view name) const {
    if (takesNothing_) return noInclusion_;
    for (const Pattern& pattern : nameExclusions_)
        if (pattern.matches(relPath, name)) return pattern.rule;
    if (nameInclusions_.empty()) return kTaken;
    for (const Pattern& pattern : nameInclusions_)
        if (pattern.matches(relPath, name)) return kTaken;
    return noInclusion_;
}

RuleIndex Filter::directory(std::string_view relPath, std::string_view name, bool withinIncluded) const {
    if (namesDirectories_ || takesNothing_)
        if (const RuleIndex rule = byName(relPath, name); rule != kTaken) return rule;
    if (withinIncluded) return kTaken;
    // An included folder is listed itself, not only what it holds.
    for (const Pattern& pattern : folderInclusions_)
        if (pattern.matches(relPath, name)) return kTaken;
    return outsideFolders_;
}

// Every directory on the way down to `relPath`, itself included, is one the walk enters.
bool Filter::walks(std::string_view relPath) const {
    if (folderExclusions_.empty()) return true;
    std::string parent;
    for (const std::string& part : components(relPath)) {
        if (folder(parent, part) != kTaken) return false;
        parent += platform::kSep;
        parent += part;
    }
    return true;
}

bool Filter::wouldTakeFile(std::string_view relPath, std::string_view name, std::int64_t size,
                           platform::Stamp stamp) const {
    return walks(relPath) && file(relPath, name, size, stamp, withinIncludedFolder(relPath)) == kTaken;
}

bool Filter::wouldTakeDirectory(std::string_view relPath, std::string_view name) const {
    return walks(relPath) && folder(relPath, name) == kTaken &&
           directory(relPath, name, withinIncludedFolder(relPath)) == kTaken;
}

RuleIndex Filter::file(std::string_view relPath, std::string_view name, std::int64_t size,
                       platform::Stamp stamp, bool withinIncluded) const {
    if (const RuleIndex rule = byName(relPath, name); rule != kTaken) return rule;
    if (!withinIncluded) return outsideFolders_;
    if (bounds_.minSize && size < *bounds_.minSize) return minSize_;
    if (bounds_.maxSize && size > *bounds_.maxSize) return maxSize_;
    if (bounds_.after && stamp < *bounds_.after) return after_;
    if (bounds_.before && stamp >= *bounds_.before) return before_;
    return kTaken;
}

}  // namespace fopa
