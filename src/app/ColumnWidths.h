#pragma once

#include <QString>

#include <array>

namespace zarn {

// The user list's column widths as the profile keeps them under "ColumnWidths": ten decimal
// pixel widths, left to right, separated by commas. 0 stands for a column the sysop has not
// sized, which takes the width its values need in the font of the day.
inline constexpr int kListColumnCount = 10;
using ColumnWidths = std::array<int, kListColumnCount>;

// Anything that is not a number from 0 to 9999 reads as 0; missing numbers too.
ColumnWidths parseColumnWidths(const QString& text);
QString formatColumnWidths(const ColumnWidths& widths);

} // namespace zarn
