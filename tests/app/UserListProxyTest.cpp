/*
 * Checks how a UserListProxy filters and sorts the rows of a source model without touching the
 * source. A small in-memory table stands in for the user list: it hands the proxy a folded search
 * text for each row and a job that ranks a column. Each test sets a filter or a sort order, or
 * changes the table, and then compares the source row numbers shown, from top to bottom. The table
 * must renew its search texts before it signals a change, since the proxy may read them as soon as
 * the signal arrives.
 */
#include "app/UserListProxy.h"
#include "app/ListSource.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Rows of texts; the filter looks at columns 0, 2 and 3; column 1 holds numbers, ordered as
// numbers.
class TextTable : public QAbstractTableModel, public ListSource {
public:
    // Change these through fill, append or change: a direct write would leave m_filterTexts stale
    // and send no signal.
    std::vector<QStringList> rows;

    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            return rows[std::size_t(index.row())][index.column()];
        return {};
    }
    // A view into m_filterTexts, not a copy: it holds only until that row's text is replaced.
    QByteArrayView filterText(int row) const override { return m_filterTexts[std::size_t(row)]; }
    // The job carries its own copy of the column's texts, so it can run after the table has
    // changed, or away from it, and still ranks the texts as they were when it was asked for.
    std::function<ColumnRanks()> rankingJob(int column) const override {
        std::vector<QString> texts;
        for (const QStringList& row : rows)
            texts.push_back(row[column]);
        return [texts, column] {
            if (column != 1)
                return rankTexts(texts);
            std::vector<std::uint64_t> numbers;
            for (const QString& text : texts)
                numbers.push_back(text.toULongLong());
            return rankNumbers(numbers);
        };
    }

    // The rows go in first because folded() reads them, and both lists are complete before
    // endResetModel tells the listeners to read again.
    void fill(std::vector<QStringList> newRows) {
        beginResetModel();
        rows = std::move(newRows);
        m_filterTexts.clear();
        for (std::size_t r = 0; r < rows.size(); ++r)
            m_filterTexts.push_back(folded(r));
        endResetModel();
    }
    void append(QStringList row) {
        // Called before the row is added, so rowCount() is still the new row's index: with six
        // rows, the range is 6 to 6.
        beginInsertRows({}, rowCount(), rowCount());
        rows.push_back(std::move(row));
        m_filterTexts.push_back(folded(rows.size() - 1));
        endInsertRows();
    }
    // The search text is renewed before dataChanged goes out, so a listener never sees the new
    // cell with the old text.
    void change(int row, int column, const QString& text) {
        rows[std::size_t(row)][column] = text;
        m_filterTexts[std::size_t(row)] = folded(std::size_t(row));
        Q_EMIT dataChanged(index(row, column), index(row, column));
    }

private:
    // Leaves out column 1, so typing a number does not find a row by its number column.
    QByteArray folded(std::size_t r) const {
        return ListFilter::haystack({rows[r][0], rows[r][2], rows[r][3]});
    }
    std::vector<QByteArray> m_filterTexts;
};

// Name, number, location, Priv.
std::vector<QStringList> board() {
    return {
        {"M\u00fcller", "10", "K\u00f6ln", "NORMAL/"},   // 0
        {"M\u00dcLLER", "2", "Berlin", "NORMAL/A"},      // 1
        {"Muller", "2", "Bern", "SYSOP/AB"},             // 2
        {"\u00c4ngel", "33", "", "TWIT/"},               // 3
        {"smith", "2", "Smithfield, 555", "NORMAL/"},    // 4
        {"Smithers", "100", "555 Main St", "WORTHY/12"}, // 5
    };
}

// Source row numbers in the order shown, so a single comparison checks both which rows are there
// and their order.
std::vector<int> shown(const UserListProxy& proxy) {
    std::vector<int> rows;
    for (int r = 0; r < proxy.rowCount(); ++r)
        rows.push_back(proxy.sourceRowAt(r));
    return rows;
}

class UserListProxyTest : public ::testing::Test {
protected:
    // The table is declared before the proxy, so it is destroyed after it and outlives its user.
    TextTable table;
    UserListProxy proxy;

    void SetUp() override {
        table.fill(board());
        proxy.setSourceModel(&table);
    }
};

TEST_F(UserListProxyTest, FilterKeepsTheRowsHoldingEveryWord) {
    struct Case {
        const char* text;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5}},  {"   ", {0, 1, 2, 3, 4, 5}},
        {"m\u00fcller", {0, 1}},                      // any letter case
        {"M\u00dcLLER", {0, 1}},   {"muller", {2}},   // accents as typed
        {"\u00e4ngel", {3}},       {"smith", {4, 5}}, // in the name or the location
        {"smith 555", {4, 5}},                        // every word, each anywhere in the row
        {"smith   berlin", {}},    {"sysop/a", {2}},  // the Priv label
        {"ber", {1, 2}},           {"nothing-like-it", {}},
        {"smith555", {}}, // not across two texts
        {"k\u00f6ln normal", {0}},
    };
    for (const Case& c : cases) {
        // One proxy goes through all the cases, so each filter replaces the one before it. The
        // text comes back exactly as typed, even when it is only blanks.
        proxy.setFilterText(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(proxy), c.rows) << c.text;
        EXPECT_EQ(proxy.filterText(), QString::fromUtf8(c.text));
    }
}

// The typed texts grow, shrink and jump. Going from "smi" to "m" must bring rows back: two rows
// become five, so searching only the rows already shown would miss three of them. The fresh proxy
// has no earlier filter to lean on and gives the right answer to compare with.
TEST_F(UserListProxyTest, TypingOnAndBackGivesWhatAFreshFilterGives) {
    const char* keystrokes[] = {"s",      "sm",      "smi",      "smit",    "smith",
                                "smith ", "smith 5", "smith 55", "smith 5", "smith",
                                "smi",    "m",       "",         "mu",      "m"};
    for (const char* text : keystrokes) {
        proxy.setFilterText(QString::fromUtf8(text));
        UserListProxy fresh;
        fresh.setSourceModel(&table);
        fresh.setFilterText(QString::fromUtf8(text));
        EXPECT_EQ(shown(proxy), shown(fresh)) << text;
    }
}

TEST_F(UserListProxyTest, SortOrdersTheShownRowsWithTiesInFileOrder) {
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<int> rows;
    };
    const Case cases[] = {
        // Names by collation, case aside: Ängel, Muller, Müller, MÜLLER, smith, Smithers.
        {0, Qt::AscendingOrder, {3, 2, 0, 1, 4, 5}},
        {0, Qt::DescendingOrder, {5, 4, 0, 1, 2, 3}}, // Müller and MÜLLER are equal: file order
        {1, Qt::AscendingOrder, {1, 2, 4, 0, 3, 5}},  // numbers, not texts: 2 before 10
        {1, Qt::DescendingOrder, {5, 3, 0, 1, 2, 4}},
        {2, Qt::AscendingOrder, {3, 5, 1, 2, 0, 4}}, // the empty location first
        {-1, Qt::AscendingOrder, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // The sorts follow one another on the same proxy, yet ties must go by file order, not by
        // the order shown before. After names descending, the rows numbered 2 stand as 4, 1, 2;
        // sorting by number must give 1, 2, 4.
        proxy.sort(c.column, c.order);
        EXPECT_EQ(shown(proxy), c.rows) << c.column << " " << c.order;
        EXPECT_EQ(proxy.sortColumn(), c.column);
    }
    EXPECT_EQ(table.rows, board()); // the source is never reordered
}

TEST_F(UserListProxyTest, FilterAndSortGoTogether) {
    proxy.sort(1, Qt::DescendingOrder);
    proxy.setFilterText("smith");
    EXPECT_EQ(shown(proxy), (std::vector<int>{5, 4}));
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(shown(proxy), (std::vector<int>{4, 5}));
    // Rows that come back when the filter is cleared take their sorted places, not the end of the
    // list.
    proxy.setFilterText("");
    EXPECT_EQ(shown(proxy), (std::vector<int>{3, 2, 0, 1, 4, 5}));

    // Filled anew (a sort of the file, a revert): the file's order, the filter kept.
    proxy.setFilterText("m\u00fcller");
    table.fill(board());
    EXPECT_EQ(proxy.sortColumn(), -1);
    EXPECT_EQ(shown(proxy), (std::vector<int>{0, 1}));
}

TEST_F(UserListProxyTest, SelectionStaysOnTheRowsThatStayShown) {
    QItemSelectionModel selection(&proxy);
    // Nothing is filtered or sorted yet, so proxy rows 1 and 4 are also source rows 1 and 4.
    selection.select(proxy.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(proxy.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(proxy.index(4, 0), QItemSelectionModel::NoUpdate);

    proxy.setFilterText("smith"); // row 1 (MÜLLER) goes, row 4 (smith) stays
    // An assertion that ends the test, because the next line takes the first element and must not
    // run on an empty list.
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(proxy.sourceRowAt(selection.selectedRows()[0].row()), 4);
    EXPECT_EQ(proxy.sourceRowAt(selection.currentIndex().row()), 4);

    // Smithers now comes first, so smith moves from proxy row 0 to row 1, and the selection has to
    // move with it.
    proxy.sort(0, Qt::DescendingOrder);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(proxy.sourceRowAt(selection.selectedRows()[0].row()), 4);
}

TEST_F(UserListProxyTest, AnEditedRowStaysUntilTheFilterChanges) {
    proxy.setFilterText("smith");
    // After these two edits row 4 no longer holds "smith" anywhere, but an edit alone must not
    // make the row vanish under the user.
    table.change(4, 0, "Jones");
    table.change(4, 2, "Nowhere");
    EXPECT_EQ(shown(proxy), (std::vector<int>{4, 5}));
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "Jones");
    proxy.setFilterText("smithe");
    EXPECT_EQ(shown(proxy), (std::vector<int>{5}));
    proxy.setFilterText("jon");
    EXPECT_EQ(shown(proxy), (std::vector<int>{4}));
    // Many edits leave the texts right after the store is tidied up.
    for (int k = 0; k < 50; ++k)
        table.change(k % 6, 0, QStringLiteral("Name%1").arg(k));
    proxy.setFilterText("name4");
    EXPECT_EQ(shown(proxy), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    proxy.setFilterText("name49");
    EXPECT_EQ(shown(proxy), (std::vector<int>{1}));
}

TEST_F(UserListProxyTest, HeadingsStayWhenNothingIsShown) {
    table.setHeaderData(0, Qt::Horizontal, "Real Name");
    proxy.setFilterText("nothing-like-it");
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.columnCount(), 4);
    // A source row that the filter hides has no place in the proxy, so it maps to an invalid
    // index.
    EXPECT_FALSE(proxy.mapFromSource(table.index(0, 0)).isValid());
}

TEST_F(UserListProxyTest, RowsAppendedJoinTheEndKeepingOrderFilterAndSelection) {
    proxy.sort(1, Qt::DescendingOrder);
    proxy.setFilterText("smith");
    QItemSelectionModel selection(&proxy);
    selection.select(proxy.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Becomes source row 6 and matches the filter. Its 7 would sort before smith's 2, but it goes
    // to the end, so the rows on screen keep their places. Jones, row 7, stays hidden.
    table.append({"Smithson", "7", "", ""});
    table.append({"Jones", "8", "", ""});
    EXPECT_EQ(shown(proxy), (std::vector<int>{5, 4, 6}));
    EXPECT_EQ(proxy.sortColumn(), 1);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(proxy.sourceRowAt(selection.selectedRows()[0].row()), 4);
    proxy.setFilterText("");
    EXPECT_EQ(shown(proxy), (std::vector<int>{5, 3, 0, 1, 2, 4, 6, 7}));
    // Asking for the same column and order again is not skipped: it moves the appended rows to
    // their places, 8 and 7 between 10 and the 2s.
    proxy.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(shown(proxy), (std::vector<int>{5, 3, 0, 7, 6, 1, 2, 4}));
}

} // namespace
