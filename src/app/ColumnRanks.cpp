/*
 * Turns a column's values into ranks and ranks into a row order, so that the costly comparing is
 * done once and a change of direction needs only a counting pass. rankTexts compares collation
 * keys, rankNumbers plain integers. Both hand orderByRanks ranks that start at 0 without gaps,
 * which keeps its table of buckets small.
 */
#include "app/ColumnRanks.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace zarn {

QLocale collationLocale() {
    const QLocale system;
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : system;
}

ColumnRanks rankTexts(const std::vector<QString>& texts) {
    // Equal texts share one collation key: Del and Priv hold a handful of values.
    QHash<QString, std::uint32_t> distinct;
    // Points into texts, and a value's index here is the number distinct holds for it.
    std::vector<const QString*> values;
    ColumnRanks valueOf(texts.size());
    for (std::size_t r = 0; r < texts.size(); ++r) {
        auto it = distinct.constFind(texts[r]);
        if (it == distinct.constEnd()) {
            it = distinct.insert(texts[r], std::uint32_t(values.size()));
            values.push_back(&texts[r]);
        }
        valueOf[r] = *it;
    }
    distinct.clear();

    QCollator collator(collationLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(values.size());
    for (const QString* value : values)
        keys.push_back(collator.sortKey(*value));
    std::vector<std::uint32_t> sorted(values.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    ColumnRanks rankOf(values.size());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        // Different strings may compare equal and then share a rank: b, A, a give 1, 0, 0.
        if (k > 0 && keys[sorted[k - 1]].compare(keys[sorted[k]]) != 0)
            ++rank;
        rankOf[sorted[k]] = rank;
    }
    // Until here valueOf holds indexes into values, not ranks.
    for (std::uint32_t& r : valueOf)
        r = rankOf[r];
    return valueOf;
}

ColumnRanks rankNumbers(const std::vector<std::uint64_t>& values) {
    std::vector<std::uint64_t> distinct = values;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    ColumnRanks ranks(values.size());
    // The position among the sorted distinct values is the rank: 30, 10, 30 give 1, 0, 1.
    for (std::size_t r = 0; r < values.size(); ++r)
        ranks[r] = std::uint32_t(std::lower_bound(distinct.begin(), distinct.end(), values[r]) -
                                 distinct.begin());
    return ranks;
}

std::vector<int> orderByRanks(const ColumnRanks& ranks, bool descending) {
    const std::uint32_t top = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end());
    // Mirroring the buckets, not the finished order, keeps rows of equal rank in their own order.
    const auto bucket = [&](std::uint32_t rank) { return descending ? top - rank : rank; };
    // Counts go one place up, so the partial sum leaves each bucket's first place in start: ranks
    // 1, 0, 1 sum to 0, 1, 3 and give the order 1, 0, 2.
    std::vector<std::uint32_t> start(std::size_t(top) + 2, 0);
    for (const std::uint32_t rank : ranks)
        ++start[bucket(rank) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> order(ranks.size());
    for (std::size_t r = 0; r < ranks.size(); ++r)
        order[start[bucket(ranks[r])]++] = int(r);
    return order;
}

} // namespace zarn
