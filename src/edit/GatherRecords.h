#pragma once

#include "userfile/ImageBuffer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

// A new image holding record order[i] at position i for every i (all `order.size()` records of
// `length` bytes at the start of `image`), and the bytes after the last of them as they are.
// `placed(i, record)` is called for every position in turn with the record it now holds, read
// where it stood, while that is still in the processor's cache. Throws std::bad_alloc.
//
// The records are read in the new order, a few ahead asked for early, and written in sequence:
// on a large board that costs less than moving them through the image cycle by cycle, whose
// every write lands somewhere else. The image the caller has stays as it is, so one it shares
// (with the base copy) is not copied first.
template <typename Placed>
QByteArray gatherRecords(const QByteArray& image, std::size_t length,
                         const std::vector<std::uint32_t>& order, Placed placed) {
    constexpr std::size_t kAhead = 16;
    const std::size_t count = order.size();
    QByteArray gathered = freshImageBuffer(image.size());
    const auto* from = reinterpret_cast<const std::uint8_t*>(image.constData());
    auto* to = reinterpret_cast<std::uint8_t*>(gathered.data());
    const bool streamed = gather::canStream(to, length, std::size_t(image.size()));
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const std::uint8_t* next = from + std::size_t(order[i + kAhead]) * length;
            for (std::size_t line = 0; line < length; line += 64)
                __builtin_prefetch(next + line);
            __builtin_prefetch(next + length - 1);
        }
        const std::uint8_t* record = from + std::size_t(order[i]) * length;
        if (streamed)
            gather::streamRecord(to + i * length, record, length);
        else
            std::memcpy(to + i * length, record, length);
        placed(i, record);
    }
    if (streamed)
        gather::streamEnd();
    const std::size_t whole = count * length;
    std::memcpy(to + whole, from + whole, std::size_t(image.size()) - whole);
    return gathered;
}

} // namespace zarn
