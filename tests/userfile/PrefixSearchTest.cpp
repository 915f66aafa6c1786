#include "userfile/PrefixSearch.h"

#include <QString>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zarn;

namespace {

// Users as (name, alias) in the order of the walk.
template <typename Text> struct Walk {
    std::vector<std::pair<Text, Text>> users;
    std::pair<Text, Text> operator()(std::size_t k) const { return users[k]; }
};

// One rule for both kinds of text: the first user of the walk whose name, or else whose alias,
// begins with the text; the walk's order is the caller's. Only the letter case differs.
TEST(PrefixSearch, FirstNameOrAliasInTheWalksOrder) {
    const Walk<QByteArrayView> bytes{{{"Ann Lee", "zed"}, {"Bob", "john"}, {"John Smith", "J"}}};
    EXPECT_EQ(firstWithPrefix(3, bytes, QByteArrayView("JOHN")), 1u); // alias of an earlier user
    EXPECT_EQ(firstWithPrefix(3, bytes, QByteArrayView("john s")), 2u);
    EXPECT_EQ(firstWithPrefix(3, bytes, QByteArrayView("")), 0u);
    EXPECT_EQ(firstWithPrefix(3, bytes, QByteArrayView("Annie")), std::nullopt);
    EXPECT_EQ(firstWithPrefix(2, bytes, QByteArrayView("John S")), std::nullopt); // not walked
    EXPECT_EQ(firstWithPrefix(0, bytes, QByteArrayView("")), std::nullopt);

    const Walk<QString> shown{{{"Ann Lee", "zed"}, {"Bob", "john"}, {"John Smith", "J"}}};
    EXPECT_EQ(firstWithPrefix(3, shown, QStringView(u"JOHN")), 1u);
    EXPECT_EQ(firstWithPrefix(3, shown, QStringView(u"john s")), 2u);
}

// The record's bytes fold a-z only, so an accented capital (code page 437 0x90, E acute) does
// not find its small letter (0x82); the texts the list shows fold every letter.
TEST(PrefixSearch, EachKindOfTextKeepsItsCaseRule) {
    const Walk<QByteArrayView> bytes{{{"\x82mile", ""}, {"\x90mile", ""}}};
    EXPECT_EQ(firstWithPrefix(2, bytes, QByteArrayView("\x90")), 1u);
    EXPECT_EQ(firstWithPrefix(2, bytes, QByteArrayView("\x82MILE")), 0u);
    const Walk<QString> shown{{{QString::fromUtf8("émile"), ""}, {QString::fromUtf8("Émile"), ""}}};
    EXPECT_EQ(firstWithPrefix(2, shown, QStringView(u"\u00C9")), 0u);
}

} // namespace
