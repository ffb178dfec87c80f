// The portable services: wildcard match, names, packed stamps and the directory-search rule.
#include "platform/Platform.h"

#include <algorithm>
#include <functional>

#include "platform/FileSystem.h"

namespace platform {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Index just past the character that starts at `at`: names are UTF-8, and '?' stands for one character.
std::size_t nextCharacter(std::string_view name, std::size_t at) {
    ++at;
    while (at < name.size() && isUtf8Continuation(name[at]))
        ++at;
    return at;
}

// '*' and '?' only, no special dot rules. Greedy with a single backtrack point: the last star seen.
bool plainMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = nextCharacter(name, n);
        } else if (p < pattern.size() && asciiLower(pattern[p]) == asciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = nameAtStar = nextCharacter(name, nameAtStar);
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool hasDot(std::string_view name) {
    return name.find('.') != std::string_view::npos;
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return false;
    if (pattern == "*" || pattern == "*.*") return true;
    if (plainMatch(pattern, name)) return true;
    // A name without extension still matches "stem.*" and "stem." when it matches the stem.
    if (hasDot(name)) return false;
    if (pattern.ends_with(".*")) return plainMatch(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with('.')) return plainMatch(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

bool sameName(std::string_view a, std::string_view b) {
    return a == b;
}

std::size_t nameHash(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// ---- Packed stamps ----

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

Stamp packFields(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                 unsigned second) {
    return ((year - kFirstYear) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) |
           (second / 2);
}

unsigned field(Stamp stamp, int shift, unsigned bits) {
    return (stamp >> shift) & ((1u << bits) - 1);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), to derive week day and year day.
long daysFromCivil(int year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long>(dayOfEra) - 719468;
}

}  // namespace

Stamp packStamp(const std::tm& local) {
    const int year = local.tm_year + 1900;
    if (year < kFirstYear) return kStampMin;
    if (year > kLastYear) return kStampMax;
    // A leap second (60) stays within the minute.
    const int second = std::min(local.tm_sec, 59);
    return packFields(static_cast<unsigned>(year), static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(second));
}

Stamp packStamp(std::time_t localTimeSeconds) {
    std::tm local{};
    if (!localtime_r(&localTimeSeconds, &local)) return localTimeSeconds < 0 ? kStampMin : kStampMax;
    return packStamp(local);
}

std::tm localCalendar(std::time_t seconds) {
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    return local;
}

std::tm unpackStamp(Stamp stamp) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(field(stamp, 25, 7)) + kFirstYear - 1900;
    tm.tm_mon = static_cast<int>(field(stamp, 21, 4)) - 1;
    tm.tm_mday = static_cast<int>(field(stamp, 16, 5));
    tm.tm_hour = static_cast<int>(field(stamp, 11, 5));
    tm.tm_min = static_cast<int>(field(stamp, 5, 6));
    tm.tm_sec = static_cast<int>(field(stamp, 0, 5)) * 2;
    tm.tm_isdst = -1;
    if (isValidStamp(stamp)) {
        // Date formats may name the week day; derive it without going through the time zone.
        const int year = tm.tm_year + 1900;
        const long days = daysFromCivil(year, tm.tm_mon + 1, tm.tm_mday);
        tm.tm_wday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
        tm.tm_yday = static_cast<int>(days - daysFromCivil(year, 1, 1));
    }
    return tm;
}

bool isValidStamp(Stamp stamp) {
    const unsigned month = field(stamp, 21, 4);
    const unsigned day = field(stamp, 16, 5);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && field(stamp, 11, 5) < 24 &&
           field(stamp, 5, 6) < 60 && field(stamp, 0, 5) * 2 < 60;
}

// ---- Directory search ----

bool searchMatches(const DirEntry& entry, std::string_view pattern, std::uint32_t mask) {
    constexpr std::uint32_t kMaskable = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;
    if (entry.attr & kMaskable & ~mask) return false;
    return wildcardMatch(pattern, entry.name);
}

}  // namespace platform
