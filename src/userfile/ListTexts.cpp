#include "userfile/ListTexts.h"

#include "userfile/Dates.h"

#include <QDate>
#include <QTime>

#include <optional>

namespace zarn {
namespace {

// The locale's short time format, with the seconds added where it leaves them out: the list
// shows the stored seconds.
QString shortTimeFormatWithSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype minutes = format.indexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return format;
}

// The length of the quoted text at `at`, read as QLocale reads it: '' stands for a quote, and
// an unclosed quote runs to the end.
qsizetype quotedLength(QStringView format, qsizetype at) {
    qsizetype i = at + 1;
    if (i < format.size() && format[i] == u'\'')
        return 2;
    while (i < format.size()) {
        if (format[i] != u'\'') {
            ++i;
        } else if (i + 1 < format.size() && format[i + 1] == u'\'') {
            i += 2;
        } else {
            ++i;
            break;
        }
    }
    return i - at;
}

qsizetype repeatCount(QStringView format, qsizetype at) {
    qsizetype i = at + 1;
    while (i < format.size() && format[i] == format[at])
        ++i;
    return i - at;
}

// Whether QLocale shows the hours of `format` from 1 to 12: it has "a" or "A" outside quotes.
bool showsAmPm(QStringView format) {
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'\'') {
            i += quotedLength(format, i);
            continue;
        }
        if (format[i] == u'a' || format[i] == u'A')
            return true;
        ++i;
    }
    return false;
}

} // namespace

QString lastCallDateText(std::uint16_t word, const QLocale& locale) {
    const CalendarDate d = stampDate(word);
    const QDate date(d.year, d.month, d.day);
    if (date.isValid())
        return locale.toString(date, QLocale::ShortFormat);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QString lastCallTimeText(std::uint16_t word, const QLocale& locale) {
    const ClockTime t = stampTime(word);
    const QTime time(t.hours, t.minutes, t.seconds);
    if (time.isValid())
        return locale.toString(time, shortTimeFormatWithSeconds(locale));
    return QStringLiteral("%1:%2:%3")
        .arg(t.hours, 2, 10, QLatin1Char('0'))
        .arg(t.minutes, 2, 10, QLatin1Char('0'))
        .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

LastCallTimeTexts::LastCallTimeTexts(const QLocale& locale) : m_locale(locale) {
    const QString format = shortTimeFormatWithSeconds(locale);
    const bool amPm = showsAmPm(format);
    const auto text = [&](int h, int m, int s, const QString& f) {
        return locale.toString(QTime(h, m, s), f).toUtf8();
    };
    // The format's pieces as QLocale reads them, each shown on its own.
    for (qsizetype i = 0; i < format.size();) {
        const char16_t c = format[i].unicode();
        const qsizetype repeat = repeatCount(format, i);
        qsizetype length = repeat;
        Piece piece{Piece::Fixed, {}};
        switch (c) {
        case u'\'':
            length = quotedLength(format, i);
            break;
        case u'h':
        case u'H':
            length = std::min<qsizetype>(repeat, 2);
            piece.part = Piece::Hour;
            break;
        case u'm':
            length = std::min<qsizetype>(repeat, 2);
            piece.part = Piece::Minute;
            break;
        case u's':
            length = std::min<qsizetype>(repeat, 2);
            piece.part = Piece::Second;
            break;
        case u'a':
        case u'A':
            length = i + 1 < format.size() && format[i + 1].toLower() == u'p' ? 2 : 1;
            piece.part = Piece::Hour;
            break;
        case u'z':
            length = repeat >= 3 ? 3 : 1;
            break;
        case u't': // the time zone: whole
            m_pieces.clear();
            return;
        default:
            break;
        }
        const QString token = format.sliced(i, length);
        i += length;
        switch (piece.part) {
        case Piece::Fixed:
            piece.texts.push_back(text(0, 0, 0, token));
            break;
        case Piece::Hour:
            for (int h = 0; h < 24; ++h) {
                if (c != u'h' || !amPm) {
                    piece.texts.push_back(text(h, 0, 0, token));
                    continue;
                }
                const int twelve = h == 0 ? 12 : h > 12 ? h - 12 : h;
                piece.texts.push_back(text(twelve, 0, 0, QString(length, u'H')));
            }
            break;
        case Piece::Minute:
            for (int m = 0; m < 60; ++m)
                piece.texts.push_back(text(0, m, 0, token));
            break;
        case Piece::Second:
            for (int s = 0; s < 60; ++s)
                piece.texts.push_back(text(0, 0, s, token));
            break;
        }
        m_pieces.push_back(std::move(piece));
    }
    // Every hour, minute and second once, joined from the pieces, as QLocale gives the whole.
    for (int k = 0; k < 60; ++k) {
        std::uint16_t word = 0;
        setStampTime(word, k % 24, k, k % 30 * 2);
        QByteArray joined;
        append(joined, word);
        if (joined != lastCallTimeText(word, locale).toUtf8()) {
            m_pieces.clear();
            return;
        }
    }
}

void LastCallTimeTexts::append(QByteArray& out, std::uint16_t word) const {
    const ClockTime t = stampTime(word);
    if (m_pieces.empty() || !QTime::isValid(t.hours, t.minutes, t.seconds)) {
        out.append(lastCallTimeText(word, m_locale).toUtf8());
        return;
    }
    for (const Piece& piece : m_pieces) {
        switch (piece.part) {
        case Piece::Fixed:
            out.append(piece.texts[0]);
            break;
        case Piece::Hour:
            out.append(piece.texts[std::size_t(t.hours)]);
            break;
        case Piece::Minute:
            out.append(piece.texts[std::size_t(t.minutes)]);
            break;
        case Piece::Second:
            out.append(piece.texts[std::size_t(t.seconds)]);
            break;
        }
    }
}

} // namespace zarn
