#pragma once

#include "edit/Sort.h"
#include "userfile/UserRecord.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zarn::test {

// The sort's order written out rule by rule, apart from the sort key that the program builds:
// the oracle the key and the sort are checked against. Negative, 0 or positive as a sorts
// before, with or after b in ascending order. Texts compare byte by byte up to their NUL as
// signed 8-bit values with a-z taken as A-Z, a field the record does not hold as an empty
// text; privileges as signed numbers, calls unsigned, last calls chronologically; then the
// secondary key on a tie. An unknown key code compares everything equal.
inline int compareUsers(const UserRecordView& a, const UserRecordView& b,
                        const SortSpec& sortSpec) {
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    const auto text = [&](TextField f) {
        const std::uint8_t* pa = a.holds(f.offset, f.width) ? a.data() + f.offset : nullptr;
        const std::uint8_t* pb = b.holds(f.offset, f.width) ? b.data() + f.offset : nullptr;
        const auto folded = [](const std::uint8_t* p, std::size_t i) {
            const std::uint8_t c = p ? p[i] : 0;
            return std::int8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        };
        for (std::size_t i = 0; i < f.width; ++i) {
            const std::int8_t ca = folded(pa, i), cb = folded(pb, i);
            if (ca != cb || ca == 0)
                return sign(ca, cb);
        }
        return 0;
    };
    const auto byKey = [&](std::uint16_t key) {
        switch (key) {
        case sortkey::name:
            return text(field::name);
        case sortkey::alias:
            return text(field::alias);
        case sortkey::priv:
            return sign(a.get(field::priv), b.get(field::priv));
        case sortkey::phone:
            return text(field::phone);
        case sortkey::location:
            return text(field::location);
        case sortkey::calls:
            return sign(a.get(field::timesCalled), b.get(field::timesCalled));
        case sortkey::lastCall: {
            const PackedStamp sa = a.stamp(field::lastCall), sb = b.stamp(field::lastCall);
            return sa.date != sb.date ? sign(sa.date, sb.date) : sign(sa.time, sb.time);
        }
        default:
            return 0;
        }
    };
    if (const int primary = byKey(sortSpec.primary))
        return primary;
    return sortSpec.secondary >= sortkey::firstSecondary &&
                   sortSpec.secondary <= sortkey::lastSecondary
               ? byKey(std::uint16_t(sortSpec.secondary - sortkey::secondaryOffset))
               : 0;
}

// The repeated passes of neighbour exchanges by compareUsers, through one record-sized buffer:
// the sort must reproduce their order exactly, and is timed against them.
inline void bubbleSortReference(QByteArray& image, std::size_t count, std::size_t length,
                                const SortSpec& sortSpec) {
    auto* base = reinterpret_cast<std::uint8_t*>(image.data());
    std::vector<std::uint8_t> swap(length);
    bool exchanged = true;
    while (exchanged && count > 1) {
        exchanged = false;
        for (std::size_t j = 0; j + 1 < count; ++j) {
            std::uint8_t* a = base + j * length;
            std::uint8_t* b = a + length;
            const int c = compareUsers(UserRecord(a, length), UserRecord(b, length), sortSpec);
            if (sortSpec.ascending ? c > 0 : c < 0) {
                std::memcpy(swap.data(), a, length);
                std::memcpy(a, b, length);
                std::memcpy(b, swap.data(), length);
                exchanged = true;
            }
        }
    }
}

} // namespace zarn::test
