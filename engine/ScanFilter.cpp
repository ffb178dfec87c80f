/*
 * Turns the typed size and date bounds into numbers, words what a scan left out, and decides
 * whether an entry held by one side only was merely ignored by the other. readBounds passes each
 * text to sizeOf or momentOf and returns the filled bounds or the message for the first text that
 * fails. The parsers build on small helpers that answer nullopt for text they do not understand,
 * so a refusal travels up without exceptions. LeftOutIndex copies its keys out of a LeftOutList
 * when built, so the list must be complete by then; covers asks the shared filter first and the
 * recorded names next.
 */
#include "engine/ScanFilter.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Platform.h"

namespace fopa {

namespace {

std::string_view trimmed(std::string_view text) {
    return trimBlanks(text);
}

// std::tolower is undefined for negative values other than EOF, and a byte of accented text can be
// negative as a char, hence the cast to unsigned char.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The sizes are compared first, so one index is valid in both texts and a mere prefix never
// matches.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Digits only, the whole text: a number that fits.
std::optional<long long> wholeNumber(std::string_view text) {
    long long value = 0;
    if (text.empty()) return std::nullopt;
    // from_chars stops at the first character it cannot use, so the end must be the end of the
    // text: "12a" stops at 'a' and is refused. It accepts a minus sign, which is why negative
    // values are tested too, and it reports overflow as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

struct Unit {
    std::string_view name;
    double bytes;
};
// A unit is matched as a whole and without regard to case, so the order of the rows does not
// matter. The empty name lets a bare "500" count as bytes; multiples are powers of 1024.
constexpr Unit kUnits[] = {
    {"", 1.0},
    {"o", 1.0},
    {"b", 1.0},
    {"k", 1024.0},
    {"ko", 1024.0},
    {"kb", 1024.0},
    {"m", 1048576.0},
    {"mo", 1048576.0},
    {"mb", 1048576.0},
    {"g", 1073741824.0},
    {"go", 1073741824.0},
    {"gb", 1073741824.0},
    {"t", 1099511627776.0},
    {"to", 1099511627776.0},
    {"tb", 1099511627776.0},
};

// The month must already be within 1 to 12, since it indexes the table. The century rule matters
// for accepted years: 2000 has 29 days in February, 2100 has 28.
int daysIn(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<platform::Stamp> dateStamp(int year, int month, int day, int hour, int minute) {
    // The month is tested before the day so that daysIn is never called with an index outside its
    // table.
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month))
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so January 2025 is stored as 125 and 0;
    // the seconds stay at zero.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    return platform::packStamp(local);
}

// The numbers of a date text between its separators, as "2025-01-31 14:30" gives 2025, 1, 31, 14, 30.
std::vector<std::string_view> fieldsOf(std::string_view text) {
    // The fields are views into the caller's text, which must outlive them. An empty result stands
    // for both an empty text and a malformed one.
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == at) return {};  // two separators in a row, or a letter
        fields.push_back(text.substr(at, end - at));
        if (end < text.size() && std::string_view("-/ :.").find(text[end]) == std::string_view::npos)
            return {};
        // Steps over the separator. One at the very end is therefore tolerated: "2025-01-31-"
        // still gives three fields.
        at = end + 1;
    }
    return fields;
}

std::optional<int> number(std::string_view field) {
    const auto value = wholeNumber(field);
    // The ceiling keeps the conversion to int exact and the seconds computed by daysAgo small:
    // 100000 days are 8,640,000,000 seconds.
    if (!value || *value > 100000) return std::nullopt;
    return int(*value);
}

std::optional<platform::Stamp> daysAgo(std::string_view text, std::time_t now) {
    for (std::string_view suffix : {"jours", "jour", "j", "days", "d"}) {
        // The text must be longer than the suffix, so a lone "j" is not a number of days. No
        // suffix is the ending of another, so at most one can match.
        if (text.size() <= suffix.size() || !sameLetters(text.substr(text.size() - suffix.size()), suffix))
            continue;
        const auto days = number(trimmed(text.substr(0, text.size() - suffix.size())));
        if (!days) return std::nullopt;
        // Counts back whole spans of 86400 seconds from the present moment, not from midnight:
        // "30j" subtracts 2,592,000 seconds.
        return platform::packStamp(now - std::time_t(*days) * 86400);
    }
    return std::nullopt;
}

std::string badBound(std::string_view label, std::string_view text, std::string_view expected) {
    return "Borne non comprise (" + std::string(label) + ") : \"" + std::string(text) + "\"\n=> " +
           std::string(expected);
}

constexpr std::string_view kSizeForms = "une taille comme 500, 10k, 2M ou 1,5 Go";
constexpr std::string_view kDateForms = "une date comme 2025-01-31, 31/01/2025, 2025-01-31 14:30, ou 30j";

}  // namespace

std::optional<std::int64_t> sizeOf(std::string_view text) {
    text = trimmed(text);
    // Splits the text into amount and unit. "1,5 Go" gives "1,5" and "Go"; the comma becomes a
    // point, and 1.5 times 1073741824 is 1610612736 bytes.
    std::size_t digits = 0;
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) ||
                                    text[digits] == '.' || text[digits] == ','))
        ++digits;
    std::string amount(text.substr(0, digits));
    if (amount.empty() || amount.front() == '.' || amount.front() == ',') return std::nullopt;
    for (char& c : amount)
        if (c == ',') c = '.';
    // First and last point differ when there are two or more, so a thousands separator as in
    // "1,234.5" is refused rather than misread.
    if (amount.find('.') != amount.rfind('.')) return std::nullopt;
    const std::string_view unit = trimmed(text.substr(digits));
    for (const Unit& known : kUnits) {
        if (!sameLetters(unit, known.name)) continue;
        char* end = nullptr;
        const double value = std::strtod(amount.c_str(), &end) * known.bytes;
        // strtod follows the C locale's decimal point and may stop early; comparing the end
        // pointer refuses a half-read amount. The limit of 9.0e18 lies below the largest int64,
        // about 9.22e18, so the rounding cannot overflow.
        if (end != amount.c_str() + amount.size() || !std::isfinite(value) || value > 9.0e18)
            return std::nullopt;
        return std::int64_t(std::llround(value));
    }
    return std::nullopt;
}

std::optional<platform::Stamp> momentOf(std::string_view text, std::time_t now) {
    text = trimmed(text);
    // The relative form goes first. If it fails, as for "xj", the text falls through to the date
    // form, where the letter makes fieldsOf return nothing.
    if (auto ago = daysAgo(text, now)) return ago;
    const std::vector<std::string_view> fields = fieldsOf(text);
    // Either a date alone or a date with both hour and minute; an hour without minutes gives four
    // fields and is refused.
    if (fields.size() != 3 && fields.size() != 5) return std::nullopt;
    std::array<std::optional<int>, 5> n{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        n[i] = number(fields[i]);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!n[i]) return std::nullopt;
    const int hour = fields.size() == 5 ? *n[3] : 0;
    const int minute = fields.size() == 5 ? *n[4] : 0;
    // The year comes first (2025-01-31) or last (31/01/2025), told apart by its four digits.
    if (fields[0].size() == 4) return dateStamp(*n[0], *n[1], *n[2], hour, minute);
    if (fields[2].size() == 4) return dateStamp(*n[2], *n[1], *n[0], hour, minute);
    // A date such as 31/01/25 ends here, because no outer field has four digits to mark it as the
    // year.
    return std::nullopt;
}

std::variant<Bounds, std::string> readBounds(const BoundTexts& texts, std::time_t now) {
    Bounds bounds;
    // Each bound given is read, and named in the reports by its label and its text as typed.
    const auto read = [](std::string_view label, const std::string& text, auto& bound, std::string& named,
                         auto parse, std::string_view forms) -> std::optional<std::string> {
        // A blank field is no failure: the bound stays unset and its report text empty.
        if (trimmed(text).empty()) return std::nullopt;
        bound = parse(text);
        if (!bound) return badBound(label, text, forms);
        named = std::string(label) + " : " + std::string(trimmed(text));
        return std::nullopt;
    };
    const auto moment = [now](const std::string& text) { return momentOf(text, now); };
    // The braced list is built before the loop starts, so all four texts are read, in this order,
    // and the first failure in the order is the one returned.
    for (auto failure :
         {read("Taille min", texts.minSize, bounds.minSize, bounds.minSizeText, sizeOf, kSizeForms),
          read("Taille max", texts.maxSize, bounds.maxSize, bounds.maxSizeText, sizeOf, kSizeForms),
          read("Modifié après", texts.after, bounds.after, bounds.afterText, moment, kDateForms),
          read("Modifié avant", texts.before, bounds.before, bounds.beforeText, moment, kDateForms)})
        if (failure) return *failure;
    return bounds;
}

std::string leftOutLine(const LeftOutList& list, const LeftOut& entry) {
    std::string line = entry.path;
    line += platform::kSep;
    line += entry.name;
    if (entry.kind == LeftOut::Kind::Folder) line += platform::kSep;
    line += "  <= ";
    // A rule index beyond the list shows as "?" instead of reading past its end.
    line += entry.rule < list.rules.size() ? list.rules[entry.rule] : std::string("?");
    return line;
}

std::string leftOutCountText(const LeftOutList& list) {
    std::string text = "Exclus : " + std::to_string(list.entries.size());
    const std::vector<std::int64_t> counts = list.counts();
    std::string detail;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Rules that left nothing out are skipped. The position in counts is also the position in
        // rules, which ties each number to its rule text.
        if (counts[i] == 0) continue;
        if (!detail.empty()) detail += ", ";
        detail += list.rules[i] + " : " + std::to_string(counts[i]);
    }
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

LeftOutIndex::LeftOutIndex(const LeftOutList& list) : filter_(list.filter) {
    for (const LeftOut& entry : list.entries) {
        std::string key = entry.path + platform::kSep + entry.name;
        // A folder goes into both sets: entries_ answers for the folder itself, folders_ for what
        // lies below it. The copy must come before the key is moved away on the next step.
        if (entry.kind == LeftOut::Kind::Folder) folders_.insert(key);
        entries_.insert(std::move(key));
    }
}

bool LeftOutIndex::covers(const fic& entry) const {
    // Without a filter only the recorded names decide. With one, a file it would refuse is covered
    // even if the scan never met it.
    if (filter_ && !filter_->wouldTakeFile(entry.path, entry.name, entry.size, entry.stamp)) return true;
    return met(entry.path, entry.name);
}

bool LeftOutIndex::covers(const rep& entry) const {
    if (filter_ && !filter_->wouldTakeDirectory(entry.path, entry.name)) return true;
    return met(entry.path, entry.name);
}

bool LeftOutIndex::met(std::string_view path, std::string_view name) const {
    if (entries_.empty()) return false;
    std::string key(path);
    key += platform::kSep;
    key += name;
    // The full key is looked up first; the walk below then tests only its parents, so "/a/b/c" is
    // tried whole, then as "/a" and "/a/b".
    if (entries_.contains(key)) return true;
    if (folders_.empty()) return false;
    // Each directory on the way down, nearest the root first: "/a", "/a/b", ...
    for (std::size_t at = key.find(platform::kSep, 1); at != std::string::npos;
         at = key.find(platform::kSep, at + 1))
        if (folders_.contains(key.substr(0, at))) return true;
    return false;
}

std::string setAsideLine(std::int64_t count) {
    return std::to_string(count) +
           (count == 1 ? " entrée présente d'un seul côté laissée telle quelle : l'autre côté l'a exclue "
                         "par son filtre, sans la regarder"
                       : " entrées présentes d'un seul côté laissées telles quelles : l'autre côté les a "
                         "exclues par son filtre, sans les regarder");
}

}  // namespace fopa
