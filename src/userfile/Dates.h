#pragma once

#include <cstdint>

// Calendar arithmetic for the record's packed stamps.
//
// Date word: day in bits 0-4, month in bits 5-8, year - 1980 in bits 9-15.
// Time word: seconds field in bits 0-4 (used as the seconds, never doubled), minutes in
// bits 5-10, hours in bits 11-15.
namespace zarn {

// Days of the proleptic Gregorian calendar, 1 January of year 1 being day 1.
using DayNumber = std::int32_t;

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct ClockTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

bool isLeapYear(int year);
// Whether the date exists and a packed date word can hold it (years 1980 to 2107).
bool isStorableDate(int year, int month, int day);
DayNumber dayNumber(int year, int month, int day);
inline DayNumber dayNumber(CalendarDate d) {
    return dayNumber(d.year, d.month, d.day);
}
CalendarDate fromDayNumber(DayNumber n);

// The current local date. Tests and macros that must not depend on the clock can fix it.
CalendarDate today();
void setFixedToday(const CalendarDate* date); // nullptr goes back to the clock

// No range checks: a zero word is day 0, month 0, year 1980.
CalendarDate stampDate(std::uint16_t word);
ClockTime stampTime(std::uint16_t word);
// Every value is masked to its width, so out-of-range values wrap and never reach a neighbour.
void setStampDate(std::uint16_t& word, int day, int month, int year);
void setStampTime(std::uint16_t& word, int hours, int minutes, int seconds);

} // namespace zarn
