/*
 * Serves the cells of the user list from one shared block of compact rows, m_rows, making text
 * when a view or a ranking job needs it. A ranking job holds its own reference to the block, so
 * methods that alter rows in place go through changingRows(), which copies the block first if
 * anyone else still holds it. updateRows() and replaceRows() compare old and new rows before
 * writing, so that dataChanged covers only the span of columns that differ. setRows() swaps the
 * whole block inside a model reset.
 */
#include "app/UserTableModel.h"

#include "userfile/ListTexts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

namespace zarn {
namespace {

// headerData() indexes kListHeadings by section and checks only against ColumnCount, so the two
// sizes have to agree.
static_assert(UserTableModel::ColumnCount == int(kListHeadings.size()));

UserRows::Shown shownOf(int column) {
    switch (column) {
    case UserTableModel::Del:
        return UserRows::Shown::Del;
    case UserTableModel::Alias:
        return UserRows::Shown::Alias;
    case UserTableModel::Phone:
        return UserRows::Shown::Phone;
    case UserTableModel::Location:
        return UserRows::Shown::Location;
    case UserTableModel::Priv:
        return UserRows::Shown::Priv;
    default:
        // Stands for RealName; cellText() deals with the number, call, date and time columns
        // before it asks here.
        return UserRows::Shown::Name;
    }
}

// The order of the number, date, time and Priv columns; the text columns are ordered by their
// text.
std::optional<std::uint64_t> sortValue(const UserRow& row, int column) {
    switch (column) {
    case UserTableModel::Number:
        return row.index;
    case UserTableModel::Calls:
        return row.calls;
    // Shifted by 32768 so that negative levels stay below the others once unsigned: -2 becomes
    // 32766 and 0 becomes 32768. Cast directly, -2 would become a huge number and sort last.
    case UserTableModel::Priv:
        // By the privilege level, as Sort... orders it (TWIT, -2, first), not by its label.
        return std::uint64_t(std::int32_t(row.priv) - std::numeric_limits<std::int16_t>::min());
    case UserTableModel::LastCallDate:
        // The date sits above the time, so the time decides only between equal dates: date 1 with
        // time 5 gives 65541, date 2 with time 0 gives 131072.
        return std::uint64_t(row.lastCallDate) << 16 | row.lastCallTime;
    case UserTableModel::LastCallTime:
        return row.lastCallTime;
    default:
        return std::nullopt;
    }
}

} // namespace

UserTableModel::UserTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int UserTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows->size());
}

int UserTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UserTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows->size()))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        switch (column) {
        case Number:
        case Calls:
        case LastCallDate:
        case LastCallTime:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Del:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role == Qt::ToolTipRole && column == RealName)
        return cellText(index.row(), column); // the whole name, where the pane cuts it
    if (role != Qt::DisplayRole)
        return {};
    return cellText(index.row(), column);
}

// Static and given its rows, so that a ranking job can use it on its snapshot without touching the
// model.
QString UserTableModel::cellText(const UserRows& rows, int r, int column) {
    const UserRow& row = rows.row(std::size_t(r));
    switch (column) {
    case Number:
        return QString::number(row.index);
    case Calls:
        return QString::number(row.calls);
    case LastCallDate:
        // The test takes both words, here and for the time below, so the two cells of a user who
        // never called are blank together.
        return isNeverCalled(row.lastCallDate, row.lastCallTime) ? QString()
                                                                 : dateText(row.lastCallDate);
    case LastCallTime:
        return isNeverCalled(row.lastCallDate, row.lastCallTime) ? QString()
                                                                 : timeText(row.lastCallTime);
    default:
        return rows.shown(std::size_t(r), shownOf(column));
    }
}

QByteArrayView UserTableModel::filterText(int row) const {
    return m_rows->filterText(std::size_t(row));
}

std::function<ColumnRanks()> UserTableModel::rankingJob(int column) const {
    // Captures the shared rows and the column but not the model, so the job can run on another
    // thread and even outlast the model. Holding the pointer is also what makes changingRows()
    // copy before a write.
    return [rows = std::shared_ptr<const UserRows>(m_rows), column] {
        const std::size_t count = rows->size();
        // Whether a column has sort values depends on the column alone, so the first row answers
        // for all of them and the dereference below is valid. An empty list takes the text path
        // with no texts.
        if (count > 0 && sortValue(rows->row(0), column)) {
            std::vector<std::uint64_t> values(count);
            for (std::size_t r = 0; r < count; ++r)
                values[r] = *sortValue(rows->row(r), column);
            return rankNumbers(values);
        }
        std::vector<QString> texts(count);
        for (std::size_t r = 0; r < count; ++r)
            texts[r] = cellText(*rows, int(r), column);
        return rankTexts(texts);
    };
}

// Call it anew for each change and don't keep the reference: a later copy or setRows() puts
// another block into m_rows.
UserRows& UserTableModel::changingRows() {
    if (m_rows.use_count() > 1)
        m_rows = std::make_shared<UserRows>(*m_rows);
    // The last job to let go of the rows has read them before this writes them.
    std::atomic_thread_fence(std::memory_order_acquire);
    return *m_rows;
}

std::pair<int, int> UserTableModel::changedColumns(const UserRows& changed, bool whole) const {
    std::array<bool, ColumnCount> differs{};
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const std::ptrdiff_t r = m_rows->rowOfUser(changed.row(k).index);
        // Users who are not in the list are skipped; they have no cells that could change.
        if (r < 0)
            continue;
        const UserRow& now = m_rows->row(std::size_t(r));
        const UserRow& next = changed.row(k);
        differs[Del] = differs[Del] || now.deleted != next.deleted;
        // The keys count as well as the level, so a change of keys alone also repaints the Priv
        // cell.
        differs[Priv] = differs[Priv] || now.priv != next.priv || now.keys != next.keys;
        for (const auto& [column, text] :
             {std::pair{RealName, UserRows::Name}, std::pair{Alias, UserRows::Alias},
              std::pair{Phone, UserRows::Phone}, std::pair{Location, UserRows::Location}})
            differs[column] =
                differs[column] || m_rows->text(std::size_t(r), text) != changed.text(k, text);
        if (whole) {
            differs[Calls] = differs[Calls] || now.calls != next.calls;
            const bool stamp =
                now.lastCallDate != next.lastCallDate || now.lastCallTime != next.lastCallTime;
            differs[LastCallDate] = differs[LastCallDate] || stamp;
            differs[LastCallTime] = differs[LastCallTime] || stamp;
        }
    }
    const auto first = std::find(differs.begin(), differs.end(), true);
    if (first == differs.end())
        return {-1, -1};
    const auto last = std::find(differs.rbegin(), differs.rend(), true);
    // One span covers every differing column, along with unchanged ones between them: Del (1) and
    // Phone (4) give {1, 4}. For the last one, the reverse search stops 5 places before rend(),
    // and 5 - 1 is 4.
    return {int(first - differs.begin()), int(differs.rend() - last) - 1};
}

void UserTableModel::rowsChanged(std::pair<std::ptrdiff_t, std::ptrdiff_t> rows,
                                 std::pair<int, int> columns) {
    // A negative first value on either side means there is nothing to announce; index() would give
    // an invalid index for it.
    if (rows.first >= 0 && columns.first >= 0)
        Q_EMIT dataChanged(index(int(rows.first), columns.first),
                           index(int(rows.second), columns.second));
}

QVariant UserTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kListHeadings[std::size_t(section)]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == Number ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignCenter);
    return {};
}

Qt::ItemFlags UserTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void UserTableModel::setRows(UserRows rows) {
    beginResetModel();
    // A new block rather than an assignment into the old one, so jobs still ranking the previous
    // rows keep them unchanged.
    m_rows = std::make_shared<UserRows>(std::move(rows));
    endResetModel();
}

void UserTableModel::clear() {
    setRows({});
}

int UserTableModel::rowOfUser(std::uint32_t userIndex) const {
    return int(m_rows->rowOfUser(userIndex));
}

void UserTableModel::updateRows(const UserRows& changed) {
    // Compared before the update, since afterwards the old values are gone. With false, the call
    // count and the last call's date and time are left out of the comparison.
    const std::pair<int, int> columns = changedColumns(changed, false);
    rowsChanged(changingRows().update(changed), columns);
}

void UserTableModel::replaceRows(const UserRows& rows) {
    const std::pair<int, int> columns = changedColumns(rows, true);
    rowsChanged(changingRows().update(rows, true), columns);
}

void UserTableModel::appendRows(const UserRows& rows) {
    // An empty insert has no valid range: with 10 rows in the list it would announce 10 to 9,
    // whereas 3 new rows announce 10 to 12.
    if (rows.empty())
        return;
    const int first = int(m_rows->size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    // The rows have to grow between the begin and end calls, as rowCount() reads their size
    // directly and views rely on it changing only there.
    changingRows().append(rows);
    endInsertRows();
}

} // namespace zarn
