#pragma once

#include <QAbstractSpinBox>

#include <cstdint>

namespace zarn {

// An editable spin button for an unsigned field of up to 32 bits: digits only, at most the
// field's maximum and a given number of characters.
class NumberSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit NumberSpinBox(QWidget* parent = nullptr);

    // The limits of the field; the value is kept within them.
    void setLimits(std::uint32_t maximum, int maxChars);
    std::uint32_t maximum() const { return m_maximum; }

    // An empty field reads as 0.
    std::uint32_t value() const;
    void setValue(std::uint32_t value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    std::uint32_t m_maximum = 0xFFFFFFFFu;
};

} // namespace zarn
