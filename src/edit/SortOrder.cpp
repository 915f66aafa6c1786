#include "edit/SortOrder.h"

#include "userfile/UserRecord.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

// The sort works on a byte key per user, built so that comparing two keys as unsigned bytes
// orders exactly as compareUsers: texts folded a-z to A-Z with the sign bit flipped (so
// signed order becomes unsigned order) and blank after their NUL, numbers big-endian with the
// sign bit of a signed value flipped, stamps as date word then time word.
struct KeyPart {
    std::uint16_t code = 0; // a primary code, or 0 for none
    std::uint16_t width = 0;
};

KeyPart keyPart(std::uint16_t primaryCode) {
    switch (primaryCode) {
    case sortkey::name:
        return {primaryCode, field::name.width};
    case sortkey::alias:
        return {primaryCode, field::alias.width};
    case sortkey::phone:
        return {primaryCode, field::phone.width};
    case sortkey::location:
        return {primaryCode, field::location.width};
    case sortkey::priv:
    case sortkey::calls:
        return {primaryCode, 2};
    case sortkey::lastCall:
        return {primaryCode, 4};
    default:
        return {};
    }
}

void putTextKey(const UserRecord& r, TextField f, std::uint8_t* out) {
    const std::uint8_t* p = r.holds(f.offset, f.width) ? r.data() + f.offset : nullptr;
    std::uint16_t i = 0;
    for (; p && i < f.width && p[i] != 0; ++i)
        out[i] = std::uint8_t(std::uint8_t(foldedSortByte(p[i])) ^ 0x80);
    std::memset(out + i, 0x80, f.width - i);
}

void putWord(std::uint16_t v, std::uint8_t* out) {
    out[0] = std::uint8_t(v >> 8);
    out[1] = std::uint8_t(v);
}

void putKey(const UserRecord& r, std::uint16_t code, std::uint8_t* out) {
    switch (code) {
    case sortkey::name:
        return putTextKey(r, field::name, out);
    case sortkey::alias:
        return putTextKey(r, field::alias, out);
    case sortkey::phone:
        return putTextKey(r, field::phone, out);
    case sortkey::location:
        return putTextKey(r, field::location, out);
    case sortkey::priv:
        return putWord(std::uint16_t(std::uint16_t(r.get(field::priv)) ^ 0x8000), out);
    case sortkey::calls:
        return putWord(r.get(field::timesCalled), out);
    case sortkey::lastCall: {
        const PackedStamp s = r.stamp(field::lastCall);
        putWord(s.date, out);
        putWord(s.time, out + 2);
        return;
    }
    default:
        return;
    }
}

// A 64-bit hash of a key, eight bytes at a time.
std::uint64_t hashKey(const std::uint8_t* key, std::size_t width) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ width;
    std::size_t at = 0;
    for (; at + 8 <= width; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, key + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    std::uint64_t last = 0;
    std::memcpy(&last, key + at, width - at);
    hash = (hash ^ last) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 29);
}

// The rank of every user's key for one key part: users with equal keys share a rank, and
// ranks rise with the keys. Equal keys are found by hashing, so only the distinct keys are
// kept, compared and sorted; a user file holds many repeated names, locations and call counts.
std::vector<std::uint32_t> keyRanks(const std::uint8_t* base, std::size_t count, std::size_t length,
                                    KeyPart part) {
    const std::size_t width = part.width;
    std::vector<std::uint8_t> distinctKeys;    // one key per distinct key, in order of appearance
    std::vector<std::uint64_t> hashes;         // of the distinct keys
    std::vector<std::uint32_t> table(1024, 0); // distinct key number + 1, or 0 for a free slot
    std::vector<std::uint32_t> ids(count);     // the distinct key number of every user
    std::vector<std::uint8_t> key(width + 1);
    auto distinctKey = [&](std::uint32_t d) {
        return distinctKeys.data() + std::size_t(d) * width;
    };
    auto slotFor = [&](std::uint64_t hash) { return std::size_t(hash) & (table.size() - 1); };

    for (std::size_t i = 0; i < count; ++i) {
        putKey(UserRecord(const_cast<std::uint8_t*>(base) + i * length, length), part.code,
               key.data());
        const std::uint64_t hash = hashKey(key.data(), width);
        std::size_t slot = slotFor(hash);
        for (;;) {
            const std::uint32_t entry = table[slot];
            if (entry == 0) {
                const auto d = std::uint32_t(hashes.size());
                distinctKeys.insert(distinctKeys.end(), key.begin(), key.begin() + width);
                hashes.push_back(hash);
                ids[i] = d;
                table[slot] = d + 1;
                if (hashes.size() * 2 > table.size()) { // keep the table at most half full
                    table.assign(table.size() * 2, 0);
                    for (std::uint32_t e = 0; e < hashes.size(); ++e) {
                        std::size_t s = slotFor(hashes[e]);
                        while (table[s] != 0)
                            s = (s + 1) & (table.size() - 1);
                        table[s] = e + 1;
                    }
                }
                break;
            }
            if (hashes[entry - 1] == hash &&
                std::memcmp(distinctKey(entry - 1), key.data(), width) == 0) {
                ids[i] = entry - 1;
                break;
            }
            slot = (slot + 1) & (table.size() - 1);
        }
    }

    std::vector<std::uint32_t> byKey(hashes.size());
    for (std::uint32_t d = 0; d < byKey.size(); ++d)
        byKey[d] = d;
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t x, std::uint32_t y) {
        return std::memcmp(distinctKey(x), distinctKey(y), width) < 0;
    });
    std::vector<std::uint32_t> rankOf(byKey.size());
    for (std::uint32_t r = 0; r < byKey.size(); ++r)
        rankOf[byKey[r]] = r;
    for (std::uint32_t& id : ids)
        id = rankOf[id];
    return ids;
}

// Reorders `order` stably by the users' ranks (a counting sort).
void stableByRank(std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& rank,
                  bool ascending) {
    std::uint32_t top = 0;
    for (std::uint32_t r : rank)
        top = std::max(top, r);
    std::vector<std::uint32_t> start(std::size_t(top) + 2, 0);
    auto bucket = [&](std::uint32_t user) { return ascending ? rank[user] : top - rank[user]; };
    for (std::uint32_t user : order)
        ++start[bucket(user) + 1];
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<std::uint32_t> sorted(order.size());
    for (std::uint32_t user : order)
        sorted[start[bucket(user)]++] = user;
    order.swap(sorted);
}

} // namespace

std::vector<std::uint32_t> sortedUserOrder(const std::uint8_t* base, std::size_t count,
                                           std::size_t length, const SortSpec& sortSpec) {
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i)
        order[i] = i;
    const bool ascending = sortSpec.ascending != 0;
    if (sortSpec.secondary >= sortkey::firstSecondary &&
        sortSpec.secondary <= sortkey::lastSecondary) {
        const KeyPart part = keyPart(std::uint16_t(sortSpec.secondary - sortkey::secondaryOffset));
        stableByRank(order, keyRanks(base, count, length, part), ascending);
    }
    if (sortSpec.primary >= sortkey::firstPrimary && sortSpec.primary <= sortkey::lastPrimary)
        stableByRank(order, keyRanks(base, count, length, keyPart(sortSpec.primary)), ascending);
    return order;
}

void permuteRecords(std::uint8_t* base, std::size_t length, std::vector<std::uint32_t>& order,
                    std::uint8_t* buffer) {
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        std::memcpy(buffer, base + start * length, length);
        std::uint32_t hole = start;
        while (order[hole] != start) {
            const std::uint32_t from = order[hole];
            // The cycle jumps through the image; fetch the records a few steps ahead.
            std::uint32_t ahead = from;
            for (int step = 0; step < 4 && ahead != start; ++step)
                ahead = order[ahead];
            for (std::size_t line = 0; line < length; line += 64)
                __builtin_prefetch(base + std::size_t(ahead) * length + line);
            std::memcpy(base + std::size_t(hole) * length, base + std::size_t(from) * length,
                        length);
            order[hole] = hole;
            hole = from;
        }
        std::memcpy(base + std::size_t(hole) * length, buffer, length);
        order[hole] = hole;
    }
}

} // namespace zarn
