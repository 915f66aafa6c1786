#pragma once

#include "edit/Sort.h"
#include "userfile/UserRecord.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace zarn::test {

// The repeated passes of neighbour exchanges, through one record-sized buffer: the sort must
// reproduce their order exactly, and is timed against them.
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
