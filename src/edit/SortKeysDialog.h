#pragma once

#include "edit/Sort.h"

#include <QDialog>

#include <memory>

class QRadioButton;

namespace Ui {
class SortKeysDialog;
}

namespace zarn {

// "Select Sort Keys": a primary key, an optional secondary key and the direction.
class SortKeysDialog : public QDialog {
    Q_OBJECT
public:
    explicit SortKeysDialog(const SortSpec& sortSpec, QWidget* parent = nullptr);
    ~SortKeysDialog() override;

    // The choice the controls show, over the sort keys the dialog was opened with: a primary key
    // code no button stands for is kept until a button is chosen.
    SortSpec sortSpec() const;
    // The radio button of a key code (101 to 114), or null.
    QRadioButton* keyButton(std::uint16_t code) const;

private:
    void enableSecondary(bool on);

    std::unique_ptr<Ui::SortKeysDialog> m_ui;
    SortSpec m_spec;
};

} // namespace zarn
