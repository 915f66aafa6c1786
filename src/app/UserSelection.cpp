/*
 * Keeps one flag per source row for whether that user is selected, and converts between these
 * flags and Qt's selection of proxy rows. select() lets Qt change the shown selection and then
 * reads the result into the flags. After the proxy changes its layout the path runs the other way,
 * from the flags to the shown rows, and m_restoring keeps select() from overwriting the flags
 * meanwhile. A refill takes two steps: the proxy's reset renews the flags, and
 * showChosenAfterFill() has to follow to make them visible.
 */
#include "app/UserSelection.h"

#include "app/UserListProxy.h"

namespace zarn {

UserSelectionModel::UserSelectionModel(UserListProxy* proxy, QObject* parent)
    : QItemSelectionModel(proxy, parent), m_proxy(proxy) {
    // Connected after the base class's own handlers, so these run once it has mapped (or
    // dropped) its rows: whatever it made of them is replaced by the chosen users.
    connect(proxy, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { m_restoring = true; });
    connect(proxy, &QAbstractItemModel::layoutChanged, this, [this] {
        showChosen();
        Q_EMIT chosenChanged();
    });
    connect(proxy, &QAbstractItemModel::modelReset, this, &UserSelectionModel::sourceFilled);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, [this] {
        // New flags are added as 0 at the end, which fits UserTableModel::appendRows(): it inserts
        // only after the last row, so the existing flags keep their index.
        if (const QAbstractItemModel* source = m_proxy->sourceModel())
            m_chosen.resize(std::size_t(source->rowCount()), 0);
    });
}

void UserSelectionModel::select(const QItemSelection& selection, SelectionFlags command) {
    QItemSelectionModel::select(selection, command);
    if (m_restoring)
        return;
    takeShownSelection(command.testFlag(Clear));
    Q_EMIT chosenChanged();
}

bool UserSelectionModel::isChosen(int sourceRow) const {
    return sourceRow >= 0 && std::size_t(sourceRow) < m_chosen.size() &&
           m_chosen[std::size_t(sourceRow)];
}

std::size_t UserSelectionModel::hiddenCount() const {
    std::size_t hidden = 0;
    for (std::size_t r = 0; r < m_chosen.size(); ++r)
        hidden += m_chosen[r] && m_proxy->rowOfSource(int(r)) < 0;
    return hidden;
}

std::vector<int> UserSelectionModel::shownChosenRows() const {
    std::vector<int> rows;
    if (m_count == 0)
        return rows;
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const int source = m_proxy->sourceRowAt(r);
        if (isChosen(source))
            rows.push_back(source);
    }
    return rows;
}

std::vector<int> UserSelectionModel::chosenRows() const {
    std::vector<int> rows;
    for (std::size_t r = 0; r < m_chosen.size(); ++r)
        if (m_chosen[r])
            rows.push_back(int(r));
    return rows;
}

// Without dropHidden only the flags of shown rows are rewritten. With users 2 (hidden) and 5
// (shown) chosen, adding 7 by Ctrl+click leaves 2, 5 and 7; a plain click on 7 carries Clear and
// leaves 7 alone.
void UserSelectionModel::takeShownSelection(bool dropHidden) {
    const QAbstractItemModel* source = m_proxy->sourceModel();
    m_chosen.resize(source ? std::size_t(source->rowCount()) : 0, 0);
    if (dropHidden) {
        std::fill(m_chosen.begin(), m_chosen.end(), 0);
    } else {
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            m_chosen[std::size_t(m_proxy->sourceRowAt(r))] = 0;
    }
    const int shown = m_proxy->rowCount();
    for (const QItemSelectionRange& range : QItemSelectionModel::selection()) {
        // Clipped to the rows shown, because the source row found here indexes m_chosen without a
        // further check.
        for (int r = std::max(range.top(), 0); r <= range.bottom() && r < shown; ++r)
            m_chosen[std::size_t(m_proxy->sourceRowAt(r))] = 1;
    }
    m_count = std::size_t(std::count(m_chosen.begin(), m_chosen.end(), 1));
}

void UserSelectionModel::showChosen() {
    m_restoring = true;
    QItemSelection rows;
    const int shown = m_proxy->rowCount();
    const int last = m_proxy->columnCount() - 1;
    for (int r = 0; r < shown && m_count > 0;) {
        if (!isChosen(m_proxy->sourceRowAt(r))) {
            ++r;
            continue;
        }
        // Neighbouring chosen rows are joined into one range: shown rows 1, 2, 3 and 5 give the
        // ranges 1-3 and 5-5.
        int end = r + 1;
        while (end < shown && isChosen(m_proxy->sourceRowAt(end)))
            ++end;
        rows.append(QItemSelectionRange(m_proxy->index(r, 0), m_proxy->index(end - 1, last)));
        r = end;
    }
    // In two steps: Qt compares an old and a new selection range by range, which a list of
    // thousands of scattered rows makes slow; against an empty one it does not compare.
    QItemSelectionModel::select(QItemSelection(), Clear);
    if (!rows.isEmpty())
        QItemSelectionModel::select(rows, Select);
    m_restoring = false;
}

void UserSelectionModel::sourceFilled() {
    const QAbstractItemModel* source = m_proxy->sourceModel();
    m_chosen.assign(source ? std::size_t(source->rowCount()) : 0, 0);
    if (m_chosen.empty()) {
        // Emptied before it is filled anew: what is carried waits for the rows.
        m_count = 0;
        Q_EMIT chosenChanged();
        return;
    }
    for (const int r : m_carried)
        if (r >= 0 && std::size_t(r) < m_chosen.size())
            m_chosen[std::size_t(r)] = 1;
    m_carried.clear();
    // Counted from the flags rather than from the carried list, which may name a row twice or one
    // beyond the new end.
    m_count = std::size_t(std::count(m_chosen.begin(), m_chosen.end(), 1));
    Q_EMIT chosenChanged();
}

void UserSelectionModel::showChosenAfterFill() {
    if (m_count == 0)
        return;
    showChosen();
    Q_EMIT chosenChanged();
}

} // namespace zarn
