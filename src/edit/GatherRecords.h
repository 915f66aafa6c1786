#pragma once

#include "userfile/ImageBuffer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarn {

namespace gather {

// From this size on, an image is taken to be larger than the processor's cache holds: the new
// image is written around the cache, so that its writes need not fetch the lines they replace
// and do not push out the records still to be read.
inline constexpr std::size_t kStreamedFrom = 4 * 1024 * 1024;

// Copies `length` bytes, a multiple of 16, to `to`, 16-byte aligned, bypassing the cache.
// Needs streamEnd() before the copies are read.
inline void streamRecord(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
#if defined(__SSE2__)
    auto* out = reinterpret_cast<__m128i*>(to);
    const auto* in = reinterpret_cast<const __m128i*>(from);
    for (std::size_t k = 0; k < length / 16; ++k)
        _mm_stream_si128(out + k, _mm_loadu_si128(in + k));
#else
    std::memcpy(to, from, length);
#endif
}

inline bool canStream(const std::uint8_t* to, std::size_t length, std::size_t size) {
#if defined(__SSE2__)
    return size >= kStreamedFrom && length % 16 == 0 &&
           reinterpret_cast<std::uintptr_t>(to) % 16 == 0;
#else
    (void)to, (void)length, (void)size;
    return false;
#endif
}

inline void streamEnd() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace gather

// Copies the records of `image` into a new image in the order given, a range of the order at
// a time, so that the ranges can be copied as soon as they are known. The records are read
// in the new order, a few ahead asked for early, and written in sequence: on a large board
// that costs less than moving them through the image cycle by cycle, whose every write lands
// somewhere else. The image copied from stays as it is, so one it shares (with the base copy)
// is not copied first.
class RecordGather {
public:
    // Throws std::bad_alloc.
    RecordGather(const QByteArray& image, std::size_t length)
        : m_image(image), m_length(length), m_gathered(freshImageBuffer(image.size())),
          m_to(reinterpret_cast<std::uint8_t*>(m_gathered.data())),
          m_streamed(gather::canStream(m_to, length, std::size_t(image.size()))) {}

    // Puts record order[i] at position i for every i from `first` to `end` - 1, and calls
    // `placed(i, record)` for each with the record it now holds, read where it stood, while
    // that is still in the processor's cache. Reads no other element of `order`. Ranges that
    // do not overlap may be gathered on different threads at once.
    template <typename Placed>
    void range(const std::vector<std::uint32_t>& order, std::size_t first, std::size_t end,
               Placed placed) {
        constexpr std::size_t kAhead = 16;
        const auto* from = reinterpret_cast<const std::uint8_t*>(m_image.constData());
        std::uint8_t* to = m_to;
        for (std::size_t i = first; i < end; ++i) {
            if (i + kAhead < end) {
                const std::uint8_t* next = from + std::size_t(order[i + kAhead]) * m_length;
                for (std::size_t line = 0; line < m_length; line += 64)
                    __builtin_prefetch(next + line);
                __builtin_prefetch(next + m_length - 1);
            }
            const std::uint8_t* record = from + std::size_t(order[i]) * m_length;
            if (m_streamed)
                gather::streamRecord(to + i * m_length, record, m_length);
            else
                std::memcpy(to + i * m_length, record, m_length);
            placed(i, record);
        }
        if (m_streamed)
            gather::streamEnd(); // before another thread reads the copies
    }

    // Has the system provide the new image's pages now rather than during the copies. The
    // bytes are left alone, so copies may go on meanwhile; advice only, where the system
    // cannot do it the copies fault the pages in as before.
    void populate() {
#if defined(MADV_POPULATE_WRITE)
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(m_to);
        const std::uintptr_t first = (start + page - 1) & ~(page - 1);
        const std::uintptr_t end = (start + std::uintptr_t(m_gathered.size())) & ~(page - 1);
        if (end > first)
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
    }

    // The new image once the first `count` records are gathered, with the bytes after them as
    // they are.
    QByteArray finish(std::size_t count) {
        const std::size_t whole = count * m_length;
        std::memcpy(m_to + whole, m_image.constData() + whole, std::size_t(m_image.size()) - whole);
        return std::move(m_gathered);
    }

private:
    const QByteArray& m_image;
    std::size_t m_length;
    QByteArray m_gathered;
    std::uint8_t* m_to;
    bool m_streamed;
};

} // namespace zarn
