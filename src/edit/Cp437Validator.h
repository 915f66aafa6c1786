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

    // The characters of `text` the user file cannot hold, each once, in order.
    static QString unstorableCharacters(QStringView text);

Q_SIGNALS:
    // Typed or pasted text was refused for characters the file cannot hold.
    void charactersRefused(const QString& characters) const;

private:
    int m_maxLength;
};

// Gives `edit` the validator and the length limit of a field of `maxLength` characters. A
// character that cannot be stored beeps and says so in a tip at the field.
void limitToCp437(QLineEdit* edit, int maxLength);

// The tip shown for refused characters.
QString refusedCharactersTip(const QString& characters);

} // namespace zarn
