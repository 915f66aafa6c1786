#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace zarn {

// The user list's columns, in the order it shows them, as the list and its CSV export name them.
enum class ListColumn {
    Number,
    Del,
    RealName,
    Alias,
    Phone,
    Location,
    Priv,
    Calls,
    LastCallDate,
    LastCallTime
};
inline constexpr std::array<const char*, 10> kListHeadings = {
    "#",        "Del",  "Real Name", "Alias",          "Phone",
    "Location", "Priv", "# Calls",   "Last Call Date", "Last Call Time"};

// A last call date or time as the list shows it: in the system locale's short format (times
// with their seconds), and a value no calendar or clock has as its plain numbers.
QString lastCallDateText(std::uint16_t word);
QString lastCallTimeText(std::uint16_t word);
// A user who never called (every appended user) has a last call stamp of zero; it shows as
// empty cells rather than as a day 0 of month 0.
inline bool isNeverCalled(std::uint16_t dateWord, std::uint16_t timeWord) {
    return dateWord == 0 && timeWord == 0;
}

} // namespace zarn
