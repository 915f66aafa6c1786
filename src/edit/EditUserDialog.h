#pragma once

#include "edit/DialogSetup.h"
#include "edit/EditUserForm.h"
#include "edit/EditingDialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class EditUserDialog;
}

namespace zarn {

// "Zarn/PM - Edit User": a view of an EditUserForm. Save checks the expiry date and stays
// open on a bad one; "Keys..." edits the form's working key set in the Keys dialog, which gets
// `setUp` before it runs.
class EditUserDialog : public QDialog {
    Q_OBJECT
public:
    EditUserDialog(const EditUserForm& form, const EditUserLists& lists, QWidget* parent = nullptr,
                   DialogSetup setUp = {});
    ~EditUserDialog() override;

    // What the controls show now.
    EditUserForm form() const;

    // Which of "Previous" and "Next" can be pressed.
    void setNeighbours(EditUserNeighbours neighbours);
    // How the dialog was ended: Save, Previous or Next after an accepted end, else Cancel.
    EditUserEnd end() const { return m_end; }

public Q_SLOTS:
    void accept() override;

private:
    void load(const EditUserForm& form);
    void openKeys();
    // Checks the date as "Save" does and ends the dialog with `end`.
    void finish(EditUserEnd end);

    std::unique_ptr<Ui::EditUserDialog> m_ui;
    EditUserForm m_loaded; // fields the dialog has no control for come back unchanged
    KeySet m_keys = 0;
    DialogSetup m_setUp;
    EditUserEnd m_end = EditUserEnd::Cancel;
};

} // namespace zarn
