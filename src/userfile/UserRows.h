#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace zarn {

// The list view's row of one user, without its texts. `index`, `calls` and the last-call
// words are copies taken when the rows are filled and change only when they are filled
// again; the Del mark and the Priv label's privilege and keys follow the user.
struct UserRow {
    std::uint32_t index = 0; // the user's position in EditorState::entries
    std::uint32_t keys = 0;  // the key set (KeySet)
    std::int16_t priv = 0;
    std::uint16_t calls = 0;
    std::uint16_t lastCallDate = 0; // packed date word
    std::uint16_t lastCallTime = 0; // packed time word
    bool deleted = false;
};

// The rows of the user list, kept compact: each row's fixed part, and the record's own bytes
// of its four text columns in one shared store (some 35 bytes a row besides the texts). They
// are made on the worker and handed to the view, which turns a row into text only when the
// row is painted; a set of rows may also carry only the users that changed.
//
// Each row also keeps what the list's filter searches: its four texts and its Priv label, case
// folded into UTF-8 from the code page's bytes when the row is made, one line each.
class UserRows {
public:
    // The text columns kept as the record's bytes, in code page 437.
    enum Text { Name, Alias, Phone, Location, TextCount };
    using Texts = std::array<QByteArrayView, TextCount>;
    // What a row shows as text: the four texts, the Del mark and the Priv label.
    enum class Shown { Del, Name, Alias, Phone, Location, Priv };

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void reserve(std::size_t rows, std::size_t textBytes);
    // Texts longer than 255 bytes are cut (no field is that wide).
    void append(const UserRow& row, const Texts& texts);

    const UserRow& row(std::size_t r) const { return m_rows[r].fixed; }
    QByteArrayView text(std::size_t r, Text which) const;
    // The row's text as the list shows it.
    QString shown(std::size_t r, Shown what) const;
    // The row's four texts and its Priv label case folded, in UTF-8, separated by line feeds
    // (which no filter word holds, so that none is found across two texts).
    QByteArrayView filterText(std::size_t r) const;

    // The row of user `index`, or -1.
    std::ptrdiff_t rowOfUser(std::uint32_t index) const;
    // Takes the texts, Del mark and Priv label of every user in `changed`; the copies taken at
    // the fill stay unless `whole` (the row is then as if filled anew). Answers the first and
    // last row changed, or {-1, -1}.
    std::pair<std::ptrdiff_t, std::ptrdiff_t> update(const UserRows& changed, bool whole = false);
    // Appends every row of `more`.
    void append(const UserRows& more);

private:
    struct Stored {
        UserRow fixed;
        std::uint32_t textAt = 0;   // the four texts, one after another, in m_texts
        std::uint32_t filterAt = 0; // the filter text, in m_filterTexts
        std::array<std::uint8_t, TextCount> lengths{};
        std::uint16_t filterLength = 0;
    };
    std::size_t textBytes(const Stored& s) const;
    void storeTexts(Stored& s, const Texts& texts, bool inPlace);
    void storeFilterText(Stored& s, QByteArrayView text, bool inPlace);
    Texts textsOf(std::size_t r) const {
        return {text(r, Name), text(r, Alias), text(r, Phone), text(r, Location)};
    }
    void compact();

    std::vector<Stored> m_rows;
    QByteArray m_texts;
    QByteArray m_filterTexts;
    std::size_t m_unused = 0; // bytes of m_texts no row points at any more
    std::size_t m_filterUnused = 0;
};

} // namespace zarn
