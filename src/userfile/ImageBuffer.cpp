#include "userfile/ImageBuffer.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace zarn {

QByteArray freshImageBuffer(qsizetype size) {
    constexpr qsizetype kLargePage = 2 * 1024 * 1024;
    if (size < 2 * kLargePage)
        return QByteArray(size, Qt::Uninitialized);
    // A capacity that makes the allocation a whole number of large pages lets the system place
    // it on a large-page boundary, so that large pages cover all of it; the rest of the last
    // large page would be backed anyway.
    const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    const qsizetype capacity = (size + page + kLargePage - 1) / kLargePage * kLargePage - page;
    QByteArray image;
    image.reserve(capacity);
    // The advice comes before anything past the first page is written, the end mark that
    // resize puts after the last byte included.
    const auto first = (reinterpret_cast<std::uintptr_t>(image.data()) + page - 1) &
                       ~std::uintptr_t(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(image.data()) + std::uintptr_t(capacity);
    if (end > first) // advice only: without large pages the read works as before
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~std::uintptr_t(page - 1),
                  MADV_HUGEPAGE);
    image.resize(size); // leaves the bytes uninitialised
    return image;
}

} // namespace zarn
