// The entry lists of the inventories: positions found in constant time across the blocks, and two lists over
// one set of entries that part as soon as one of them grows.
#include "core/EntryList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fopa::test {
namespace {

struct Item {
    std::int32_t value = 0;
    Item* next = nullptr;
};

std::vector<std::int32_t> valuesOf(const EntryList<Item>& list) {
    std::vector<std::int32_t> values;
    for (const Item* item = list; item; item = item->next)
        values.push_back(item->value);
    return values;
}

TEST(EntryList, EveryPositionFindsTheEntryAWalkMeetsThere) {
    // Past the doubling blocks and a few of the full ones, every block's first and last entry included.
    EntryList<Item> list;
    for (std::int32_t i = 0; i < 20000; ++i)
        list.append().value = i;
    std::size_t ordinal = 0;
    for (const Item* item = list; item; item = item->next, ++ordinal)
        ASSERT_EQ(&list.at(ordinal), item) << ordinal;
    EXPECT_EQ(ordinal, 20000u);
}

TEST(EntryList, ASharedListStaysAsItWasWhenTheOtherGrows) {
    EntryList<Item> first;
    for (std::int32_t i = 0; i < 40; ++i)
        first.append().value = i;
    EntryList<Item> second = first.shared();
    EXPECT_EQ(second.head(), first.head());
    const std::vector<std::int32_t> before = valuesOf(first);

    second.append().value = 40;  // takes its own copy first
    EXPECT_EQ(valuesOf(first), before);
    EXPECT_EQ(first.size(), 40);
    EXPECT_EQ(first.tail()->next, nullptr);
    EXPECT_EQ(second.size(), 41);
    EXPECT_EQ(second.tail()->value, 40);
    EXPECT_NE(second.head(), first.head());
    for (std::size_t i = 0; i < 41; ++i)
        EXPECT_EQ(second.at(i).value, static_cast<std::int32_t>(i));

    // Cleared, the first list frees nothing the second still walks.
    first.clear();
    EXPECT_EQ(first.head(), nullptr);
    EXPECT_EQ(valuesOf(second).size(), 41u);
}

}  // namespace
}  // namespace fopa::test
