// The filter of one side as the user typed it: the pattern field and the four bounds of the "Bornes" page,
// read into the core's Filter; what a scan left out, as the window shows it; and the rule that keeps the
// searches from taking an entry the other side did not look at for one that is missing there.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/Filter.h"
#include "core/Func.h"

namespace fopa {

// The bound fields of one side, as typed; an empty text is no bound.
struct BoundTexts {
    std::string minSize;  // "10k": smaller files are left out
    std::string maxSize;  // "2M": larger files are left out
    std::string after;    // "2025-01-31", "31/01/2025" or "30j" (30 days ago): older files are left out
    std::string before;   // the same forms: files written since are left out
};

// The bounds read from their texts at `now`, or the message naming the first text that is not one.
std::variant<Bounds, std::string> readBounds(const BoundTexts& texts, std::time_t now);

// "10", "10k", "10 Ko", "2M", "1,5 Go": a size in bytes; nothing when the text is none.
std::optional<std::int64_t> sizeOf(std::string_view text);
// "2025-01-31", "2025-01-31 14:30", "31/01/2025" or "30j": the packed local stamp; nothing when the text is
// none.
std::optional<platform::Stamp> momentOf(std::string_view text, std::time_t now);

// One line of the "Exclus" page: the entry's listing line, then the rule that left it out
// ("/build/  <= !build/").
std::string leftOutLine(const LeftOutList& list, const LeftOut& entry);
// "Exclus : 12 (!*.tmp : 10, !build/ : 2)", or "Exclus : 0".
std::string leftOutCountText(const LeftOutList& list);

// What one side did not look at, for the entries the other side alone holds: those its scan met and left
// out, everything below a folder it did not walk, and whatever its filter would not have taken there (so an
// entry that side lacks counts as missing only when its filter would have listed it).
class LeftOutIndex {
public:
    explicit LeftOutIndex(const LeftOutList& list);
    bool covers(const fic& entry) const;
    bool covers(const rep& entry) const;

private:
    bool met(std::string_view path, std::string_view name) const;

    std::unordered_set<std::string> entries_;  // relative path, separator, name
    std::unordered_set<std::string> folders_;
    std::shared_ptr<const Filter> filter_;
};

// The plan's one line about the entries found on one side only that the other side's filter left out:
// nothing was planned for them ("3 entrées ... "). Written once per search, when there are any.
std::string setAsideLine(std::int64_t count);

}  // namespace fopa
