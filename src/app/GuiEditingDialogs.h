#pragma once

#include "edit/EditingDialogs.h"
#include "edit/WidgetEditingDialogs.h"

class QWidget;

namespace zarn {

// The editing dialogs for commands that run on the worker: each dialog is built and run by the
// GUI thread while the worker waits in a nested event loop (so that commands arriving
// meanwhile are still turned away by the busy flag).
class GuiEditingDialogs : public EditingDialogs {
public:
    explicit GuiEditingDialogs(QWidget* window);

    EditUserEnd editUser(EditUserForm& form, const EditUserLists& lists,
                         EditUserNeighbours neighbours) override;
    bool selectKeys(KeySet& keys) override;
    std::optional<std::size_t> selectTemplate(const std::vector<QByteArray>& names,
                                              const QString& scope) override;
    bool selectSortKeys(SortSpec& sortSpec) override;
    std::optional<QString> askFindText() override;
    bool markInactive(const std::vector<InactiveCandidate>& users, DayNumber today,
                      InactiveRule& rule) override;
    std::optional<QString> chooseExportFile(const QString& suggestedName) override;

private:
    QWidget* m_window;
    WidgetEditingDialogs m_dialogs;
};

} // namespace zarn
