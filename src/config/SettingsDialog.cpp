/*
 * Lets the operator edit the four paths and closes with OK only when all of them exist. The
 * constructor fills the fields, and accept() reads them back through entered() and checks them.
 * Accepted paths are kept for values(), which holds empty texts until then.
 */
#include "config/SettingsDialog.h"

#include "ui_SettingsDialog.h"

#include <QMessageBox>

namespace zarn {

SettingsDialog::SettingsDialog(const Settings& current, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SettingsDialog>()) {
    m_ui->setupUi(this);
    m_ui->maxDirEdit->setText(current.maxDir);
    m_ui->userBbsEdit->setText(current.userBbs);
    m_ui->msgAreasEdit->setText(current.msgAreas);
    m_ui->fileAreasEdit->setText(current.fileAreas);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SettingsDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SettingsDialog::reject);
}

// Defined here because the header only declares Ui::SettingsDialog, and the unique_ptr needs the
// full type to delete it.
SettingsDialog::~SettingsDialog() = default;

Settings SettingsDialog::entered() const {
    Settings s;
    s.maxDir = m_ui->maxDirEdit->text();
    s.userBbs = m_ui->userBbsEdit->text();
    s.fileAreas = m_ui->fileAreasEdit->text();
    s.msgAreas = m_ui->msgAreasEdit->text();
    return s;
}

void SettingsDialog::accept() {
    const Settings s = entered();
    if (const std::optional<QString> missing = firstMissingSettingsPath(s)) {
        QMessageBox box(QMessageBox::Critical, QLatin1String(kSettingsErrorTitle),
                        missingPathMessage(*missing), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("messageBox"));
        box.exec();
        return;
    }
    // Set before the base call, so that a receiver of the accepted() signal already finds the new
    // values.
    m_values = s;
    QDialog::accept();
}

} // namespace zarn
