#include "userfile/ListTexts.h"

#include "userfile/Dates.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace zarn {
namespace {

// The locale's short time format, with the seconds added where it leaves them out: the list
// shows the stored seconds.
QString shortTimeFormatWithSeconds() {
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype minutes = format.indexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return format;
}

} // namespace

QString lastCallDateText(std::uint16_t word) {
    const CalendarDate d = stampDate(word);
    const QDate date(d.year, d.month, d.day);
    if (date.isValid())
        return QLocale::system().toString(date, QLocale::ShortFormat);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QString lastCallTimeText(std::uint16_t word) {
    const ClockTime t = stampTime(word);
    const QTime time(t.hours, t.minutes, t.seconds);
    if (time.isValid())
        return QLocale::system().toString(time, shortTimeFormatWithSeconds());
    return QStringLiteral("%1:%2:%3")
        .arg(t.hours, 2, 10, QLatin1Char('0'))
        .arg(t.minutes, 2, 10, QLatin1Char('0'))
        .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

} // namespace zarn
