#include "userfile/LastRead.h"

#include "userfile/FileIo.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace zarn {
namespace {

// Byte ranges rewritten together when the slots between them are close: one write per file
// in the usual case, without rewriting much that is not being cleared.
constexpr std::int64_t kMergeGap = 4096;

void clearSlotsInFile(const QByteArray& path, const std::vector<std::uint16_t>& slots,
                      std::int64_t width) {
    LockedFile file;
    if (!file.open(path))
        return;
    const std::int64_t size = file.size();
    if (size <= 0)
        return;
    // Slots are sorted and unique, so the offsets rise.
    std::size_t i = 0;
    QByteArray span;
    while (i < slots.size() && std::int64_t(slots[i]) * width < size) {
        const std::int64_t start = std::int64_t(slots[i]) * width;
        std::size_t j = i;
        while (j + 1 < slots.size()) {
            const std::int64_t nextOffset = std::int64_t(slots[j + 1]) * width;
            if (nextOffset >= size ||
                nextOffset - (std::int64_t(slots[j]) * width + width) > kMergeGap)
                break;
            ++j;
        }
        const std::int64_t end = std::int64_t(slots[j]) * width + width; // may pass the size
        span.fill('\0', end - start);
        const std::int64_t existing = std::min(end, size) - start;
        if (file.readAt(start, span.data(), existing) != existing)
            return;
        for (std::size_t k = i; k <= j; ++k)
            std::fill_n(span.data() + (std::int64_t(slots[k]) * width - start), width, '\0');
        if (!file.writeAt(start, span.constData(), span.size()))
            return;
        i = j + 1;
    }
}

} // namespace

void clearLastReadSlots(const std::vector<LastReadFile>& files, std::vector<std::uint16_t> slots) {
    if (slots.empty())
        return;
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    // The files are independent of each other: clear them on a few threads at once.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            clearSlotsInFile(files[i].path, slots, files[i].width);
    };
    const std::size_t threads = std::min<std::size_t>(
        {8, std::max(1u, std::thread::hardware_concurrency()), (files.size() + 15) / 16});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

} // namespace zarn
