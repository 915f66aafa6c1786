#pragma once

#include "edit/Sort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zarn {

// A text byte as the sort compares it: a-z taken as A-Z, then read as a signed 8-bit value.
inline std::int8_t foldedSortByte(std::uint8_t c) {
    if (c >= 'a' && c <= 'z')
        c = std::uint8_t(c - 'a' + 'A');
    return std::int8_t(c);
}

// Told that the first `end` elements of the order are final.
using SettledUsers = std::function<void(std::size_t end)>;

// Puts into `order`, whose size is the number of records of `length` bytes at `base`, the
// order in which they stand after a stable sort by `sortSpec` (the order compareUsers gives;
// equal users keep their order, ascending or descending): element i is the record that goes to
// position i. As the sort goes on, `settled` is told how far from the start the order already
// is final, the last time with the size; no element changes once told final, so another thread
// may read those meanwhile. Throws std::bad_alloc.
void sortUserOrder(std::vector<std::uint32_t>& order, const std::uint8_t* base, std::size_t length,
                   const SortSpec& sortSpec, const SettledUsers& settled);

} // namespace zarn
