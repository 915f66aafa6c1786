/*
 * Keeps the display as vectors of source row numbers. m_order holds the source rows in the current
 * order, m_shown those on display, and m_rowOf leads back from a source row to its shown row. A
 * source reset rebuilds all three, appended rows extend them, and a new filter or order goes
 * through `show`, which replaces m_shown and m_rowOf within one layout change. Ranks come from
 * pool jobs as one future per column; a heading click leaves its request in m_pendingSort until
 * `sortWhenRanked` can serve it.
 */
#include "app/UserListProxy.h"

#include "app/ListSource.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <numeric>

namespace zarn {

UserListProxy::UserListProxy(QObject* parent) : QAbstractProxyModel(parent) {}

// Does not wait: a job that has not begun sees the cancel and makes no ranks, and one already
// running finishes into the promise it shares.
UserListProxy::~UserListProxy() {
    for (QFuture<Ranks>& ranks : m_ranks)
        ranks.cancel();
}

void UserListProxy::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    // The old source's lambdas would otherwise go on rebuilding these vectors from the new one.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    // Null for a model that is not a ListSource: its rows then show in source order, no ranks are
    // made, and a filter that is not empty shows nothing.
    m_source = dynamic_cast<const ListSource*>(source);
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
                    // m_rowOf has one entry for each source row, so its size is the old row count.
                    // With 100 users, an insert at 100 is an append; one at 40 is taken as a
                    // reset.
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
    // `sourceChanged` ends the reset begun above; the flag keeps it from beginning a second one.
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
    // An index kept from before rows were hidden can lie past the end of m_shown.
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

// The first notice begins the reset and later ones are ignored until `sourceChanged` ends it, so
// begin and end stay paired.
void UserListProxy::sourceAboutToChange() {
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void UserListProxy::sourceChanged() {
    // A change that came without its "about to" notice still gets a whole reset.
    if (!m_resetting)
        beginResetModel();
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_order.resize(std::size_t(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    // Dropped before the ranking restarts below, which would otherwise carry the old click over to
    // the new rows.
    m_pendingSort.reset();
    m_shown = filtered(m_order);
    // With four source rows of which 1 and 3 are shown, m_rowOf becomes {-1, 0, -1, 1}.
    m_rowOf.assign(std::size_t(rows), -1);
    for (std::size_t r = 0; r < m_shown.size(); ++r)
        m_rowOf[std::size_t(m_shown[r])] = int(r);
    // Cleared before the views hear of the reset, so that a source change they set off begins a
    // reset of its own.
    m_resetting = false;
    endResetModel();
    restartRanking(0, columnCount() - 1);
    Q_EMIT shownRowsChanged();
}

// New rows go to the end whatever the current order is; the next `sort` puts them in their places.
void UserListProxy::sourceRowsAppended(int first, int last) {
    m_appending = false;
    // Hidden rows are entered as well: a later filter picks its candidates from m_order.
    for (int r = first; r <= last; ++r) {
        m_order.push_back(r);
        m_rowOf.push_back(-1);
    }
    // Needed even when the filter hides all the new rows, because `sort` accepts ranks only when
    // there is one for each source row.
    restartRanking(0, columnCount() - 1);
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

// Neighbours in the source can be far apart on display, so one range from the lowest to the
// highest shown row is reported. If source rows 2 to 4 are shown at 7, nowhere and 3, the range is
// 3 to 7. The ranks are made again even if no changed row is shown, since they cover hidden rows
// too.
void UserListProxy::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    restartRanking(topLeft.column(), bottomRight.column());
    // Start values that no row has met yet: if `last` is still -1 after the loop, nothing shown
    // has changed.
    int first = rowCount(), last = -1;
    for (int r = topLeft.row(); r <= bottomRight.row() && std::size_t(r) < m_rowOf.size(); ++r) {
        const int shown = rowOfSource(r);
        if (shown >= 0) {
            first = std::min(first, shown);
            last = std::max(last, shown);
        }
    }
    if (last >= 0)
        Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()));
}

// Keeps the order of `candidates`, so a list in display order gives a result in display order.
std::vector<int> UserListProxy::filtered(const std::vector<int>& candidates) {
    if (m_filter.isEmpty())
        return candidates;
    std::vector<int> rows;
    if (!m_source)
        return rows;
    rows.reserve(candidates.size());
    for (const int r : candidates) {
        if (m_filter.matches(m_source->filterText(r)))
            rows.push_back(r);
    }
    return rows;
}

// A valid future means that the ranks are made or on their way, so repeated calls start one job.
void UserListProxy::startRanking(int column) {
    if (!m_source || column < 0 || column >= int(m_ranks.size()) ||
        m_ranks[std::size_t(column)].isValid())
        return;
    auto promise = std::make_shared<QPromise<Ranks>>();
    m_ranks[std::size_t(column)] = promise->future();
    promise->start();
    // `rankingJob` is called here, on the caller's thread; only the job it returns runs in the
    // pool.
    QThreadPool::globalInstance()->start([promise, job = m_source->rankingJob(column)] {
        if (!promise->isCanceled())
            promise->addResult(std::make_shared<const ColumnRanks>(job()));
        // Finishes after a cancel too, with no result, so that whoever waits for the future is
        // released.
        promise->finish();
    });
}

void UserListProxy::restartRanking(int first, int last) {
    m_ranks.resize(std::size_t(std::max(columnCount(), 0)));
    for (int c = std::max(first, 0); c <= last && c < int(m_ranks.size()); ++c) {
        m_ranks[std::size_t(c)].cancel();
        // Emptied as well as cancelled: `startRanking` passes over a column whose future is still
        // valid.
        m_ranks[std::size_t(c)] = {};
        startRanking(c);
    }
    // A click waiting for a column whose values changed waits for the new ranks.
    sortWhenRanked();
}

bool UserListProxy::ranksReady(int column) const {
    // The result count matters because a cancelled job also finishes, but without ranks.
    return column >= 0 && column < int(m_ranks.size()) && m_ranks[std::size_t(column)].isValid() &&
           m_ranks[std::size_t(column)].isFinished() &&
           m_ranks[std::size_t(column)].resultCount() > 0;
}

// A waiting request counts as the current order. Two quick clicks on column 2 leave one request,
// first ascending and then descending, and the rows are ordered once.
void UserListProxy::sortByHeading(int column) {
    const int current = m_pendingSort ? m_pendingSort->column : m_sortColumn;
    const Qt::SortOrder order = m_pendingSort ? m_pendingSort->order : m_sortOrder;
    m_pendingSort =
        SortRequest{column, current == column && order == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder};
    sortWhenRanked();
}

// Called after a click, after a restart of the ranks and when a watched future finishes. Each call
// looks at the state afresh: a future cancelled by a restart only leads to waiting for its
// successor. Several watchers can wait for one request; the first to find the ranks ready serves
// it, and the others find nothing pending.
void UserListProxy::sortWhenRanked() {
    if (!m_pendingSort)
        return;
    const SortRequest request = *m_pendingSort;
    // A column without ranks to wait for goes straight to `sort`, which falls back to the source's
    // order.
    if (request.column < 0 || request.column >= int(m_ranks.size()) || !m_source ||
        ranksReady(request.column)) {
        sort(request.column, request.order);
        return;
    }
    startRanking(request.column);
    auto* watcher = new QFutureWatcher<Ranks>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Not deleted directly, as this runs inside the watcher's own signal.
        watcher->deleteLater();
        sortWhenRanked();
    });
    watcher->setFuture(m_ranks[std::size_t(request.column)]);
}

void UserListProxy::setFilterText(const QString& text) {
    m_filterText = text;
    ListFilter filter(text);
    if (filter == m_filter)
        return;
    // Typing on only ever hides rows: only the rows shown now need looking at.
    const bool narrower = filter.narrows(m_filter);
    // Only after `narrows`, which needs the old filter to compare with.
    m_filter = std::move(filter);
    // Both lists are in display order already, so filtering needs no new sort.
    show(filtered(narrower ? m_shown : m_order));
}

void UserListProxy::sort(int column, Qt::SortOrder order) {
    m_pendingSort.reset();
    if (!sourceModel())
        return;
    const int rows = sourceModel()->rowCount();
    std::vector<int> sorted;
    if (column >= 0 && column < int(m_ranks.size()) && m_source && rows > 0) {
        startRanking(column);
        // Blocks until the job is done; `sortWhenRanked` comes here only when nothing is left to
        // wait for.
        const Ranks ranks = m_ranks[std::size_t(column)].result();
        if (ranks && ranks->size() == std::size_t(rows))
            sorted = orderByRanks(*ranks, order == Qt::DescendingOrder);
    }
    // Also reached with no rows or with ranks of another length; the column becomes -1, so that no
    // heading claims an order the rows do not have.
    if (sorted.empty()) {
        column = -1;
        sorted.resize(std::size_t(rows));
        std::iota(sorted.begin(), sorted.end(), 0);
    }
    const int before = m_sortColumn;
    m_sortColumn = column;
    m_sortOrder = order;
    m_order = std::move(sorted);
    // The same rows as before, in the new order.
    std::vector<int> rowsShown;
    rowsShown.reserve(m_shown.size());
    for (const int r : m_order) {
        // Asks what is shown now, not the filter, so a row edited out of the filter's reach stays.
        if (rowOfSource(r) >= 0)
            rowsShown.push_back(r);
    }
    show(std::move(rowsShown));
    // Covers the heading that loses the arrow and the one that gains it: from column 2 to 5 gives
    // 2 to 5, from none to 5 gives 5 alone, and none to none gives no signal.
    const int first = std::min(before < 0 ? column : before, column < 0 ? before : column);
    const int last = std::max(before, column);
    if (last >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, std::max(first, 0), last);
}

void UserListProxy::show(std::vector<int> rows) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched after the signal, since views and selection models may make their persistent indexes
    // in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(std::size_t(before.size()));
    // Turned into source rows while m_shown still has the old display; afterwards the old row
    // numbers mean nothing.
    for (const QModelIndex& i : before)
        sources.push_back(i.row() < rowCount() ? m_shown[std::size_t(i.row())] : -1);

    // Clears the entries of the old display first, so that rows missing from the new one end at
    // -1.
    for (const int r : m_shown)
        m_rowOf[std::size_t(r)] = -1;
    m_shown = std::move(rows);
    for (std::size_t r = 0; r < m_shown.size(); ++r)
        m_rowOf[std::size_t(m_shown[r])] = int(r);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const int row = rowOfSource(sources[std::size_t(k)]);
        // One entry for each in `before`, at the same place. A row now hidden gets an invalid
        // index, which ends its persistent index.
        after << (row < 0 ? QModelIndex() : createIndex(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT shownRowsChanged();
}

} // namespace zarn
