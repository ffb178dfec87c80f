// Packed stamps: clamping, resolution, order, unpacking, validity and their texts.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/Platform.h"
#include "tests/support/TempTree.h"

namespace {

using namespace platform;
using fopa::test::localTime;

// Checks the 32-bit packed stamp in both directions: local time goes through packStamp, and fixed
// stamps go through unpackStamp, isValidStamp and the two text functions. The year since 1980 sits
// in the top seven bits, followed by month, day, hour, minute and half seconds, so later times
// give larger unsigned numbers. One sample, 0x586F6DAF, runs through packing, unpacking and the
// texts, which ties their results together.
struct PackCase {
    int year, month, day, hour, minute, second;
    Stamp expected;
};

TEST(PackStamp, PacksLocalTimeAndClampsToTheRepresentableYears) {
    const PackCase cases[] = {
        {2024, 3, 15, 13, 45, 31, 0x586F6DAFu},  // 44<<25 | 3<<21 | 15<<16 | 13<<11 | 45<<5 | 31/2
        {1980, 1, 1, 0, 0, 0, kStampMin},       {1979, 12, 31, 23, 59, 59, kStampMin},
        {1970, 1, 1, 0, 0, 0, kStampMin},       {2107, 12, 31, 23, 59, 59, kStampMax},
        {2108, 1, 1, 0, 0, 0, kStampMax},
    };
    for (const PackCase& c : cases) {
        // The fields are read as local time and packStamp converts back to local time, so the
        // expected values do not depend on the machine's time zone.
        const std::time_t seconds = localTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(packStamp(seconds), c.expected) << c.year << '-' << c.month << '-' << c.day;
    }
}

TEST(PackStamp, ClampsTimesOutsideTheCalendar) {
    // The year of such a time does not fit in tm_year, so there are no calendar fields to pack and
    // the result has to be clamped by direction.
    EXPECT_EQ(packStamp(std::numeric_limits<std::time_t>::min()), kStampMin);
    EXPECT_EQ(packStamp(std::numeric_limits<std::time_t>::max()), kStampMax);
}

TEST(PackStamp, HasTwoSecondResolution) {
    // 30/2 and 31/2 both give 15, while 32/2 gives 16.
    EXPECT_EQ(packStamp(localTime(2010, 5, 6, 7, 8, 30)), packStamp(localTime(2010, 5, 6, 7, 8, 31)));
    EXPECT_LT(packStamp(localTime(2010, 5, 6, 7, 8, 31)), packStamp(localTime(2010, 5, 6, 7, 8, 32)));
}

TEST(PackStamp, OrdersAsUnsignedAcrossTheSignBit) {
    const Stamp in2000 = packStamp(localTime(2000, 1, 1));
    const Stamp in2060 = packStamp(localTime(2060, 1, 1));
    // 2060 is stored as 80, and 80<<25 sets bit 31; 2000 is stored as 20 and leaves it clear.
    EXPECT_LT(static_cast<std::int32_t>(in2060), 0);  // a signed comparison would get it wrong
    EXPECT_GT(in2060, in2000);
    // 2043 is stored as 63 and 2044 as 64, the first year that sets the top bit, so this pair
    // crosses the sign boundary. The step into 2000 is a single unit of two seconds.
    const std::time_t times[] = {localTime(1980, 1, 1, 0, 0, 2), localTime(1999, 12, 31, 23, 59, 58),
                                 localTime(2000, 1, 1),          localTime(2043, 7, 1),
                                 localTime(2044, 1, 1),          localTime(2107, 12, 31, 23, 59, 58)};
    for (std::size_t i = 1; i < std::size(times); ++i)
        EXPECT_LT(packStamp(times[i - 1]), packStamp(times[i])) << i;
}

TEST(PackStamp, TakesBrokenDownTimeAsWell) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    EXPECT_EQ(packStamp(tm), 0x586F6DAFu);
    tm.tm_sec = 60;  // a leap second stays in its minute
    // 60/2 would be 30, which isValidStamp rejects; 29 stands for 58 seconds.
    EXPECT_EQ(packStamp(tm) & 0x1Fu, 29u);
}

TEST(UnpackStamp, GivesTheFieldsBackWithTheWeekDay) {
    const std::tm tm = unpackStamp(0x586F6DAFu);
    EXPECT_EQ(tm.tm_year, 2024 - 1900);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 15);
    EXPECT_EQ(tm.tm_hour, 13);
    EXPECT_EQ(tm.tm_min, 45);
    // Second 31 was packed as 15, which comes back as 30.
    EXPECT_EQ(tm.tm_sec, 30);
    EXPECT_EQ(tm.tm_wday, 5);  // a Friday
    EXPECT_EQ(tm.tm_yday, 31 + 29 + 14);
    EXPECT_EQ(packStamp(tm), 0x586F6DAFu);
}

TEST(IsValidStamp, ChecksEveryField) {
    // The rows built on kStampMin start from a valid month and day, so the one field added decides
    // the result.
    const struct {
        Stamp stamp;
        bool valid;
    } cases[] = {
        {kStampMin, true},
        {kStampMax, true},
        {0, false},                         // month 0, day 0
        {(13u << 21) | (1u << 16), false},  // month 13
        {(12u << 21) | (0u << 16), false},  // day 0
        {kStampMin | (24u << 11), false},   // hour 24
        {kStampMin | (60u << 5), false},    // minute 60
        {kStampMin | 30u, false},           // 60 seconds
        {kStampMin | 29u, true},            // 58 seconds
        {(1u << 21) | (31u << 16), true},   // day 31 is not checked against the month
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidStamp(c.stamp), c.valid) << std::hex << c.stamp;
}

TEST(StampTexts, UseTheLocaleDateAndTimeFormats) {
    // A later setlocale call may overwrite the string it returned, so the name is copied before
    // the locale changes.
    const std::string previous = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(dateText(0x586F6DAFu), "03/15/24");
    EXPECT_EQ(timeText(0x586F6DAFu), "13:45:30");
    std::setlocale(LC_TIME, previous.c_str());
}

}  // namespace
