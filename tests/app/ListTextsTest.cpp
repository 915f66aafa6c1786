// The user list's filter texts and column ranks against the plain way of getting them: folding
// the texts the cells show, and a stable sort by collation keys.
#include "app/ColumnRanks.h"
#include "app/ListFilter.h"
#include "userfile/Cp437.h"
#include "userfile/UserRows.h"

#include <QCollator>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace zarn;

namespace {

QByteArray bytesFrom(int first, int last) {
    QByteArray bytes;
    for (int b = first; b <= last; ++b)
        bytes.append(char(b));
    return bytes;
}

// What the filter searched before the rows carried their folded texts.
QByteArray foldedCells(const UserRows& rows, std::size_t r) {
    using S = UserRows::Shown;
    return ListFilter::haystack({rows.shown(r, S::Name), rows.shown(r, S::Alias),
                                 rows.shown(r, S::Phone), rows.shown(r, S::Location),
                                 rows.shown(r, S::Priv)});
}

void expectFilterTextsAsCellsFold(const UserRows& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows.filterText(r), foldedCells(rows, r)) << "row " << r;
}

TEST(FilterTexts, EveryCodePageByteFoldsAsItsCharacterDoes) {
    // Every byte, once in each text column, and with the Priv labels of the privileges and keys.
    UserRows rows;
    const std::int16_t privs[] = {-2, 0, 2, 0x60, 0x7FFF};
    for (int k = 0; k < 5; ++k) {
        const QByteArray name = bytesFrom(k * 51, k * 51 + 50);
        const QByteArray alias = bytesFrom((k * 51 + 64) % 205, (k * 51 + 64) % 205 + 50);
        const QByteArray phone = bytesFrom(205, 255);
        const QByteArray location = bytesFrom(0, 255); // cut to 255 bytes, as the row keeps it
        rows.append({std::uint32_t(k), 0x80000001u << k, privs[k], 1, 2, 3, k % 2 == 0},
                    {name, alias, phone, location});
    }
    expectFilterTextsAsCellsFold(rows);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        EXPECT_EQ(QString::fromUtf8(cp437::foldedUtf8(std::uint8_t(b)).toByteArray()),
                  cp437::toUnicode(QByteArrayView(&byte, 1)).toCaseFolded())
            << b;
    }
}

TEST(FilterTexts, FollowTheRowsThroughUpdatesAppendsAndTidying) {
    UserRows rows;
    for (std::uint32_t i = 0; i < 4; ++i)
        rows.append({i, 0, 0, 0, 0, 0, false}, {"Name " + QByteArray::number(i), "a", "", ""});
    // Shorter and longer texts, a new Priv label and Del mark, many times over so that the
    // stores are tidied up on the way.
    for (int k = 0; k < 40; ++k) {
        UserRows changed;
        const QByteArray name = QByteArray(k % 7 + 1, char(0x80 + k)) + "\x9A"
                                                                        "BER";
        changed.append({std::uint32_t(k % 4), std::uint32_t(k), std::int16_t(k % 3 * 0x20), 0, 0, 0,
                        k % 2 == 1},
                       {name, k % 3 ? "X" : "LONGER ALIAS", "555", ""});
        rows.update(changed, k % 5 == 0);
        expectFilterTextsAsCellsFold(rows);
    }
    UserRows more;
    more.append({4, 0, 4, 0, 0, 0, true}, {"\x8E"
                                           "ngel",
                                           "", "", "K\x99ln"});
    rows.append(more);
    expectFilterTextsAsCellsFold(rows);
    EXPECT_TRUE(ListFilter(QString::fromUtf8("\u00e4NGEL k\u00d6ln")).matches(rows.filterText(4)));
}

// The order a stable sort by collation keys gives, case aside.
std::vector<int> sortedByKeys(const std::vector<QString>& texts, bool descending) {
    QCollator collator(collationLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    for (const QString& text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? keys[std::size_t(b)].compare(keys[std::size_t(a)]) < 0
                          : keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
    });
    return order;
}

TEST(ColumnRanks, OrderAsAStableSortByCollationKeysDoes) {
    // Few distinct texts in many letter cases and accents, so that ties are everywhere.
    const QString pieces[] = {"m\u00fcller", "M\u00dcLLER", "Muller",   "\u00c4ngel", "angel", "",
                              " ",           "Zoe",         "zo\u00eb", "-\u221a-",   "10",    "9",
                              "SYSOP/AB"};
    QRandomGenerator random(23);
    std::vector<QString> texts;
    for (int k = 0; k < 500; ++k)
        texts.push_back(pieces[random.bounded(int(std::size(pieces)))] +
                        (k % 3 ? QString() : pieces[random.bounded(int(std::size(pieces)))]));
    const ColumnRanks ranks = rankTexts(texts);
    for (const bool descending : {false, true})
        EXPECT_EQ(orderByRanks(ranks, descending), sortedByKeys(texts, descending)) << descending;

    std::vector<std::uint64_t> numbers;
    for (int k = 0; k < 500; ++k)
        numbers.push_back(std::uint64_t(random.bounded(40)) << (k % 2 ? 40 : 0));
    std::vector<int> up(numbers.size()), down(numbers.size());
    std::iota(up.begin(), up.end(), 0);
    std::iota(down.begin(), down.end(), 0);
    std::stable_sort(up.begin(), up.end(), [&](int a, int b) {
        return numbers[std::size_t(a)] < numbers[std::size_t(b)];
    });
    std::stable_sort(down.begin(), down.end(), [&](int a, int b) {
        return numbers[std::size_t(b)] < numbers[std::size_t(a)];
    });
    EXPECT_EQ(orderByRanks(rankNumbers(numbers), false), up);
    EXPECT_EQ(orderByRanks(rankNumbers(numbers), true), down);
    EXPECT_TRUE(orderByRanks(rankTexts({}), true).empty());
}

} // namespace
