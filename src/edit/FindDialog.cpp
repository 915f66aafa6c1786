/*
 * Shows the form and hands out the text typed, held to kFindTextLimit both while typing and in
 * text().
 */
#include "edit/FindDialog.h"

#include "edit/Cp437Validator.h"
#include "edit/Find.h"

#include "ui_FindDialog.h"

namespace zarn {

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FindDialog>()) {
    m_ui->setupUi(this);
    limitToCp437(m_ui->findEdit, kFindTextLimit);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because std::unique_ptr needs the complete Ui::FindDialog to delete it, and the
// header just declares it.
FindDialog::~FindDialog() = default;

QString FindDialog::text() const {
    return m_ui->findEdit->text().left(kFindTextLimit);
}

} // namespace zarn
