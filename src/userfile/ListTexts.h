#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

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

// A last call date or time as the list shows it: in the locale's short format (times with
// their seconds), and a value no calendar or clock has as its plain numbers.
QString lastCallDateText(std::uint16_t word, const QLocale& locale = QLocale::system());
QString lastCallTimeText(std::uint16_t word, const QLocale& locale = QLocale::system());
// A user who never called (every appended user) has a last call stamp of zero; it shows as
// empty cells rather than as a day 0 of month 0.
inline bool isNeverCalled(std::uint16_t dateWord, std::uint16_t timeWord) {
    return dateWord == 0 && timeWord == 0;
}

// The texts of lastCallTimeText in UTF-8, for many times: the locale's format is put into words
// once for each hour, minute and second, and a time is joined from those pieces. A format
// whose pieces do not give what the locale gives for the whole is put into words whole.
class LastCallTimeTexts {
public:
    explicit LastCallTimeTexts(const QLocale& locale = QLocale::system());
    void append(QByteArray& out, std::uint16_t word) const;

private:
    struct Piece {
        enum Part { Fixed, Hour, Minute, Second } part;
        std::vector<QByteArray> texts; // by the part's value; a Fixed piece has one
    };
    QLocale m_locale;
    std::vector<Piece> m_pieces; // empty: the format is put into words whole
};

} // namespace zarn
