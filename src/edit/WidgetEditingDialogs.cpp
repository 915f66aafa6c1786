/*
 * Runs each editing dialog modally and hands its outcome back to the caller. The methods build the
 * dialog on the stack with the stored parent, and the program's own dialog classes then go through
 * setUp before exec() blocks. An in-out argument is assigned here only after the dialog was
 * accepted. The one thing that changes between calls is the remembered Edit User geometry.
 */
#include "edit/WidgetEditingDialogs.h"

#include "edit/EditUserDialog.h"
#include "edit/FindDialog.h"
#include "edit/KeysDialog.h"
#include "edit/MarkInactiveDialog.h"
#include "edit/SelectTemplateDialog.h"
#include "edit/SortKeysDialog.h"

#include <QFileDialog>

namespace zarn {

// The parent is held in a QPointer, so once that widget is destroyed later dialogs get a null
// parent instead of a dangling one.
WidgetEditingDialogs::WidgetEditingDialogs(QWidget* parent, DialogSetup setUp)
    : m_parent(parent), m_setUp(std::move(setUp)) {}

void WidgetEditingDialogs::setUp(QDialog& dialog) const {
    // The callback is optional: the constructor's default is empty and is skipped here.
    if (m_setUp)
        m_setUp(dialog);
}

EditUserEnd WidgetEditingDialogs::editUser(EditUserForm& form, const EditUserLists& lists,
                                           EditUserNeighbours neighbours) {
    EditUserDialog dialog(form, lists, m_parent, m_setUp);
    setUp(dialog);
    dialog.setNeighbours(neighbours);
    // Stepping from user to user keeps the dialog where the sysop left it. The place is the
    // client area's: a new window's frame is not known before it is shown, so a position
    // that includes the frame would move it by the frame's size on every step.
    if (m_editUserPlace)
        dialog.setGeometry(*m_editUserPlace);
    const bool saved = dialog.exec() == QDialog::Accepted;
    // The end is asked for even when the dialog was not accepted. Any end other than Previous or
    // Next forgets the place, so the next Edit User opens at its default position.
    if (dialog.end() == EditUserEnd::Previous || dialog.end() == EditUserEnd::Next)
        m_editUserPlace = dialog.geometry();
    else
        m_editUserPlace.reset();
    // A rejected dialog reports Cancel whatever end() holds, and `form` is not assigned.
    if (!saved)
        return EditUserEnd::Cancel;
    form = dialog.form();
    return dialog.end();
}

bool WidgetEditingDialogs::selectKeys(KeySet& keys) {
    KeysDialog dialog(keys, m_parent);
    setUp(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    keys = dialog.keys();
    return true;
}

std::optional<std::size_t>
WidgetEditingDialogs::selectTemplate(const std::vector<QByteArray>& names,
                                     const QString& scope) {
    SelectTemplateDialog dialog(names, m_parent);
    dialog.setScope(scope);
    setUp(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool WidgetEditingDialogs::selectSortKeys(SortSpec& sortSpec) {
    SortKeysDialog dialog(sortSpec, m_parent);
    setUp(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    sortSpec = dialog.sortSpec();
    return true;
}

// No value means the dialog was dismissed; an accepted dialog answers with whatever text it holds.
std::optional<QString> WidgetEditingDialogs::askFindText() {
    FindDialog dialog(m_parent);
    setUp(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

bool WidgetEditingDialogs::markInactive(const std::vector<InactiveCandidate>& users,
                                        DayNumber today, InactiveRule& rule) {
    MarkInactiveDialog dialog(users, today, rule, m_parent);
    setUp(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rule = dialog.rule();
    return true;
}

std::optional<QString> WidgetEditingDialogs::chooseExportFile(const QString& suggestedName) {
    QFileDialog dialog(m_parent, QStringLiteral("Zarn/PM - Export List"));
    dialog.setObjectName(QStringLiteral("exportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which an export to a new file needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: "users" becomes "users.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    dialog.selectFile(suggestedName);
    // The emptiness check keeps front() off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace zarn
