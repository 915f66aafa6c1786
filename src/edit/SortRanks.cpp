/*
 * Sorts users by giving each distinct key a rank, which pays when many users share keys.
 * keysRepeat judges that from a sample, keyRanks numbers the distinct keys through a hash table,
 * sorts only those and turns the numbers into ranks, and stableByRank places the users by rank.
 * keyRanks reads keys into a buffer of kMaxWords words without checking their width, so
 * keysRepeat, which turns down wider keys, has to be asked first.
 */
#include "edit/SortRanks.h"

#include "edit/SortKey.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

constexpr std::size_t kMaxWords = 8;

std::uint64_t hashWords(const std::uint64_t* w, std::size_t n) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (std::size_t k = 0; k < n; ++k) {
        hash = (hash ^ w[k]) * 0xFF51AFD7ED558CCDull;
        // The multiplication carries differences only towards higher bits; this brings them back
        // down to the low bits, from which the table slot is taken.
        hash ^= hash >> 32;
    }
    return hash;
}

// Distinct keys by hashing: `id(w)` is the number of the distinct key `w`, counted in order of
// first appearance.
class DistinctKeys {
public:
    explicit DistinctKeys(std::size_t words) : m_words(words), m_table(1024, 0) {}

    std::uint32_t id(const std::uint64_t* w) {
        const std::uint64_t hash = hashWords(w, m_words);
        std::size_t slot = std::size_t(hash) & (m_table.size() - 1);
        for (;;) {
            const std::uint32_t entry = m_table[slot];
            if (entry == 0)
                return add(w, hash, slot);
            // The stored hash is a quick filter; the words decide, so two keys with the same hash
            // keep separate numbers.
            if (m_hashes[entry - 1] == hash && std::equal(w, w + m_words, key(entry - 1)))
                return entry - 1;
            slot = (slot + 1) & (m_table.size() - 1);
        }
    }
    std::size_t size() const { return m_hashes.size(); }
    const std::uint64_t* key(std::uint32_t d) const { return m_keys.data() + d * m_words; }

private:
    std::uint32_t add(const std::uint64_t* w, std::uint64_t hash, std::size_t slot) {
        const auto d = std::uint32_t(m_hashes.size());
        m_keys.insert(m_keys.end(), w, w + m_words);
        m_hashes.push_back(hash);
        m_table[slot] = d + 1;
        // The 513th key doubles the 1024 slots to 2048. Free slots therefore remain, which ends
        // the probing in id(), and the size stays a power of two, as the masks need.
        if (m_hashes.size() * 2 > m_table.size()) { // at most half full
            m_table.assign(m_table.size() * 2, 0);
            for (std::uint32_t e = 0; e < m_hashes.size(); ++e) {
                std::size_t s = std::size_t(m_hashes[e]) & (m_table.size() - 1);
                while (m_table[s] != 0)
                    s = (s + 1) & (m_table.size() - 1);
                m_table[s] = e + 1;
            }
        }
        return d;
    }

    std::size_t m_words;
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint64_t> m_hashes;
    std::vector<std::uint32_t> m_table; // distinct key number + 1, or 0 for a free slot
};

} // namespace

bool keysRepeat(const SortKey& key, std::size_t count) {
    constexpr std::size_t kSample = 512;
    if (count < 4 * kSample || key.words() > kMaxWords)
        return false;
    DistinctKeys distinct(key.words());
    std::uint64_t w[kMaxWords];
    for (std::size_t k = 0; k < kSample; ++k) {
        // Spreads the sample evenly over the records: with 5000 users the step is 9 and the last
        // one read is 4599.
        key.readWords(std::uint32_t(k * (count / kSample)), 0, w, key.words());
        distinct.id(w);
    }
    return distinct.size() * 2 < kSample;
}

std::vector<std::uint32_t> keyRanks(const SortKey& key, std::size_t count) {
    const std::size_t words = key.words();
    DistinctKeys distinct(words);
    std::vector<std::uint32_t> ids(count);
    std::uint64_t w[kMaxWords];
    for (std::size_t i = 0; i < count; ++i) {
        key.readWords(std::uint32_t(i), 0, w, words);
        ids[i] = distinct.id(w);
    }
    std::vector<std::uint32_t> byKey(distinct.size());
    for (std::uint32_t d = 0; d < byKey.size(); ++d)
        byKey[d] = d;
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t x, std::uint32_t y) {
        return std::lexicographical_compare(distinct.key(x), distinct.key(x) + words,
                                            distinct.key(y), distinct.key(y) + words);
    });
    // Inverts byKey: if it is {2, 0, 1}, key 2 gets rank 0, key 0 rank 1 and key 1 rank 2.
    std::vector<std::uint32_t> rankOf(byKey.size());
    for (std::uint32_t r = 0; r < byKey.size(); ++r)
        rankOf[byKey[r]] = r;
    for (std::uint32_t& id : ids)
        id = rankOf[id];
    return ids;
}

void stableByRank(std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& rank) {
    std::uint32_t top = 0;
    for (std::uint32_t r : rank)
        top = std::max(top, r);
    // Counts go one place up, so that the running sums give each rank's first position. For order
    // {0, 1, 2} with ranks {1, 0, 1}, the counts {0, 1, 2} become {0, 1, 3}, and the users come
    // out as {1, 0, 2}. Users of equal rank keep their order because `order` is walked from the
    // front.
    std::vector<std::uint32_t> start(std::size_t(top) + 2, 0);
    for (std::uint32_t user : order)
        ++start[rank[user] + 1];
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<std::uint32_t> sorted(order.size());
    for (std::uint32_t user : order)
        sorted[start[rank[user]]++] = user;
    order.swap(sorted);
}

} // namespace zarn
