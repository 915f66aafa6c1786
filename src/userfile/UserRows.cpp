#include "userfile/UserRows.h"

#include "userfile/Cp437.h"
#include "userfile/Vocabulary.h"

#include <algorithm>

namespace zarn {

void UserRows::reserve(std::size_t rows, std::size_t textBytes) {
    m_rows.reserve(rows);
    m_texts.reserve(qsizetype(textBytes));
}

void UserRows::append(const UserRow& row, const Texts& texts) {
    Stored& s = m_rows.emplace_back();
    s.fixed = row;
    storeTexts(s, texts, false);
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
    char* at = m_texts.data() + s.textAt;
    for (int t = 0; t < TextCount; ++t) {
        std::copy_n(texts[t].data(), lengths[t], at);
        at += lengths[t];
    }
    s.lengths = lengths;
}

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
        return cp437::toUnicode(text(r, Text(int(what) - int(Shown::Name))));
    }
}

std::ptrdiff_t UserRows::rowOfUser(std::uint32_t index) const {
    // Rows are filled in user order, so row i normally holds user i.
    if (index < m_rows.size() && m_rows[index].fixed.index == index)
        return std::ptrdiff_t(index);
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].fixed.index == index)
            return std::ptrdiff_t(r);
    return -1;
}

void UserRows::append(const UserRows& more) {
    reserve(size() + more.size(), std::size_t(m_texts.size() + more.m_texts.size()));
    for (std::size_t k = 0; k < more.size(); ++k)
        append(more.row(k), more.textsOf(k));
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
        first = first < 0 ? r : std::min(first, r);
        last = std::max(last, r);
    }
    if (m_unused > std::size_t(m_texts.size()) / 2)
        compact();
    return {first, last};
}

void UserRows::compact() {
    QByteArray texts;
    texts.reserve(m_texts.size() - qsizetype(m_unused));
    for (Stored& s : m_rows) {
        const std::uint32_t at = std::uint32_t(texts.size());
        texts.append(m_texts.constData() + s.textAt, qsizetype(textBytes(s)));
        s.textAt = at;
    }
    m_texts = std::move(texts);
    m_unused = 0;
}

} // namespace zarn
