// The 20 rule groups of the choice model: their two-letter code, the caption of their radio group and their
// items, in item order (the item index is the number of the code [XY.nn]). The radio group of code XY is
// named rgXY and its recap label lbRecapXY.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace fopa::rules {

struct GroupText {
    std::string_view code;
    std::string_view caption;
    std::span<const std::string_view> items;
};

inline constexpr std::size_t kGroupCount = 20;

// In the order AA, AB, AC, BA, BB, CA, CB, DA, DB, DC, EA, EB, FA, FB, GA, GB, GC, then HA, HB, HC: what
// changed since the last synchronisation, read only while it is remembered.
extern const std::array<GroupText, kGroupCount> kGroups;

}  // namespace fopa::rules
