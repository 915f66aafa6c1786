#pragma once

#include <QValidator>

class QLineEdit;

namespace zarn {

// Accepts only text the user file can hold: characters of code page 437 (no NUL), at most
// `maxLength` of them.
class Cp437Validator : public QValidator {
    Q_OBJECT
public:
    explicit Cp437Validator(int maxLength, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    int maxLength() const { return m_maxLength; }

private:
    int m_maxLength;
};

// Gives `edit` the validator and the length limit of a field of `maxLength` characters.
void limitToCp437(QLineEdit* edit, int maxLength);

} // namespace zarn
