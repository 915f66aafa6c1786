/*
 * Keeps a line edit to text that code page 437 can hold. limitToCp437() attaches the validator,
 * which turns down an edit and signals the characters at fault. The connected lambda answers that
 * signal with a beep and a tooltip at the cursor.
 */
#include "edit/Cp437Validator.h"

#include "userfile/Cp437.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>

namespace zarn {

Cp437Validator::Cp437Validator(int maxLength, QObject* parent)
    : QValidator(parent), m_maxLength(maxLength) {}

// Invalid makes the line edit keep its former text. Text that is only too long is refused without
// the signal.
QValidator::State Cp437Validator::validate(QString& input, int&) const {
    if (!cp437::canEncode(input)) {
        Q_EMIT charactersRefused(unstorableCharacters(input));
        return Invalid;
    }
    return input.size() > m_maxLength ? Invalid : Acceptable;
}

QString Cp437Validator::unstorableCharacters(QStringView text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the first plane comes as a pair and is refused whole.
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                            : 1;
        const QStringView ch = text.sliced(i, length);
        // Each refused character is listed once, in order of first appearance.
        if (!cp437::canEncode(ch) && !out.contains(ch))
            out += ch;
        // The loop adds the other 1, so a surrogate pair advances i by 2 in all.
        i += length - 1;
    }
    return out;
}

QString refusedCharactersTip(const QString& characters) {
    // Two code units are still one character when they form a surrogate pair, hence the singular
    // wording.
    return characters.size() == 1 ||
                   (characters.size() == 2 && characters.front().isHighSurrogate())
               ? QStringLiteral("\"%1\" cannot be stored in the user file.").arg(characters)
               : QStringLiteral("These characters cannot be stored in the user file: %1")
                     .arg(characters);
}

void limitToCp437(QLineEdit* edit, int maxLength) {
    edit->setMaxLength(maxLength);
    // setValidator() does not take ownership; the edit as parent deletes the validator.
    auto* validator = new Cp437Validator(maxLength, edit);
    edit->setValidator(validator);
    QObject::connect(validator, &Cp437Validator::charactersRefused, edit,
                     [edit](const QString& characters) {
                         QApplication::beep();
                         const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                         QToolTip::showText(edit->mapToGlobal(cursor.bottomLeft()),
                                            refusedCharactersTip(characters), edit);
                     });
}

} // namespace zarn
