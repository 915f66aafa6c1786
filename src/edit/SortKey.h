#pragma once

#include "edit/Sort.h"
#include "edit/SortOrder.h"
#include "userfile/UserRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zarn {

// The sort orders users by a byte key per key part, built so that comparing two keys as
// unsigned bytes orders exactly as compareUsers: texts folded a-z to A-Z with the sign bit
// flipped (so signed order becomes unsigned order) and blank (0x80) after their NUL, numbers
// big-endian with the sign bit of a signed value flipped, stamps as date word then time word.
// Descending order uses the complemented keys, so that equal users still keep their order.
// Keys are read from the records eight bytes at a time.
class SortKey {
public:
    SortKey(const std::uint8_t* base, std::size_t length, std::uint16_t code, bool ascending)
        : m_base(base), m_length(length), m_code(code), m_flip(ascending ? 0 : ~0ull) {
        switch (code) {
        case sortkey::name:
            m_text = field::name;
            break;
        case sortkey::alias:
            m_text = field::alias;
            break;
        case sortkey::phone:
            m_text = field::phone;
            break;
        case sortkey::location:
            m_text = field::location;
            break;
        default:
            break;
        }
    }

    bool valid() const { return m_code >= sortkey::firstPrimary && m_code <= sortkey::lastPrimary; }
    // Whether the eight bytes from `from` on end in the blank after a text's NUL: a key is blank
    // from its NUL to its end, and no text byte reads as blank, so keys equal this far are equal.
    bool endedWithin(std::uint64_t w, std::size_t from) const {
        return m_text.width && from + 7 < m_text.width && (w & 0xFF) == (0x80u ^ (m_flip & 0xFF));
    }
    std::size_t width() const { return m_text.width ? m_text.width : 8; }

    // The number of eight-byte words the key spans.
    std::size_t words() const { return (width() + 7) / 8; }

    // Asks for the record bytes that key byte `from` on of `user` is read from, ahead of
    // readWords or word: a pass over many users otherwise waits on memory for every one.
    void prefetch(std::uint32_t user, std::size_t from) const {
        const std::size_t at = m_text.width ? m_text.offset + from : numberOffset();
        if (at < m_length)
            __builtin_prefetch(m_base + std::size_t(user) * m_length + at);
    }

    // Key words `from` / 8 on of `user` into `out[0]` to `out[count - 1]`, read in one pass.
    void readWords(std::uint32_t user, std::size_t from, std::uint64_t* out,
                   std::size_t count) const {
        if (!m_text.width) {
            for (std::size_t k = 0; k < count; ++k)
                out[k] = word(user, from + 8 * k);
            return;
        }
        const UserRecordView r(m_base + std::size_t(user) * m_length, m_length);
        const std::uint8_t* p =
            r.holds(m_text.offset, m_text.width) ? r.data() + m_text.offset : nullptr;
        const std::size_t end = std::min<std::size_t>(m_text.width, from + 8 * count);
        bool ended = !p;
        for (std::size_t k = 0; k < from && !ended; ++k)
            ended = p[k] == 0;
        std::uint64_t w = 0;
        std::size_t k = from;
        for (; k < end; ++k) {
            ended = ended || p[k] == 0;
            w = (w << 8) | (ended ? 0x80u : std::uint8_t(foldedSortByte(p[k])) ^ 0x80u);
            if ((k - from) % 8 == 7) {
                out[(k - from) / 8] = w ^ m_flip;
                w = 0;
            }
        }
        for (; k < from + 8 * count; ++k) {
            w <<= 8;
            if ((k - from) % 8 == 7) {
                out[(k - from) / 8] = w ^ m_flip;
                w = 0;
            }
        }
    }

    // Key bytes `from` to `from` + 7 of `user` as one big-endian number, zeros past the key.
    std::uint64_t word(std::uint32_t user, std::size_t from) const {
        const UserRecordView r(m_base + std::size_t(user) * m_length, m_length);
        std::uint64_t w = 0;
        if (m_text.width) {
            const std::uint8_t* p =
                r.holds(m_text.offset, m_text.width) ? r.data() + m_text.offset : nullptr;
            bool ended = !p;
            for (std::size_t k = 0; k < from && !ended; ++k)
                ended = p[k] == 0;
            for (std::size_t k = from; k < from + 8; ++k) {
                ended = ended || k >= m_text.width || p[k] == 0;
                w = (w << 8) | (k >= m_text.width ? 0u
                                : ended           ? 0x80u
                                                  : std::uint8_t(foldedSortByte(p[k])) ^ 0x80u);
            }
        } else if (from == 0) {
            switch (m_code) {
            case sortkey::priv:
                w = std::uint64_t(std::uint16_t(r.get(field::priv)) ^ 0x8000u) << 48;
                break;
            case sortkey::calls:
                w = std::uint64_t(r.get(field::timesCalled)) << 48;
                break;
            case sortkey::lastCall: {
                const PackedStamp s = r.stamp(field::lastCall);
                w = (std::uint64_t(s.date) << 48) | (std::uint64_t(s.time) << 32);
                break;
            }
            default:
                break;
            }
        }
        return w ^ m_flip;
    }

private:
    std::size_t numberOffset() const {
        switch (m_code) {
        case sortkey::priv:
            return field::priv.offset;
        case sortkey::calls:
            return field::timesCalled.offset;
        case sortkey::lastCall:
            return field::lastCall.offset;
        default:
            return 0;
        }
    }

    const std::uint8_t* m_base;
    std::size_t m_length;
    std::uint16_t m_code;
    std::uint64_t m_flip;
    TextField m_text{0, 0};
};

} // namespace zarn
