/*
 * Makes a spin box run over positions in a list of names, by overriding how QSpinBox turns values
 * into text and back.
 */
#include "edit/ListSpinBox.h"

#include <QLineEdit>

namespace zarn {

ListSpinBox::ListSpinBox(QWidget* parent) : QSpinBox(parent) {
    lineEdit()->setReadOnly(true);
    setItems({});
}

void ListSpinBox::setItems(const QStringList& items) {
    m_items = items;
    // An empty list gets the range 0 to 0, not 0 to -1.
    setRange(0, std::max<int>(0, int(items.size()) - 1));
    setValue(0);
    // When the value was 0 already, setValue changes nothing, so the new list's first name is put
    // in explicitly.
    lineEdit()->setText(textFromValue(value()));
}

void ListSpinBox::setPosition(int position) {
    if (position >= 0 && position < m_items.size())
        setValue(position);
}

QString ListSpinBox::textFromValue(int value) const {
    return value >= 0 && value < m_items.size() ? m_items[value] : QString();
}

int ListSpinBox::valueFromText(const QString& text) const {
    // An unknown text gives indexOf's -1, which becomes position 0.
    return std::max<int>(0, int(m_items.indexOf(text)));
}

QValidator::State ListSpinBox::validate(QString& input, int&) const {
    return m_items.contains(input) || (m_items.isEmpty() && input.isEmpty())
               ? QValidator::Acceptable
               : QValidator::Invalid;
}

} // namespace zarn
