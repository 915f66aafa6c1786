/*
 * A spin box for unsigned 32-bit numbers, whose upper half does not fit the int of QSpinBox. The
 * text of the line edit is the only store of the value: value() parses it and setValue() writes
 * it, both bounded by m_maximum. Stepping goes through the same pair, while validate() and fixup()
 * govern what may be typed.
 */
#include "edit/NumberSpinBox.h"

#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace zarn {

NumberSpinBox::NumberSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setLimits(0xFFFFFFFFu, 10);
    setValue(0);
}

void NumberSpinBox::setLimits(std::uint32_t maximum, int maxChars) {
    m_maximum = maximum;
    lineEdit()->setMaxLength(maxChars);
    if (value() > maximum)
        setValue(maximum);
}

std::uint32_t NumberSpinBox::value() const {
    bool ok = false;
    // Parsed as 64 bits so that a number too big for the field is cut to the maximum, not wrapped:
    // 4294967296 would otherwise become 0.
    const qulonglong v = lineEdit()->text().toULongLong(&ok);
    return ok ? std::uint32_t(std::min<qulonglong>(v, m_maximum)) : 0;
}

void NumberSpinBox::setValue(std::uint32_t value) {
    lineEdit()->setText(QString::number(std::min(value, m_maximum)));
}

void NumberSpinBox::stepBy(int steps) {
    // Signed 64-bit arithmetic lets a step down from 0 reach -1 and be clamped to 0, where
    // unsigned arithmetic would wrap to the top.
    const qint64 next = std::clamp<qint64>(qint64(value()) + steps, 0, qint64(m_maximum));
    setValue(std::uint32_t(next));
    selectAll();
}

QValidator::State NumberSpinBox::validate(QString& input, int&) const {
    // Emptiness is tolerated during editing, so the last digit can be deleted; fixup() turns it
    // into 0.
    if (input.isEmpty())
        return QValidator::Intermediate;
    for (QChar c : input) {
        if (c < u'0' || c > u'9')
            return QValidator::Invalid;
    }
    if (input.size() > lineEdit()->maxLength())
        return QValidator::Invalid;
    bool ok = false;
    const qulonglong v = input.toULongLong(&ok);
    // Too large is Invalid, not Intermediate, because further digits cannot bring the number back
    // into range.
    return ok && v <= m_maximum ? QValidator::Acceptable : QValidator::Invalid;
}

void NumberSpinBox::fixup(QString& input) const {
    if (input.isEmpty())
        input = QStringLiteral("0");
}

// Wide enough for the largest value the field holds.
QSize NumberSpinBox::sizeHint() const {
    QSize size = QAbstractSpinBox::sizeHint();
    const int digits = int(QString::number(m_maximum).size());
    // Room for one digit more than the maximum has, plus the arrows and a margin: 4294967295 has
    // 10 digits, so 11 nines are measured.
    const int wanted = fontMetrics().horizontalAdvance(QString(digits + 1, u'9')) +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    size.setWidth(std::max(size.width(), wanted));
    return size;
}

QSize NumberSpinBox::minimumSizeHint() const {
    QSize size = QAbstractSpinBox::minimumSizeHint();
    size.setWidth(std::max(size.width(), sizeHint().width()));
    return size;
}

QAbstractSpinBox::StepEnabled NumberSpinBox::stepEnabled() const {
    StepEnabled steps = StepNone;
    const std::uint32_t v = value();
    if (v > 0)
        steps |= StepDownEnabled;
    if (v < m_maximum)
        steps |= StepUpEnabled;
    return steps;
}

} // namespace zarn
