#pragma once

#include "app/ColumnRanks.h"
#include "app/ListFilter.h"

#include <QAbstractProxyModel>
#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace zarn {

class ListSource;

// The user list as the sysop looks at it: the rows the filter lets through, in the order of
// the column chosen by a click on its heading (or in the source's order). Nothing of the
// source changes, and no row is marked changed. The source is a ListSource: the filter reads
// its folded texts, and the order its columns' ranks, which are made on other threads as soon
// as the rows are there and kept until the column's values change.
//
// The rows shown stay as they are while their texts change: a row edited so that the filter
// would no longer show it stays until the filter or the order is changed, so that stepping
// through a filtered list is not thrown off by the edits made on the way.
class UserListProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit UserListProxy(QObject* parent = nullptr);
    ~UserListProxy() override;

    void setSourceModel(QAbstractItemModel* source) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    // The source's headings (the view draws the order's arrow).
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows the rows that hold every word of `text` (ListFilter); an empty text shows all.
    void setFilterText(const QString& text);
    QString filterText() const { return m_filterText; }
    // Orders the rows by `column` (texts by the locale's collation, letter case aside; ties in
    // the source's order); column -1 gives the source's order. Waits for the column's ranks
    // when they are still being made.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // A click on a heading: ascending, or descending when the rows are (or are about to be)
    // ascending by that column already. The rows are ordered at once when the column's ranks
    // are ready, otherwise as soon as they are, without waiting for them.
    void sortByHeading(int column);
    // Whether the ranks of `column` for the rows as they are now are made.
    bool ranksReady(int column) const;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int sourceRowAt(int row) const { return m_shown[std::size_t(row)]; }
    // The row that shows source row `sourceRow`, or -1 when the filter hides it.
    int rowOfSource(int sourceRow) const;

Q_SIGNALS:
    // The shown rows or their order changed; also after the source was filled anew, which
    // gives the source's order back.
    void shownRowsChanged();

private:
    void sourceAboutToChange();
    void sourceChanged();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void sourceRowsAppended(int first, int last);
    // Shows `rows` (source rows, in display order), keeping selections and the current row on
    // the rows that stay.
    void show(std::vector<int> rows);
    std::vector<int> filtered(const std::vector<int>& candidates);
    // Starts making the ranks of `column` unless they are made or being made.
    void startRanking(int column);
    // Drops the ranks of the columns `first` to `last` (their values changed) and starts them
    // again.
    void restartRanking(int first, int last);
    void sortWhenRanked();

    using Ranks = std::shared_ptr<const ColumnRanks>;
    const ListSource* m_source = nullptr;
    std::vector<QFuture<Ranks>> m_ranks; // by column; not valid when none is being made
    struct SortRequest {
        int column;
        Qt::SortOrder order;
    };
    std::optional<SortRequest> m_pendingSort; // a heading click waiting for its ranks
    QString m_filterText;
    ListFilter m_filter;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    std::vector<int> m_order; // every source row, in the current order
    std::vector<int> m_shown; // the rows of m_order the filter lets through
    std::vector<int> m_rowOf; // source row -> shown row, or -1

    bool m_resetting = false;
    bool m_appending = false;
};

} // namespace zarn
