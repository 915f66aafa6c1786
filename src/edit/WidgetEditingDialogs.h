#pragma once

#include "edit/DialogSetup.h"
#include "edit/EditingDialogs.h"

#include <QRect>
#include <QPointer>

class QDialog;
class QWidget;

namespace zarn {

// The editing dialogs as real modal dialogs, owned by `parent`. Each call builds the dialog
// and runs it on the calling thread, which must be the GUI thread.
class WidgetEditingDialogs : public EditingDialogs {
public:
    // Every dialog gets `setUp` (its help) before it runs.
    explicit WidgetEditingDialogs(QWidget* parent, DialogSetup setUp = {});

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
    void setUp(QDialog& dialog) const;

    QPointer<QWidget> m_parent;
    DialogSetup m_setUp;
    std::optional<QRect> m_editUserPlace; // where the last Edit User was left by Previous/Next
};

} // namespace zarn
