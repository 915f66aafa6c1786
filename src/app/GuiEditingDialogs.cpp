/*
 * Passes each editing dialog on to m_dialogs, run by the GUI thread through runOnGuiThread, and
 * returns its result to the calling thread. The lambdas capture by reference, which holds only
 * because the caller waits until the dialog has ended.
 */
#include "app/GuiEditingDialogs.h"

#include "app/GuiThread.h"
#include "app/HelpDesk.h"

#include <QDialog>
#include <QWidget>

namespace zarn {

// The callback lets m_dialogs put the program's help on a dialog without knowing about HelpDesk
// itself.
GuiEditingDialogs::GuiEditingDialogs(QWidget* window)
    : m_window(window), m_dialogs(window, [](QDialog& dialog) { installDialogHelp(&dialog); }) {}

EditUserEnd GuiEditingDialogs::editUser(EditUserForm& form, const EditUserLists& lists,
                                        EditUserNeighbours neighbours) {
    // The dialog works on the caller's own form, so the caller must not touch it from elsewhere
    // until this returns. The same goes for keys, sortSpec and rule below.
    return runOnGuiThread(m_window, [&] { return m_dialogs.editUser(form, lists, neighbours); });
}

bool GuiEditingDialogs::selectKeys(KeySet& keys) {
    return runOnGuiThread(m_window, [&] { return m_dialogs.selectKeys(keys); });
}

std::optional<std::size_t> GuiEditingDialogs::selectTemplate(const std::vector<QByteArray>& names,
                                                             const QString& scope) {
    return runOnGuiThread(m_window, [&] { return m_dialogs.selectTemplate(names, scope); });
}

bool GuiEditingDialogs::selectSortKeys(SortSpec& sortSpec) {
    return runOnGuiThread(m_window, [&] { return m_dialogs.selectSortKeys(sortSpec); });
}

std::optional<QString> GuiEditingDialogs::askFindText() {
    return runOnGuiThread(m_window, [&] { return m_dialogs.askFindText(); });
}

bool GuiEditingDialogs::markInactive(const std::vector<InactiveCandidate>& users, DayNumber today,
                                     InactiveRule& rule) {
    return runOnGuiThread(m_window, [&] { return m_dialogs.markInactive(users, today, rule); });
}

std::optional<QString> GuiEditingDialogs::chooseExportFile(const QString& suggestedName) {
    return runOnGuiThread(m_window, [&] { return m_dialogs.chooseExportFile(suggestedName); });
}

} // namespace zarn
