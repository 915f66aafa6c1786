#pragma once

#include "app/ListSource.h"
#include "userfile/ListTexts.h"
#include "userfile/Operator.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <vector>

namespace zarn {

// The rows of the user list, one per user, in the order they were filled. Only the GUI thread
// touches it; the worker hands over row data through the operator's list calls. The rows are
// kept compact (UserRows) and a cell becomes text only when it is asked for: painting a
// screenful costs the same whatever the number of users. The list's proxy reads the rows'
// folded filter texts and ranks the columns on other threads from a snapshot of the rows
// (ListSource), never through data().
class UserTableModel : public QAbstractTableModel, public ListSource {
    Q_OBJECT
public:
    enum Column {
        Number,
        Del,
        RealName,
        Alias,
        Phone,
        Location,
        Priv,
        Calls,
        LastCallDate,
        LastCallTime,
        ColumnCount
    };
    static constexpr int kLeftPaneColumns = RealName + 1; // "#", "Del", "Real Name"

    explicit UserTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRows(UserRows rows);
    void clear();
    // The rows of the users in `changed` take their texts, Del marks and Priv labels.
    void updateRows(const UserRows& changed);
    // Whole rows of users whose record changed behind the list, and rows of users added.
    void replaceRows(const UserRows& rows);
    void appendRows(const UserRows& rows);

    const UserRows& rows() const { return *m_rows; }
    // The rows as they are now, kept as they are however the model changes.
    std::shared_ptr<const UserRows> sharedRows() const { return m_rows; }
    // The text a cell shows (its DisplayRole).
    QString cellText(int row, int column) const { return cellText(*m_rows, row, column); }
    static QString cellText(const UserRows& rows, int row, int column);

    QByteArrayView filterText(int row) const override;
    std::function<ColumnRanks()> rankingJob(int column) const override;
    // The display row of a user, or -1.
    int rowOfUser(std::uint32_t userIndex) const;
    std::uint32_t userAt(int row) const { return m_rows->row(std::size_t(row)).index; }

    static QString dateText(std::uint16_t word) { return lastCallDateText(word); }
    static QString timeText(std::uint16_t word) { return lastCallTimeText(word); }

private:
    // The rows for a change: a copy of them first while a ranking job still reads them.
    UserRows& changingRows();
    // The first and last column whose cells differ between the rows and `changed`, or
    // {-1, -1}; `whole` also compares the copies taken at the fill.
    std::pair<int, int> changedColumns(const UserRows& changed, bool whole) const;
    void rowsChanged(std::pair<std::ptrdiff_t, std::ptrdiff_t> rows, std::pair<int, int> columns);

    std::shared_ptr<UserRows> m_rows = std::make_shared<UserRows>();
};

} // namespace zarn
