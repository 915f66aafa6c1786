#include "app/UserListProxy.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace zarn {
namespace {

// The locale's collation; the plain C locale orders by character codes and minds letter
// case, so it gives way to English, which orders letters as a reader expects.
QLocale collationLocale() {
    const QLocale system;
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : system;
}

} // namespace

UserListProxy::UserListProxy(QList<int> filterColumns, QObject* parent)
    : QAbstractProxyModel(parent), m_filterColumns(std::move(filterColumns)) {}

void UserListProxy::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // The list model is filled anew as a whole; anything else that moves rows is taken
        // the same way.
        const auto before = [this] { sourceAboutToChange(); };
        const auto after = [this] { sourceChanged(); };
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, before);
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, before);
        // Rows added at the end (users the board appended) join the end of what is shown.
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this, before](const QModelIndex&, int first) {
                    m_appending = first == int(m_rowOf.size());
                    if (!m_appending)
                        before();
                });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, before);
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, before);
        connect(source, &QAbstractItemModel::modelReset, this, after);
        connect(source, &QAbstractItemModel::layoutChanged, this, after);
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this, after](const QModelIndex&, int first, int last) {
                    if (m_appending)
                        sourceRowsAppended(first, last);
                    else
                        after();
                });
        connect(source, &QAbstractItemModel::rowsRemoved, this, after);
        connect(source, &QAbstractItemModel::rowsMoved, this, after);
        connect(source, &QAbstractItemModel::dataChanged, this, &UserListProxy::sourceDataChanged);
        connect(source, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
    }
    m_resetting = true;
    sourceChanged();
}

QModelIndex UserListProxy::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex UserListProxy::parent(const QModelIndex&) const {
    return {};
}

QModelIndex UserListProxy::sibling(int row, int column, const QModelIndex&) const {
    return index(row, column);
}

int UserListProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

int UserListProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex UserListProxy::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.row() >= rowCount())
        return {};
    return sourceModel()->index(m_shown[std::size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex UserListProxy::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    const int row = rowOfSource(sourceIndex.row());
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

QVariant UserListProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    // The headings stay when no row is shown.
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    return QAbstractProxyModel::headerData(section, orientation, role);
}

int UserListProxy::rowOfSource(int sourceRow) const {
    return sourceRow >= 0 && std::size_t(sourceRow) < m_rowOf.size()
               ? m_rowOf[std::size_t(sourceRow)]
               : -1;
}

void UserListProxy::sourceAboutToChange() {
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void UserListProxy::sourceChanged() {
    if (!m_resetting)
        beginResetModel();
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_order.resize(std::size_t(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_haystacks.clear();
    m_haystackAt.assign(std::size_t(rows), 0);
    m_haystackLength.assign(std::size_t(rows), 0);
    m_stale.assign(std::size_t(rows), true);
    m_staleRows = m_order;
    m_shown = filtered(m_order);
    m_rowOf.assign(std::size_t(rows), -1);
    for (std::size_t r = 0; r < m_shown.size(); ++r)
        m_rowOf[std::size_t(m_shown[r])] = int(r);
    m_resetting = false;
    endResetModel();
    Q_EMIT shownRowsChanged();
}

void UserListProxy::sourceRowsAppended(int first, int last) {
    m_appending = false;
    for (int r = first; r <= last; ++r) {
        m_order.push_back(r);
        m_rowOf.push_back(-1);
        m_haystackAt.push_back(0);
        m_haystackLength.push_back(0);
        m_stale.push_back(true);
        m_staleRows.push_back(r);
    }
    std::vector<int> added(std::size_t(last - first + 1));
    std::iota(added.begin(), added.end(), first);
    added = filtered(added);
    if (added.empty())
        return;
    const int at = rowCount();
    beginInsertRows({}, at, at + int(added.size()) - 1);
    for (const int r : added) {
        m_rowOf[std::size_t(r)] = int(m_shown.size());
        m_shown.push_back(r);
    }
    endInsertRows();
    Q_EMIT shownRowsChanged();
}

void UserListProxy::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    int first = rowCount(), last = -1;
    for (int r = topLeft.row(); r <= bottomRight.row() && std::size_t(r) < m_stale.size(); ++r) {
        if (!m_stale[std::size_t(r)]) {
            m_stale[std::size_t(r)] = true;
            m_staleRows.push_back(r);
        }
        const int shown = rowOfSource(r);
        if (shown >= 0) {
            first = std::min(first, shown);
            last = std::max(last, shown);
        }
    }
    if (last >= 0)
        Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()));
}

void UserListProxy::buildStaleHaystacks() {
    if (m_staleRows.empty())
        return;
    // Texts that were replaced are dropped once they fill half the store.
    std::size_t live = 0;
    for (std::size_t r = 0; r < m_stale.size(); ++r)
        live += m_stale[r] ? 0 : m_haystackLength[r];
    if (live < std::size_t(m_haystacks.size()) / 2) {
        QByteArray kept;
        kept.reserve(qsizetype(live));
        for (std::size_t r = 0; r < m_stale.size(); ++r) {
            if (m_stale[r])
                continue;
            const std::uint32_t at = std::uint32_t(kept.size());
            kept.append(m_haystacks.constData() + m_haystackAt[r], m_haystackLength[r]);
            m_haystackAt[r] = at;
        }
        m_haystacks = std::move(kept);
    }
    QAbstractItemModel* source = sourceModel();
    QStringList texts;
    for (const int r : m_staleRows) {
        texts.clear();
        for (const int column : m_filterColumns)
            texts << source->index(r, column).data(Qt::DisplayRole).toString();
        const QByteArray folded = ListFilter::haystack(texts);
        m_haystackAt[std::size_t(r)] = std::uint32_t(m_haystacks.size());
        m_haystackLength[std::size_t(r)] = std::uint32_t(folded.size());
        m_haystacks.append(folded);
        m_stale[std::size_t(r)] = false;
    }
    m_staleRows.clear();
}

QByteArrayView UserListProxy::haystack(int sourceRow) const {
    return QByteArrayView(m_haystacks)
        .sliced(m_haystackAt[std::size_t(sourceRow)], m_haystackLength[std::size_t(sourceRow)]);
}

std::vector<int> UserListProxy::filtered(const std::vector<int>& candidates) {
    if (m_filter.isEmpty())
        return candidates;
    buildStaleHaystacks();
    std::vector<int> rows;
    rows.reserve(candidates.size());
    for (const int r : candidates) {
        if (m_filter.matches(haystack(r)))
            rows.push_back(r);
    }
    return rows;
}

void UserListProxy::setFilterText(const QString& text) {
    m_filterText = text;
    ListFilter filter(text);
    if (filter == m_filter)
        return;
    // Typing on only ever hides rows: only the rows shown now need looking at.
    const bool narrower = filter.narrows(m_filter);
    m_filter = std::move(filter);
    show(filtered(narrower ? m_shown : m_order));
}

void UserListProxy::sort(int column, Qt::SortOrder order) {
    if (!sourceModel())
        return;
    const int rows = sourceModel()->rowCount();
    std::vector<int> sorted(static_cast<std::size_t>(rows));
    std::iota(sorted.begin(), sorted.end(), 0);
    if (column >= 0 && column < columnCount() && rows > 0) {
        const bool numbers = sourceModel()->index(0, column).data(kSortRole).isValid();
        const bool down = order == Qt::DescendingOrder;
        if (numbers) {
            std::vector<qulonglong> keys(static_cast<std::size_t>(rows));
            for (int r = 0; r < rows; ++r)
                keys[std::size_t(r)] =
                    sourceModel()->index(r, column).data(kSortRole).toULongLong();
            std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                return down ? keys[std::size_t(b)] < keys[std::size_t(a)]
                            : keys[std::size_t(a)] < keys[std::size_t(b)];
            });
        } else {
            QCollator collator(collationLocale());
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            std::vector<QCollatorSortKey> keys;
            keys.reserve(std::size_t(rows));
            for (int r = 0; r < rows; ++r)
                keys.push_back(collator.sortKey(
                    sourceModel()->index(r, column).data(Qt::DisplayRole).toString()));
            std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                return down ? keys[std::size_t(b)].compare(keys[std::size_t(a)]) < 0
                            : keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
            });
        }
    } else {
        column = -1;
    }
    const int before = m_sortColumn;
    m_sortColumn = column;
    m_sortOrder = order;
    m_order = std::move(sorted);
    // The same rows as before, in the new order.
    std::vector<int> rowsShown;
    rowsShown.reserve(m_shown.size());
    for (const int r : m_order) {
        if (rowOfSource(r) >= 0)
            rowsShown.push_back(r);
    }
    show(std::move(rowsShown));
    const int first = std::min(before < 0 ? column : before, column < 0 ? before : column);
    const int last = std::max(before, column);
    if (last >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, std::max(first, 0), last);
}

void UserListProxy::show(std::vector<int> rows) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before)
        sources.push_back(i.row() < rowCount() ? m_shown[std::size_t(i.row())] : -1);

    for (const int r : m_shown)
        m_rowOf[std::size_t(r)] = -1;
    m_shown = std::move(rows);
    for (std::size_t r = 0; r < m_shown.size(); ++r)
        m_rowOf[std::size_t(m_shown[r])] = int(r);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const int row = rowOfSource(sources[std::size_t(k)]);
        after << (row < 0 ? QModelIndex() : createIndex(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT shownRowsChanged();
}

} // namespace zarn
