#include "edit/ReorderedUsers.h"

#include "edit/GatherRecords.h"
#include "edit/SortOrder.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>
#include <thread>

namespace zarn {
namespace {

// How much of the sort's order is final, handed from the sort to the thread that moves the
// records as their places become known.
class SettledPart {
public:
    void publish(std::size_t end) {
        m_end.store(end, std::memory_order_release);
        m_end.notify_one();
    }
    // The sort failed: no more of the order will become final.
    void abandon() { publish(kAbandoned); }
    // Waits until the first `end` elements are final; false once the sort was abandoned.
    bool reached(std::size_t end) {
        std::size_t now = m_end.load(std::memory_order_acquire);
        while (now < end) {
            m_end.wait(now, std::memory_order_acquire);
            now = m_end.load(std::memory_order_acquire);
        }
        return now != kAbandoned;
    }

private:
    static constexpr std::size_t kAbandoned = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> m_end{0};
};

} // namespace

ReorderedUsers reorderedUsers(const UserFile& list, const SortSpec& sortSpec) {
    const std::size_t count = list.userCount;
    const std::size_t length = list.recordLength;
    const auto* base = reinterpret_cast<const std::uint8_t*>(list.image.constData());
    std::vector<std::uint32_t> order(count);
    RecordGather gather(list.image, length);
    // Every entry is built anew from its record, while the record is in the cache for the
    // move; the marks move with the records.
    std::vector<UserEntry> entries = list.entries;
    // The records are moved a chunk at a time, by whichever thread takes the chunk first.
    constexpr std::size_t kChunk = 2048;
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    std::atomic<std::size_t> nextChunk{0};
    // Moves chunks until none is left, once `settledTo(end)` says that the users up to
    // `end` stand where they stay; answers how many of the users it moved are marked.
    const auto moveChunks = [&](const auto& settledTo) {
        std::uint32_t marked = 0;
        for (std::size_t c; (c = nextChunk.fetch_add(1)) < chunks;) {
            const std::size_t first = c * kChunk;
            const std::size_t end = std::min(count, first + kChunk);
            if (!settledTo(end))
                break;
            gather.range(order, first, end, [&](std::size_t i, const std::uint8_t* record) {
                const UserRecordView rec(record, length);
                UserEntry& entry = entries[i];
                describeEntry(entry, rec);
                entry.markedDeleted = rec.isDeleted();
                entry.changed = 1;
                marked += entry.markedDeleted ? 1 : 0;
            });
        }
        return marked;
    };
    // On a board larger than the processor's cache the move waits on memory: there a
    // thread of its own moves the users whose places are settled while the others are
    // still being sorted. On a smaller one they are moved here afterwards, while they are
    // still in this processor's cache.
    SettledPart settledPart;
    std::uint32_t markedByMover = 0;
    std::jthread mover;
    if (std::size_t(list.image.size()) >= gather::kStreamedFrom) {
        try {
            mover = std::jthread([&] {
                // The new image's pages are taken from the system while the keys are read.
                gather.populate();
                markedByMover =
                    moveChunks([&](std::size_t upTo) { return settledPart.reached(upTo); });
            });
        } catch (const std::system_error&) {
            // No thread to be had: all of it here afterwards.
        }
    }
    const auto settled = [&](std::size_t end) { settledPart.publish(end); };
    try {
        sortUserOrder(order, base, length, sortSpec, settled);
    } catch (...) {
        settledPart.abandon();
        throw;
    }
    std::uint32_t marked = moveChunks([](std::size_t) { return true; });
    if (mover.joinable())
        mover.join();
    marked += markedByMover;
    return {std::move(order), gather.finish(count), std::move(entries), marked};
}

} // namespace zarn
