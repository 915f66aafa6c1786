#pragma once

#include "app/ListFilter.h"

#include <QAbstractProxyModel>
#include <QList>

#include <cstdint>
#include <vector>

namespace zarn {

// The role in which a source model gives a cell's value for ordering: a number for the
// columns that hold numbers, dates and times; nothing for texts, which are ordered by their
// shown text.
inline constexpr int kSortRole = Qt::UserRole + 1;

// The user list as the sysop looks at it: the rows the filter lets through, in the order of
// the column chosen by a click on its heading (or in the source's order). Nothing of the
// source changes, and no row is marked changed.
//
// The rows shown stay as they are while their texts change: a row edited so that the filter
// would no longer show it stays until the filter or the order is changed, so that stepping
// through a filtered list is not thrown off by the edits made on the way.
class UserListProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    // The filter looks at the texts of `filterColumns`.
    explicit UserListProxy(QList<int> filterColumns, QObject* parent = nullptr);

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
    // the source's order); column -1 gives the source's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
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
    void buildStaleHaystacks();
    QByteArrayView haystack(int sourceRow) const;

    QList<int> m_filterColumns;
    QString m_filterText;
    ListFilter m_filter;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    std::vector<int> m_order; // every source row, in the current order
    std::vector<int> m_shown; // the rows of m_order the filter lets through
    std::vector<int> m_rowOf; // source row -> shown row, or -1

    // The folded texts of every source row, one after the other; a row whose texts changed is
    // stale and gets its new texts appended when the filter next needs them.
    QByteArray m_haystacks;
    std::vector<std::uint32_t> m_haystackAt;
    std::vector<std::uint32_t> m_haystackLength;
    std::vector<int> m_staleRows;
    std::vector<bool> m_stale;
    bool m_resetting = false;
    bool m_appending = false;
};

} // namespace zarn
