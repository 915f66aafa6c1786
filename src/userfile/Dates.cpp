/*
 * Converts calendar dates to running day numbers and back with integer formulas, and packs and
 * unpacks the record's 16-bit date and time words. Both directions share the same month and year
 * helpers, so a change to either helper affects both. The current date comes from the local clock
 * unless a fixed one was set.
 */
#include "userfile/Dates.h"

#include <atomic>
#include <ctime>

namespace zarn {
namespace {

// Signed, dividing toward zero: a stored month 0 (a date the board never set) gives -30 days
// instead of wrapping to four thousand million, and a year before 1 stays below day 1.
std::int32_t monthsToDays(std::int32_t m) {
    return (m * 3057 - 3007) / 100;
}

// Days in the first y years, leap days included.
std::int32_t yearsToDays(std::int32_t y) {
    return y * 365 + y / 4 - y / 100 + y / 400;
}

std::atomic<bool> g_fixed{false};
CalendarDate g_fixedDate;

} // namespace

bool isLeapYear(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

bool isStorableDate(int year, int month, int day) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked here before it indexes kDays.
    if (year < 1980 || year > 1980 + 127 || month < 1 || month > 12 || day < 1)
        return false;
    const int last = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= last;
}

// monthsToDays counts February as 30 days, which is put right from March on. 1 March 2024: 1 + 61
// - 1 = 61, plus 738885 days for 2023 years, gives 738946.
DayNumber dayNumber(int year, int month, int day) {
    std::int32_t n = day + monthsToDays(month);
    if (month > 2)
        n -= isLeapYear(year) ? 1 : 2;
    return n + yearsToDays(year - 1);
}

CalendarDate fromDayNumber(DayNumber n) {
    // The estimate can be a year short, which the loop makes up: 738946 gives 2023, then 2024. The
    // product is 64-bit because 400 times a large day number overflows 32 bits.
    std::int32_t y = std::int32_t((std::int64_t(n) * 400) / 146097);
    while (yearsToDays(y) < n)
        ++y;
    std::int32_t d = n - yearsToDays(y - 1);
    // Puts back the 30-day February monthsToDays expects. In a leap year day 60 stays 60, giving
    // 29 February, and day 61 becomes 62, giving 1 March.
    if (d > 59) {
        d += 2;
        if (isLeapYear(y))
            d -= d > 62 ? 1 : 2;
    }
    const std::int32_t month = (d * 100 + 3007) / 3057;
    const std::int32_t day = d - monthsToDays(month);
    return {y, month, day};
}

CalendarDate today() {
    if (g_fixed.load())
        return g_fixedDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void setFixedToday(const CalendarDate* date) {
    // The date is filled in before the flag that makes today() use it.
    if (date)
        g_fixedDate = *date;
    g_fixed.store(date != nullptr);
}

CalendarDate stampDate(std::uint16_t word) {
    return {(word >> 9) + 1980, (word >> 5) & 0x0F, word & 0x1F};
}

ClockTime stampTime(std::uint16_t word) {
    return {word >> 11, (word >> 5) & 0x3F, word & 0x1F};
}

void setStampDate(std::uint16_t& word, int day, int month, int year) {
    word = std::uint16_t((day & 0x1F) | ((month & 0x0F) << 5) | (((year - 1980) & 0x7F) << 9));
}

void setStampTime(std::uint16_t& word, int hours, int minutes, int seconds) {
    word = std::uint16_t(((hours & 0x1F) << 11) | ((minutes & 0x3F) << 5) | (seconds & 0x1F));
}

} // namespace zarn
