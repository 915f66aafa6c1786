/*
 * Converts the column widths from and to comma-separated text; a bad part costs only its own
 * column, so "80,x,120" reads as 80, 0, 120 and zeros for the rest.
 */
#include "app/ColumnWidths.h"

#include <QStringList>

namespace zarn {

ColumnWidths parseColumnWidths(const QString& text) {
    ColumnWidths widths{};
    const QStringList parts = text.split(u',');
    for (int c = 0; c < kListColumnCount && c < parts.size(); ++c) {
        bool ok = false;
        const int value = parts[c].trimmed().toInt(&ok);
        widths[std::size_t(c)] = ok && value >= 0 && value < 10000 ? value : 0;
    }
    return widths;
}

QString formatColumnWidths(const ColumnWidths& widths) {
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    return parts.join(u',');
}

} // namespace zarn
