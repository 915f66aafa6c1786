#include "edit/ReorderedUsers.h"

#include "userfile/ImageBuffer.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

// A user and the first eight bytes of its sort key as one number: most comparisons end there.
struct KeyedUser {
    std::uint64_t head;
    std::uint32_t user;
};

} // namespace

std::vector<std::uint32_t> sortedOrder(const UserFile& list, const SortSpec& sortSpec) {
    const std::size_t count = list.userCount;
    // Every key in one block, padded with zeros to a whole number of eight-byte words, so that
    // the comparisons read memory that stays in the processor's cache.
    const std::size_t stride = std::max<std::size_t>(8, (sortKeyLength(sortSpec) + 7) / 8 * 8);
    std::vector<std::uint8_t> keys(count * stride, 0);
    std::vector<KeyedUser> users(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* key = keys.data() + i * stride;
        writeSortKey(key, list.readRecord(i), sortSpec);
        std::uint64_t head = 0;
        for (std::size_t k = 0; k < 8; ++k)
            head = (head << 8) | key[k];
        users[i] = {head, std::uint32_t(i)};
    }
    const auto before = [&](const KeyedUser& a, const KeyedUser& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return std::memcmp(keys.data() + a.user * stride + 8, keys.data() + b.user * stride + 8,
                           stride - 8) < 0;
    };
    // Equal users keep their order both ways.
    if (sortSpec.ascending)
        std::stable_sort(users.begin(), users.end(), before);
    else
        std::stable_sort(users.begin(), users.end(),
                         [&](const KeyedUser& a, const KeyedUser& b) { return before(b, a); });
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = users[i].user;
    return order;
}

ReorderedUsers reorderedUsers(const UserFile& list, const SortSpec& sortSpec) {
    ReorderedUsers sorted;
    sorted.order = sortedOrder(list, sortSpec);
    const std::size_t count = sorted.order.size();
    const std::size_t length = list.recordLength;
    const auto* from = reinterpret_cast<const std::uint8_t*>(list.image.constData());
    sorted.image = freshImageBuffer(list.image.size());
    auto* to = reinterpret_cast<std::uint8_t*>(sorted.image.data());
    // Every entry is built anew from its record; the marks move with the records.
    sorted.entries = list.entries;
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        // The records are read out of order: asked for a few ahead, they need not be waited on.
        if (i + kAhead < count) {
            const std::uint8_t* next = from + std::size_t(sorted.order[i + kAhead]) * length;
            for (std::size_t line = 0; line < length; line += 64)
                __builtin_prefetch(next + line);
        }
        std::memcpy(to + i * length, from + std::size_t(sorted.order[i]) * length, length);
        const UserRecordView rec(to + i * length, length);
        UserEntry& entry = sorted.entries[i];
        describeEntry(entry, rec);
        entry.markedDeleted = rec.isDeleted();
        entry.changed = 1;
        sorted.marked += entry.markedDeleted ? 1 : 0;
    }
    const std::size_t whole = count * length;
    std::memcpy(to + whole, from + whole, std::size_t(list.image.size()) - whole);
    return sorted;
}

} // namespace zarn
