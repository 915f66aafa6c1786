#pragma once

#include "userfile/Operator.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace zarn {

// The rows of the user list, one per user, in the order they were filled. Only the GUI thread
// touches it; the worker hands over row data through the operator's list calls. The rows are
// kept compact (UserRows) and a cell becomes text only when it is asked for: painting a
// screenful costs the same whatever the number of users. A filter over the model reads
// cellText, or the rows' own bytes through rows(), without touching the user file.
class UserTableModel : public QAbstractTableModel {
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

    const UserRows& rows() const { return m_rows; }
    // The text a cell shows (its DisplayRole).
    QString cellText(int row, int column) const;
    // The display row of a user, or -1.
    int rowOfUser(std::uint32_t userIndex) const;
    std::uint32_t userAt(int row) const { return m_rows.row(std::size_t(row)).index; }

    static QString dateText(std::uint16_t word);
    static QString timeText(std::uint16_t word);
    // A user who never called (every appended user) has a last call stamp of zero; it shows as
    // empty cells rather than as a day 0 of month 0.
    static bool isNeverCalled(std::uint16_t dateWord, std::uint16_t timeWord) {
        return dateWord == 0 && timeWord == 0;
    }

private:
    UserRows m_rows;
};

} // namespace zarn
