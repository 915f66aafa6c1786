#pragma once

#include "app/ColumnWidths.h"
#include "app/UserSelection.h"
#include "userfile/Operator.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;

namespace zarn {

class UserListProxy;
class UserTableModel;

// The list of users: a title line with the filter line beside it, and two panes on one model
// and one selection divided by a split bar. The left pane holds "#", "Del" and "Real Name";
// the right pane the other columns and scrolls sideways on its own. The panes show the rows
// the filter lets through, in the order of the column whose heading was clicked last; every
// question about rows (selected, neighbours, shown) is answered in that order.
class UserListView : public QWidget {
    Q_OBJECT
public:
    explicit UserListView(QWidget* parent = nullptr);

    UserTableModel* model() const { return m_model; }
    UserListProxy* proxy() const { return m_proxy; }
    QLineEdit* filterLine() const { return m_filter; }
    UserSelectionModel* selection() const { return m_selection; }
    QTableView* leftPane() const { return m_left; }
    QTableView* rightPane() const { return m_right; }
    QSplitter* splitter() const { return m_splitter; }
    QString title() const;

    void setUp(const QString& title, int splitBar);
    int splitBarPosition() const;
    void setSplitBarPosition(int x);

    // Columns the sysop has sized by dragging keep that width; the others (0) take the width
    // their widest values need. "Real Name" takes the room the left pane has beside "#" and
    // "Del", and shows a name too long for it whole when the mouse rests on it.
    ColumnWidths columnWidths() const;
    void setColumnWidths(const ColumnWidths& widths);

    // Fills the list and selects its first row.
    bool fillRows(UserRows rows);
    void removeAllRows();
    void redrawRows(UserRows changed);
    void updateRows(UserRows rows);
    void appendRows(UserRows rows);
    // The selection is a set of users: those the filter hides stay selected, but the commands
    // act only on the selected users that are shown.
    std::optional<std::uint32_t> firstSelectedRow() const;
    // Every selected user that is shown, in display order.
    std::vector<std::uint32_t> selectedRows() const;
    void selectAllRows();
    // Puts the focus into the filter line, its text selected.
    void focusFilter();
    int shownCount() const;
    int totalCount() const;
    // Every selected user, shown or hidden, and of those the ones the filter hides.
    int selectedCount() const;
    int hiddenSelectedCount() const;
    // How many of these users the filter hides.
    std::size_t hiddenCountOf(const std::vector<std::uint32_t>& users) const;
    // The next fill holds the same users in new places (Operator::usersMoved): the selected
    // ones stay selected there.
    void usersMoved(const std::vector<std::int32_t>& places);
    bool revealAndSelectUser(std::uint32_t index);
    std::optional<std::uint32_t> neighbourRow(std::uint32_t index, int step) const;
    std::optional<std::uint32_t> searchString(const QString& prefix) const;
    // The rows and the order in which they are shown, without a copy of their texts.
    ShownRows shownRows() const;

Q_SIGNALS:
    // Enter or a double click on a row.
    void rowActivated();
    // F1 in the list.
    void helpRequested();
    // The number of rows shown or selected changed.
    void countsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* makePane();
    void applyPendingSplit();
    QTableView* paneOf(int column) const;
    void applyNaturalColumnWidths();
    void fitLeftPane();
    void selectFirstRow();

    UserTableModel* m_model;
    UserListProxy* m_proxy;
    UserSelectionModel* m_selection;
    QLineEdit* m_filter;
    QLabel* m_title;
    QSplitter* m_splitter;
    QTableView* m_left;
    QTableView* m_right;
    std::optional<int> m_pendingSplit;
    std::array<bool, kListColumnCount> m_sizedBySysop{};
    bool m_applyingWidths = false;
};

} // namespace zarn
