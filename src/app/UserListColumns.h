#pragma once

#include <QStringList>

class QTableView;

namespace zarn {

// The widest texts a column of the user list can show, from the lengths of the record's fields
// rather than from the rows: a list of 65,535 users is never measured.
QStringList widestColumnSamples(int column);

// The width a column of `view` needs to show `text` whole, with the cell's margins and grid.
int columnWidthFor(const QTableView* view, const QString& text);

// A column's own width in `view`: its widest values and its heading fit.
int naturalColumnWidth(const QTableView* view, int column);

} // namespace zarn
