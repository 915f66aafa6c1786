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

namespace {

constexpr int kFirstYear = 1980; // stamps hold the years 1980 to 2107

// A piece of a date or time format as QLocale reads it: its length, and which part of the
// stamp it shows (-1: none), or nothing for a piece that needs more than one part.
struct FormatPiece {
    qsizetype length;
    int part;
};

std::optional<FormatPiece> datePiece(QStringView format, qsizetype i) {
    const qsizetype repeat = repeatCount(format, i);
    switch (format[i].unicode()) {
    case u'\'':
        return FormatPiece{quotedLength(format, i), -1};
    case u'y':
        return FormatPiece{repeat >= 4 ? 4 : repeat >= 2 ? 2 : 1, 0};
    case u'M':
        return FormatPiece{std::min<qsizetype>(repeat, 4), 1};
    case u'd': // three or four: the day of the week
        return repeat >= 3 ? std::nullopt : std::optional(FormatPiece{repeat, 2});
    default:
        return FormatPiece{repeat, -1};
    }
}

std::optional<FormatPiece> timePiece(QStringView format, qsizetype i) {
    const qsizetype repeat = repeatCount(format, i);
    switch (format[i].unicode()) {
    case u'\'':
        return FormatPiece{quotedLength(format, i), -1};
    case u'h':
    case u'H':
        return FormatPiece{std::min<qsizetype>(repeat, 2), 0};
    case u'm':
        return FormatPiece{std::min<qsizetype>(repeat, 2), 1};
    case u's':
        return FormatPiece{std::min<qsizetype>(repeat, 2), 2};
    case u'a':
    case u'A':
        return FormatPiece{i + 1 < format.size() && format[i + 1].toLower() == u'p' ? 2 : 1, 0};
    case u'z':
        return FormatPiece{repeat >= 3 ? 3 : 1, -1};
    case u't': // the time zone
        return std::nullopt;
    default:
        return FormatPiece{repeat, -1};
    }
}

// How many values each part of a stamp has.
constexpr std::array<int, 3> kDateValues = {128, 12, 31};
constexpr std::array<int, 3> kTimeValues = {24, 60, 60};

} // namespace

LastCallTexts::LastCallTexts(Kind kind, const QLocale& locale) : m_kind(kind), m_locale(locale) {
    const QString format = kind == Dates ? locale.dateFormat(QLocale::ShortFormat)
                                         : shortTimeFormatWithSeconds(locale);
    const bool amPm = kind == Times && showsAmPm(format);
    // A piece's text for value `v` of its part, the other parts at their first value.
    const auto text = [&](int part, int v, QChar c, const QString& token) {
        std::array<int, 3> values{};
        if (part >= 0)
            values[std::size_t(part)] = v;
        if (kind == Dates)
            return locale
                .toString(QDate(kFirstYear + values[0], values[1] + 1, values[2] + 1), token)
                .toUtf8();
        if (c != u'h' || !amPm)
            return locale.toString(QTime(values[0], values[1], values[2]), token).toUtf8();
        // "h" shows 1 to 12 in a format with AM and PM, which the piece on its own has not.
        const int twelve = v == 0 ? 12 : v > 12 ? v - 12 : v;
        return locale.toString(QTime(twelve, 0, 0), QString(token.size(), u'H')).toUtf8();
    };
    const std::array<int, 3>& counts = kind == Dates ? kDateValues : kTimeValues;
    for (qsizetype i = 0; i < format.size();) {
        const std::optional<FormatPiece> found =
            kind == Dates ? datePiece(format, i) : timePiece(format, i);
        if (!found) {
            m_pieces.clear();
            return;
        }
        const QString token = format.sliced(i, found->length);
        Piece piece{found->part, {}};
        for (int v = 0; v < (found->part < 0 ? 1 : counts[std::size_t(found->part)]); ++v)
            piece.texts.push_back(text(found->part, v, format[i], token));
        m_pieces.push_back(std::move(piece));
        i += found->length;
    }
    // Every value of every part at least once, joined from the pieces, against the whole.
    for (int k = 0; k < 128; ++k) {
        std::uint16_t word = 0;
        if (kind == Dates) {
            const int year = kFirstYear + k, day = k % 31 + 1;
            setStampDate(word, day, QDate::isValid(year, k % 12 + 1, day) ? k % 12 + 1 : 12, year);
        } else {
            setStampTime(word, k % 24, k % 60, k % 30 * 2);
        }
        QByteArray joined;
        append(joined, word);
        if (joined != whole(word).toUtf8()) {
            m_pieces.clear();
            return;
        }
    }
}

QString LastCallTexts::whole(std::uint16_t word) const {
    return m_kind == Dates ? lastCallDateText(word, m_locale) : lastCallTimeText(word, m_locale);
}

bool LastCallTexts::parts(std::uint16_t word, std::array<int, 3>& values) const {
    if (m_kind == Dates) {
        const CalendarDate d = stampDate(word);
        values = {d.year - kFirstYear, d.month - 1, d.day - 1};
        return QDate::isValid(d.year, d.month, d.day);
    }
    const ClockTime t = stampTime(word);
    values = {t.hours, t.minutes, t.seconds};
    return QTime::isValid(t.hours, t.minutes, t.seconds);
}

void LastCallTexts::append(QByteArray& out, std::uint16_t word) const {
    std::array<int, 3> values;
    if (m_pieces.empty() || !parts(word, values)) {
        out.append(whole(word).toUtf8());
        return;
    }
    for (const Piece& piece : m_pieces)
        out.append(piece.texts[piece.part < 0 ? 0 : std::size_t(values[std::size_t(piece.part)])]);
}

} // namespace zarn
