#pragma once

#include <QSpinBox>
#include <QStringList>

namespace zarn {

// A read-only spin button over a list of names: the operator can only spin through them.
// With no names it shows nothing.
class ListSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit ListSpinBox(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    const QStringList& items() const { return m_items; }
    // -1 when the list is empty.
    int position() const { return m_items.isEmpty() ? -1 : value(); }
    void setPosition(int position);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    QStringList m_items;
};

} // namespace zarn
