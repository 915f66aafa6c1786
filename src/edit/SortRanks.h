#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn {

class SortKey;

// Whether the keys of the `count` users repeat so much (judged from a sample of them) that
// ranking them by hashing beats sorting every user's key.
bool keysRepeat(const SortKey& key, std::size_t count);

// The rank of every one of the `count` users' keys: equal keys share a rank, ranks rise with
// the keys. Equal keys are found by hashing, read in one pass over the records in their order,
// so only the distinct keys are kept and sorted. Throws std::bad_alloc.
std::vector<std::uint32_t> keyRanks(const SortKey& key, std::size_t count);

// Reorders `order` stably by the users' ranks (a counting sort).
void stableByRank(std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& rank);

} // namespace zarn
