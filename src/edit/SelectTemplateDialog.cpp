/*
 * Offers a list of names and remembers which one was picked as its index in the caller's vector.
 * The constructor fills and sorts the list; OK and activating a line both end in choose(), which
 * sets m_choice and accepts.
 */
#include "edit/SelectTemplateDialog.h"

#include "userfile/Cp437.h"

#include "ui_SelectTemplateDialog.h"

#include <QMessageBox>

namespace zarn {

SelectTemplateDialog::SelectTemplateDialog(const std::vector<QByteArray>& names, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SelectTemplateDialog>()) {
    m_ui->setupUi(this);
    m_ui->scopeLabel->hide();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(cp437::toUnicode(names[i]), m_ui->templateList);
        // The item carries its index in `names`, because the sort below moves rows and a row
        // number would no longer lead back to it.
        item->setData(Qt::UserRole, qulonglong(i));
    }
    m_ui->templateList->sortItems(Qt::AscendingOrder);
    m_ui->templateList->setCurrentRow(-1);

    connect(m_ui->okButton, &QPushButton::clicked, this, &SelectTemplateDialog::choose);
    connect(m_ui->templateList, &QListWidget::itemActivated, this, &SelectTemplateDialog::choose);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

SelectTemplateDialog::~SelectTemplateDialog() = default;

void SelectTemplateDialog::setScope(const QString& text) {
    m_ui->scopeLabel->setText(text);
    m_ui->scopeLabel->setVisible(!text.isEmpty());
}

void SelectTemplateDialog::choose() {
    const QList<QListWidgetItem*> selected = m_ui->templateList->selectedItems();
    if (selected.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Zarn/PM Professional"),
                              QStringLiteral("Please select an item or CANCEL to quit."));
        // The dialog stays open with m_choice still empty.
        return;
    }
    // Set before accept(), so that whoever reacts to the acceptance can already read choice().
    m_choice = std::size_t(selected.front()->data(Qt::UserRole).toULongLong());
    accept();
}

} // namespace zarn
