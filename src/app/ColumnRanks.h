#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

// The place of each row's value in a column's order: rows with equal values share a rank, and
// ranks follow one another without gaps. Made once per column while its values stay, it
// orders the rows either way in one pass.
using ColumnRanks = std::vector<std::uint32_t>;

// The locale the list's texts are ordered in: the system's, except that the plain C locale
// (which orders by character codes and minds letter case) gives way to English.
QLocale collationLocale();

// Texts by that locale's collation, letter case aside.
ColumnRanks rankTexts(const std::vector<QString>& texts);
ColumnRanks rankNumbers(const std::vector<std::uint64_t>& values);

// The rows (0 to ranks.size() - 1) by rank, ascending or descending, rows of equal rank in
// their own order.
std::vector<int> orderByRanks(const ColumnRanks& ranks, bool descending);

} // namespace zarn
