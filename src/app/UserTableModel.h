#pragma once

#include "userfile/Operator.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace zarn {

// The rows of the user list, one per user, in the order they were filled. Only the GUI thread
// touches it; the worker hands over row data through the operator's list calls.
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

    void setRows(std::vector<UserRow> rows);
    void clear();
    void updateTexts(std::uint32_t userIndex, const RowTexts& texts);
    void updateAllTexts(std::vector<RowTexts> texts);
    // Whole rows of users whose record changed behind the list, and rows of users added.
    void updateRows(std::vector<UserRow> rows);
    void appendRows(std::vector<UserRow> rows);

    // The display row of a user, or -1.
    int rowOfUser(std::uint32_t userIndex) const;
    std::uint32_t userAt(int row) const { return m_rows[std::size_t(row)].index; }
    const UserRow& rowAt(int row) const { return m_rows[std::size_t(row)]; }
    // The first row, from the top, whose name or alias starts with `prefix` (case ignored).
    std::optional<int> findPrefix(const QString& prefix) const;

    static QString dateText(std::uint16_t word);
    static QString timeText(std::uint16_t word);
    // A user who never called (every appended user) has a last call stamp of zero; it shows as
    // empty cells rather than as a day 0 of month 0.
    static bool isNeverCalled(std::uint16_t dateWord, std::uint16_t timeWord) {
        return dateWord == 0 && timeWord == 0;
    }

private:
    std::vector<UserRow> m_rows;
};

} // namespace zarn
