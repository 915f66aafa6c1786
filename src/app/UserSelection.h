#pragma once

#include <QItemSelectionModel>

#include <cstddef>
#include <vector>

namespace zarn {

class UserListProxy;

// The selection of the user list, kept as a set of users (rows of the source model) rather
// than of the rows shown. A user the filter hides keeps its selection and has it again when
// it is shown again; a new filter or a new order never selects a user the sysop did not
// choose. A selection that starts afresh (a plain click, Select All) drops the hidden users'
// selection too.
class UserSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit UserSelectionModel(UserListProxy* proxy, QObject* parent = nullptr);

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override;

    bool isChosen(int sourceRow) const;
    // Every selected user, shown or hidden.
    std::size_t chosenCount() const { return m_count; }
    // The selected users the filter hides.
    std::size_t hiddenCount() const;
    // The source rows of the selected users that are shown, in display order.
    std::vector<int> shownChosenRows() const;
    // The source rows of every selected user, in source order.
    std::vector<int> chosenRows() const;
    // The next fill of the source with rows selects these rows instead of none.
    void carryToNextFill(std::vector<int> sourceRows) { m_carried = std::move(sourceRows); }
    // Selects the shown rows of the chosen users anew: after a fill, once the views have
    // reset their own state (a view's reset clears the selection it shares).
    void showChosenAfterFill();

Q_SIGNALS:
    // The set of selected users changed (emitted after it is up to date, unlike
    // selectionChanged, which comes while it is being changed).
    void chosenChanged();

private:
    void takeShownSelection(bool dropHidden);
    // Selects the shown rows of the chosen users, and only those.
    void showChosen();
    void sourceFilled();

    UserListProxy* m_proxy;
    std::vector<char> m_chosen; // per source row
    std::size_t m_count = 0;
    std::vector<int> m_carried;
    bool m_restoring = false;
};

} // namespace zarn
