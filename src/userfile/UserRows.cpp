/*
 * Keeps the list's rows as small fixed parts plus two growing byte stores, one for the column
 * texts and one for the folded text the filter searches. A row finds its part of each store by
 * offset and length. Appending writes at the end of both; updating overwrites a row's bytes where
 * the new ones fit and otherwise moves them to the end, counting what is left behind. Once the
 * waste in either store passes half, both are rewritten without gaps.
 */
#include "userfile/UserRows.h"

#include "userfile/Cp437.h"
#include "userfile/Vocabulary.h"

#include <algorithm>

namespace zarn {
namespace {

// Matches the cut in storeTexts, where a length must fit one byte, so the filter searches just the
// part of a text that the row keeps.
QByteArrayView cut(QByteArrayView text) {
    return text.first(std::min<qsizetype>(text.size(), 255));
}

// The filter text of a row (UserRows::filterText), appended to `out`.
void appendFilterText(QByteArray& out, const UserRow& row, const UserRows::Texts& texts) {
    for (const QByteArrayView text : texts) {
        cp437::appendFolded(out, cut(text));
        out.append('\n');
    }
    char label[kMaxPrivKeysLabel];
    cp437::appendFolded(
        out, QByteArrayView(label, qsizetype(writePrivKeysLabel(label, row.priv, row.keys))));
}

} // namespace

void UserRows::reserve(std::size_t rows, std::size_t textBytes) {
    m_rows.reserve(rows);
    m_texts.reserve(qsizetype(textBytes));
    // The texts folded, with the Priv label and the line feeds.
    m_filterTexts.reserve(qsizetype(textBytes + rows * 16));
}

void UserRows::append(const UserRow& row, const Texts& texts) {
    Stored& s = m_rows.emplace_back();
    s.fixed = row;
    storeTexts(s, texts, false);
    // The filter text is built directly at the end of the store, so its length is simply how far
    // the store grew.
    const qsizetype at = m_filterTexts.size();
    appendFilterText(m_filterTexts, row, texts);
    s.filterAt = std::uint32_t(at);
    s.filterLength = std::uint16_t(m_filterTexts.size() - at);
}

std::size_t UserRows::textBytes(const Stored& s) const {
    std::size_t n = 0;
    for (std::uint8_t l : s.lengths)
        n += l;
    return n;
}

void UserRows::storeTexts(Stored& s, const Texts& texts, bool inPlace) {
    std::array<std::uint8_t, TextCount> lengths;
    std::size_t total = 0;
    for (int t = 0; t < TextCount; ++t) {
        lengths[t] = std::uint8_t(std::min<qsizetype>(texts[t].size(), 255));
        total += lengths[t];
    }
    // With 30 old bytes, a new total of 22 stays in place and leaves 8 unused; a total of 34 gives
    // up all 30 and goes to the end.
    if (inPlace && total > textBytes(s)) {
        m_unused += textBytes(s);
        inPlace = false;
    } else if (inPlace) {
        m_unused += textBytes(s) - total;
    }
    if (!inPlace) {
        s.textAt = std::uint32_t(m_texts.size());
        m_texts.resize(m_texts.size() + qsizetype(total));
    }
    // Taken only after the resize, which may move the store.
    char* at = m_texts.data() + s.textAt;
    for (int t = 0; t < TextCount; ++t) {
        std::copy_n(texts[t].data(), lengths[t], at);
        at += lengths[t];
    }
    // Replaced last, because textBytes(s) above must still count the old lengths.
    s.lengths = lengths;
}

void UserRows::storeFilterText(Stored& s, QByteArrayView text, bool inPlace) {
    if (inPlace && text.size() > s.filterLength) {
        m_filterUnused += s.filterLength;
        inPlace = false;
    } else if (inPlace) {
        m_filterUnused += s.filterLength - std::size_t(text.size());
    }
    if (inPlace) {
        std::copy(text.begin(), text.end(), m_filterTexts.data() + s.filterAt);
    } else {
        s.filterAt = std::uint32_t(m_filterTexts.size());
        m_filterTexts.append(text);
    }
    s.filterLength = std::uint16_t(text.size());
}

QByteArrayView UserRows::filterText(std::size_t r) const {
    const Stored& s = m_rows[r];
    return QByteArrayView(m_filterTexts.constData() + s.filterAt, s.filterLength);
}

// Only the first text's offset is stored; the others follow from the lengths before them. With
// lengths 8, 3 and 12, Phone starts at textAt + 11. The view points into m_texts, so it does not
// outlast a change to the rows.
QByteArrayView UserRows::text(std::size_t r, Text which) const {
    const Stored& s = m_rows[r];
    std::size_t at = s.textAt;
    for (int t = 0; t < which; ++t)
        at += s.lengths[t];
    return QByteArrayView(m_texts.constData() + at, s.lengths[which]);
}

QString UserRows::shown(std::size_t r, Shown what) const {
    switch (what) {
    case Shown::Del:
        return m_rows[r].fixed.deleted ? cp437::toUnicode(QByteArrayView(DEL_MARK)) : QString();
    case Shown::Priv: {
        char label[kMaxPrivKeysLabel];
        const UserRow& row = m_rows[r].fixed;
        return cp437::toUnicode(
            QByteArrayView(label, qsizetype(writePrivKeysLabel(label, row.priv, row.keys))));
    }
    default:
        // Relies on Shown listing the four texts in the order of Text: Shown::Phone is 3, less
        // Shown::Name (1) gives 2, Text's Phone.
        return cp437::toUnicode(text(r, Text(int(what) - int(Shown::Name))));
    }
}

std::ptrdiff_t UserRows::rowOfUser(std::uint32_t index) const {
    // Rows are filled in user order, so row i normally holds user i.
    if (index < m_rows.size() && m_rows[index].fixed.index == index)
        return std::ptrdiff_t(index);
    // Reached when row and user differ, as in a set of changed users holding, say, users 5 and 9
    // in rows 0 and 1.
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].fixed.index == index)
            return std::ptrdiff_t(r);
    return -1;
}

void UserRows::append(const UserRows& more) {
    m_rows.reserve(size() + more.size());
    m_texts.reserve(m_texts.size() + more.m_texts.size());
    m_filterTexts.reserve(m_filterTexts.size() + more.m_filterTexts.size());
    for (std::size_t k = 0; k < more.size(); ++k) {
        Stored& s = m_rows.emplace_back();
        s.fixed = more.row(k);
        storeTexts(s, more.textsOf(k), false);
        storeFilterText(s, more.filterText(k), false);
    }
}

std::pair<std::ptrdiff_t, std::ptrdiff_t> UserRows::update(const UserRows& changed, bool whole) {
    std::ptrdiff_t first = -1, last = -1;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const UserRow& from = changed.row(k);
        const std::ptrdiff_t r = rowOfUser(from.index);
        if (r < 0)
            continue;
        Stored& s = m_rows[std::size_t(r)];
        if (whole) {
            s.fixed = from;
        } else {
            s.fixed.deleted = from.deleted;
            s.fixed.priv = from.priv;
            s.fixed.keys = from.keys;
        }
        storeTexts(s, changed.textsOf(k), true);
        // The filter text includes the Priv label, so it is replaced even when only the privilege
        // or keys changed.
        storeFilterText(s, changed.filterText(k), true);
        // Rows 7, 3 and 5 give {3, 7}; rows inside that range may be unchanged.
        first = first < 0 ? r : std::min(first, r);
        last = std::max(last, r);
    }
    // Checked once after all rows: a store of 1000 bytes is rewritten at 501 unused, not at 500.
    if (m_unused > std::size_t(m_texts.size()) / 2 ||
        m_filterUnused > std::size_t(m_filterTexts.size()) / 2)
        compact();
    return {first, last};
}

// Copies each row's live bytes in row order and points the row at its new place. The old stores
// must stay intact until the loop ends, since later rows still read from them.
void UserRows::compact() {
    QByteArray texts, filterTexts;
    texts.reserve(m_texts.size() - qsizetype(m_unused));
    filterTexts.reserve(m_filterTexts.size() - qsizetype(m_filterUnused));
    for (Stored& s : m_rows) {
        const std::uint32_t at = std::uint32_t(texts.size());
        texts.append(m_texts.constData() + s.textAt, qsizetype(textBytes(s)));
        s.textAt = at;
        const std::uint32_t filterAt = std::uint32_t(filterTexts.size());
        filterTexts.append(m_filterTexts.constData() + s.filterAt, s.filterLength);
        s.filterAt = filterAt;
    }
    m_texts = std::move(texts);
    m_filterTexts = std::move(filterTexts);
    m_unused = 0;
    m_filterUnused = 0;
}

} // namespace zarn
