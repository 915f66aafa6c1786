/*
 * Shows a key set as 32 check boxes and reads it back from them, box i standing for bit i. The
 * boxes are the only store of the choice, so the caller's set is untouched until it takes keys().
 */
#include "edit/KeysDialog.h"

#include "ui_KeysDialog.h"

namespace zarn {

KeysDialog::KeysDialog(KeySet keys, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::KeysDialog>()) {
    m_ui->setupUi(this);
    for (int i = 0; i < 32; ++i) {
        // The boxes are found by object name, key0Check to key31Check, so renaming one in the form
        // breaks the dialog.
        m_boxes[std::size_t(i)] = findChild<QCheckBox*>(QStringLiteral("key%1Check").arg(i));
        Q_ASSERT(m_boxes[std::size_t(i)]);
        // A set of 5, bits 0 and 2, checks boxes 0 and 2.
        m_boxes[std::size_t(i)]->setChecked(keys & (KeySet(1) << i));
    }
    connect(m_ui->allButton, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(m_ui->noneButton, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

KeysDialog::~KeysDialog() = default;

KeySet KeysDialog::keys() const {
    KeySet keys = 0;
    for (int i = 0; i < 32; ++i) {
        if (m_boxes[std::size_t(i)]->isChecked())
            keys |= KeySet(1) << i;
    }
    return keys;
}

void KeysDialog::setAll(bool checked) {
    for (QCheckBox* box : m_boxes)
        box->setChecked(checked);
}

} // namespace zarn
