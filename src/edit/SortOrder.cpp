#include "edit/SortOrder.h"

#include "edit/SortKey.h"
#include "edit/SortRanks.h"
#include "userfile/UserRecord.h"

#include <algorithm>
#include <utility>

namespace zarn {
namespace {

// A user with the key bytes being sorted on (`word`) and the eight after them (`next`).
struct WordItem {
    std::uint64_t word;
    std::uint64_t next;
    std::uint32_t user;
};

// Stable radix sort of `n` items by `word`, whose bytes above `bytes` they all share. A byte
// that all items share is skipped. Many items are first split by their top byte, so that each
// part is sorted while it stays in the processor's cache.
void radixByWord(WordItem* items, std::size_t n, int bytes, WordItem* scratch) {
    constexpr std::size_t kCached = 4096;
    if (n < 2 || bytes == 0)
        return;
    if (n > kCached) {
        const int shift = 8 * (bytes - 1);
        std::size_t count[257] = {};
        for (std::size_t k = 0; k < n; ++k)
            ++count[((items[k].word >> shift) & 0xFF) + 1];
        if (count[((items[0].word >> shift) & 0xFF) + 1] != n) {
            for (int v = 1; v <= 256; ++v)
                count[v] += count[v - 1];
            std::size_t at[256];
            std::copy(count, count + 256, at);
            for (std::size_t k = 0; k < n; ++k)
                scratch[at[(items[k].word >> shift) & 0xFF]++] = items[k];
            std::copy(scratch, scratch + n, items);
            for (int v = 0; v < 256; ++v)
                radixByWord(items + count[v], count[v + 1] - count[v], bytes - 1, scratch);
            return;
        }
        return radixByWord(items, n, bytes - 1, scratch);
    }
    std::size_t counts[8][256] = {};
    for (std::size_t k = 0; k < n; ++k)
        for (int b = 0; b < bytes; ++b)
            ++counts[b][(items[k].word >> (8 * b)) & 0xFF];
    WordItem* from = items;
    WordItem* to = scratch;
    for (int b = 0; b < bytes; ++b) {
        std::size_t* count = counts[b];
        if (count[(from[0].word >> (8 * b)) & 0xFF] == n)
            continue;
        std::size_t at = 0;
        for (int v = 0; v < 256; ++v)
            at += std::exchange(count[v], at);
        for (std::size_t k = 0; k < n; ++k)
            to[count[(from[k].word >> (8 * b)) & 0xFF]++] = from[k];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

// Sorts `n` items stably by `word`.
void sortItems(WordItem* items, std::size_t n, WordItem* scratch) {
    if (n > 32) {
        radixByWord(items, n, 8, scratch);
        return;
    }
    for (std::size_t k = 1; k < n; ++k) { // fewer moves than a radix pass
        const WordItem item = items[k];
        std::size_t j = k;
        for (; j > 0 && items[j - 1].word > item.word; --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

// Calls `run(start, count)` for every run of more than one item with equal words.
template <typename Run> void forEachTie(const WordItem* items, std::size_t n, Run run) {
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && items[end].word == items[start].word)
            ++end;
        if (end - start > 1)
            run(start, end - start);
        start = end;
    }
}

void sortByKeyFrom(std::uint32_t* users, std::size_t n, const SortKey& key, std::size_t from);

// Items for the `n` users at `users`: sixteen key bytes from `from` on.
void readItems(const std::uint32_t* users, std::size_t n, const SortKey& key, std::size_t from,
               WordItem* items) {
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n)
            key.prefetch(users[k + kAhead], from);
        std::uint64_t w[2];
        key.readWords(users[k], from, w, 2);
        items[k] = {w[0], w[1], users[k]};
    }
}

// Sorts the `n` items, of users whose keys agree on every byte before `from`, and writes their
// users in order to `users`: by the first eight bytes, the users that agree on them by the
// next eight, and those that agree on all sixteen again by the bytes after them.
void orderItems(WordItem* items, std::size_t n, WordItem* scratch, std::uint32_t* users,
                const SortKey& key, std::size_t from) {
    sortItems(items, n, scratch);
    std::vector<std::pair<std::size_t, std::size_t>> ties;
    forEachTie(items, n, [&](std::size_t start, std::size_t count) {
        WordItem* run = items + start;
        for (std::size_t k = 0; k < count; ++k)
            run[k].word = run[k].next;
        sortItems(run, count, scratch);
        forEachTie(run, count, [&](std::size_t at, std::size_t c) {
            if (!key.endedWithin(run[at].word, from + 8))
                ties.emplace_back(start + at, c);
        });
    });
    for (std::size_t k = 0; k < n; ++k)
        users[k] = items[k].user;
    for (const auto& [start, count] : ties)
        sortByKeyFrom(users + start, count, key, from + 16);
}

// Sorts the `n` users at `users` stably by their keys, which agree on every byte before
// `from`. Linear in the keys' bytes, so a board whose names share a long beginning
// ("Caller 10001", "Caller 10002") or repeat sorts as fast as any other, and each record is
// read once for most keys.
void sortByKeyFrom(std::uint32_t* users, std::size_t n, const SortKey& key, std::size_t from) {
    if (n < 2 || from >= key.width())
        return;
    std::vector<WordItem> items(n), scratch(n);
    readItems(users, n, key, from, items.data());
    orderItems(items.data(), n, scratch.data(), users, key, from);
}

// As sortByKeyFrom(users, n, key, 0), with the users first split by their keys' first byte
// and each part put in order by itself: `settled(end)` is told as soon as users[0] to
// users[end - 1] stand where they stay.
void sortByKeySettling(std::uint32_t* users, std::size_t n, const SortKey& key,
                       const SettledUsers& settled) {
    if (n < 2) {
        settled(n);
        return;
    }
    std::vector<WordItem> items(n), scratch(n);
    readItems(users, n, key, 0, items.data());
    std::size_t start[257] = {};
    for (std::size_t k = 0; k < n; ++k)
        ++start[(items[k].word >> 56) + 1];
    for (int v = 1; v <= 256; ++v)
        start[v] += start[v - 1];
    std::size_t at[256];
    std::copy(start, start + 256, at);
    for (std::size_t k = 0; k < n; ++k)
        scratch[at[items[k].word >> 56]++] = items[k];
    items.swap(scratch);
    for (int v = 0; v < 256; ++v) {
        const std::size_t first = start[v];
        const std::size_t count = start[v + 1] - first;
        if (count == 0)
            continue;
        orderItems(items.data() + first, count, scratch.data() + first, users + first, key, 0);
        settled(first + count);
    }
}

void stableByKey(std::vector<std::uint32_t>& order, const SortKey& key,
                 const SettledUsers& settled) {
    if (key.valid()) {
        // Both ways give the same order; ranking by hashing does less work when keys repeat.
        if (!keysRepeat(key, order.size())) {
            sortByKeySettling(order.data(), order.size(), key, settled);
            return;
        }
        stableByRank(order, keyRanks(key, order.size()));
    }
    settled(order.size());
}

} // namespace

void sortUserOrder(std::vector<std::uint32_t>& order, const std::uint8_t* base, std::size_t length,
                   const SortSpec& sortSpec, const SettledUsers& settled) {
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const bool ascending = sortSpec.ascending != 0;
    if (sortSpec.secondary >= sortkey::firstSecondary &&
        sortSpec.secondary <= sortkey::lastSecondary)
        stableByKey(order,
                    SortKey(base, length,
                            std::uint16_t(sortSpec.secondary - sortkey::secondaryOffset),
                            ascending),
                    [](std::size_t) {});
    stableByKey(order, SortKey(base, length, sortSpec.primary, ascending), settled);
}

} // namespace zarn
