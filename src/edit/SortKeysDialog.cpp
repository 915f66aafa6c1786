/*
 * Shows a SortSpec in a form's radio buttons and check boxes and reads them back into a new
 * SortSpec. The buttons are found through their "controlId" property, which holds a key code, so
 * the form must have a button for each code the loops run over. Nothing is stored while the user
 * clicks: sortSpec() works out the result from the controls when it is called.
 */
#include "edit/SortKeysDialog.h"

#include "ui_SortKeysDialog.h"

namespace zarn {

SortKeysDialog::SortKeysDialog(const SortSpec& sortSpec, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SortKeysDialog>()), m_spec(sortSpec) {
    m_ui->setupUi(this);
    if (QRadioButton* primary = keyButton(sortSpec.primary);
        primary && sortSpec.primary <= sortkey::lastPrimary)
        primary->setChecked(true);
    const bool secondary = sortSpec.secondary != 0;
    m_ui->useSecondaryCheck->setChecked(secondary);
    // Called directly because the toggled signal is connected only further down, so the setChecked
    // above does not reach it.
    enableSecondary(secondary);
    if (QRadioButton* button = keyButton(sortSpec.secondary);
        secondary && button && sortSpec.secondary >= sortkey::firstSecondary)
        button->setChecked(true);
    m_ui->ascendingCheck->setChecked(sortSpec.ascending != 0);

    connect(m_ui->useSecondaryCheck, &QCheckBox::toggled, this, &SortKeysDialog::enableSecondary);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where Ui::SortKeysDialog is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
SortKeysDialog::~SortKeysDialog() = default;

QRadioButton* SortKeysDialog::keyButton(std::uint16_t code) const {
    for (QRadioButton* button : findChildren<QRadioButton*>()) {
        if (button->property("controlId").toInt() == code)
            return button;
    }
    return nullptr;
}

void SortKeysDialog::enableSecondary(bool on) {
    for (std::uint16_t code = sortkey::firstSecondary; code <= sortkey::lastSecondary; ++code)
        keyButton(code)->setEnabled(on);
}

SortSpec SortKeysDialog::sortSpec() const {
    SortSpec sortSpec = m_spec;
    for (std::uint16_t code = sortkey::firstPrimary; code <= sortkey::lastPrimary; ++code) {
        if (keyButton(code)->isChecked())
            sortSpec.primary = code;
    }
    // Cleared first, so an unchecked box gives 0 even when the dialog was opened with a secondary
    // key.
    sortSpec.secondary = 0;
    if (m_ui->useSecondaryCheck->isChecked()) {
        sortSpec.secondary = sortkey::firstSecondary; // Name when no secondary button is chosen
        for (std::uint16_t code = sortkey::firstSecondary; code <= sortkey::lastSecondary; ++code) {
            if (keyButton(code)->isChecked())
                sortSpec.secondary = code;
        }
    }
    sortSpec.ascending = m_ui->ascendingCheck->isChecked() ? 1 : 0;
    return sortSpec;
}

} // namespace zarn
