/*
 * Checks the conversions between calendar dates, running day numbers and the packed 16-bit date
 * and time words. Stamp words can hold impossible dates, so real dates are checked for exact
 * results and impossible ones for staying within bounds.
 */
#include "userfile/Dates.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(Dates, KnownDayNumbers) {
    // Day 1 is 1 January of year 1, so differences between day numbers are plain day counts.
    EXPECT_EQ(dayNumber(1, 1, 1), 1);
    EXPECT_EQ(dayNumber(1980, 1, 1), 722815);
    EXPECT_EQ(dayNumber(1999, 12, 31), 730119);
    EXPECT_EQ(dayNumber(2000, 2, 29), 730179);
    EXPECT_EQ(dayNumber(2000, 3, 1), 730180);
    EXPECT_EQ(dayNumber(2107, 12, 31), 769565);
    EXPECT_EQ(fromDayNumber(dayNumber(1995, 6, 15) + 30), (CalendarDate{1995, 7, 15}));
}

TEST(Dates, LeapYears) {
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(1996));
    EXPECT_FALSE(isLeapYear(1999));
}

TEST(Dates, FromDayNumberInvertsDayNumberOverTheStampRange) {
    // Counts up by one for each real day, so a gap, a repeat or a wrong leap day shows at the
    // first date it shifts.
    DayNumber expected = dayNumber(1980, 1, 1);
    for (int y = 1980; y <= 2107; ++y) {
        for (int m = 1; m <= 12; ++m) {
            static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const int days = lengths[m - 1] + (m == 2 && isLeapYear(y) ? 1 : 0);
            for (int d = 1; d <= days; ++d, ++expected) {
                ASSERT_EQ(dayNumber(y, m, d), expected) << y << '-' << m << '-' << d;
                ASSERT_EQ(fromDayNumber(expected), (CalendarDate{y, m, d}));
            }
        }
    }
}

TEST(Dates, StampFieldsReadWithoutRangeChecks) {
    EXPECT_EQ(stampDate(0), (CalendarDate{1980, 0, 0}));
    EXPECT_EQ(stampDate(0xFFFF), (CalendarDate{2107, 15, 31}));
    EXPECT_EQ(stampTime(0x001F), (ClockTime{0, 0, 31}));
    // 14:31 with seconds field 29
    EXPECT_EQ(stampTime(std::uint16_t((14 << 11) | (31 << 5) | 29)), (ClockTime{14, 31, 29}));
}

TEST(Dates, SettingStampFieldsMasksEachValue) {
    std::uint16_t word = 0;
    setStampDate(word, 15, 13, 1995);
    EXPECT_EQ(stampDate(word), (CalendarDate{1995, 13, 15}));
    // 2108 - 1980 is 128, which does not fit the 7-bit year field and wraps to 0, that is 1980.
    setStampDate(word, 1, 1, 2108);
    EXPECT_EQ(stampDate(word), (CalendarDate{1980, 1, 1}));
    setStampDate(word, 32, 16, 1990); // day and month wrap to 0 without touching the year
    EXPECT_EQ(stampDate(word), (CalendarDate{1990, 0, 0}));
    setStampTime(word, 23, 59, 31);
    EXPECT_EQ(stampTime(word), (ClockTime{23, 59, 31}));
    setStampTime(word, 0, 64, 32);
    EXPECT_EQ(stampTime(word), (ClockTime{0, 0, 0}));
}

TEST(Dates, TodayCanBeFixed) {
    const CalendarDate fixed{1995, 6, 15};
    setFixedToday(&fixed);
    EXPECT_EQ(today(), fixed);
    // Null brings the real clock back.
    setFixedToday(nullptr);
    EXPECT_GE(today().year, 2024);
}

TEST(Dates, ImpossibleStampDatesCountAsDaysNearTheirYear) {
    // Month 0 (a date the board never set), months 13 to 15 and day 0 are stored as they are;
    // counted, they must land near their year, never thousands of years away.
    EXPECT_EQ(dayNumber(2002, 0, 1), dayNumber(2002, 1, 1) - 30);
    EXPECT_EQ(dayNumber(2002, 0, 0), dayNumber(2002, 1, 1) - 31);
    EXPECT_EQ(dayNumber(2026, 13, 0), dayNumber(2026, 12, 31));
    // Month 13 starts on 1 January 2027 and month 15 counts as starting 61 days later, on 3 March;
    // its day 31 is 2 April.
    EXPECT_EQ(dayNumber(2026, 15, 31), dayNumber(2027, 4, 2));
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 after 0xFFFF and never end
    // the loop.
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        const CalendarDate d = stampDate(std::uint16_t(word));
        const DayNumber n = dayNumber(d);
        ASSERT_GE(n, dayNumber(d.year, 1, 1) - 31) << word;
        ASSERT_LE(n, dayNumber(d.year + 1, 4, 30)) << word;
    }
}
