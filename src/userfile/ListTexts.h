#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace zarn {

// The headings of the user list's columns, in the order it shows them, as the list and its CSV
// export name them.
inline constexpr std::array<const char*, 10> kListHeadings = {
    "#",        "Del",  "Real Name", "Alias",          "Phone",
    "Location", "Priv", "# Calls",   "Last Call Date", "Last Call Time"};

// A last call date or time as the list shows it: in the locale's short format (times with
// their seconds; by default the program's locale, QLocale()), and a value no calendar or
// clock has as its plain numbers.
QString lastCallDateText(std::uint16_t word, const QLocale& locale = QLocale());
QString lastCallTimeText(std::uint16_t word, const QLocale& locale = QLocale());
// A user who never called (every appended user) has a last call stamp of zero; it shows as
// empty cells rather than as a day 0 of month 0.
inline bool isNeverCalled(std::uint16_t dateWord, std::uint16_t timeWord) {
    return dateWord == 0 && timeWord == 0;
}

// The texts of lastCallDateText or lastCallTimeText in UTF-8, for many stamps: the locale's
// format is put into words once for each value of each of its parts (the year, month and day,
// or the hour, minute and second), and a stamp is joined from those pieces. A format whose
// pieces do not give what the locale gives for the whole (one with the day of the week, say)
// is put into words whole, as are values no calendar or clock has.
class LastCallTexts {
public:
    enum Kind { Dates, Times };
    explicit LastCallTexts(Kind kind, const QLocale& locale = QLocale());
    void append(QByteArray& out, std::uint16_t word) const;

private:
    struct Piece {
        int part; // the index of the stamp's part the texts go by; -1 for a fixed text
        std::vector<QByteArray> texts;
    };
    // The stamp's parts as indexes into the pieces' texts, or false for a value no calendar
    // or clock has.
    bool parts(std::uint16_t word, std::array<int, 3>& values) const;
    QString whole(std::uint16_t word) const;

    Kind m_kind;
    QLocale m_locale;
    std::vector<Piece> m_pieces; // empty: every stamp is put into words whole
};

} // namespace zarn
