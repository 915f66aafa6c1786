#include "edit/Cp437Validator.h"

#include "userfile/Cp437.h"

#include <QLineEdit>

namespace zarn {

Cp437Validator::Cp437Validator(int maxLength, QObject* parent)
    : QValidator(parent), m_maxLength(maxLength) {}

QValidator::State Cp437Validator::validate(QString& input, int&) const {
    if (input.size() > m_maxLength || !cp437::canEncode(input))
        return Invalid;
    return Acceptable;
}

void limitToCp437(QLineEdit* edit, int maxLength) {
    edit->setMaxLength(maxLength);
    edit->setValidator(new Cp437Validator(maxLength, edit));
}

} // namespace zarn
