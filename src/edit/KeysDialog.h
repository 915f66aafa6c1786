#pragma once

#include "userfile/Vocabulary.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class KeysDialog;
}

namespace zarn {

// "Select Keys...": one check box per key. OK takes the boxes as the new set, replacing the
// old one as a whole; Cancel keeps the set.
class KeysDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeysDialog(KeySet keys, QWidget* parent = nullptr);
    ~KeysDialog() override;

    // The set the boxes show.
    KeySet keys() const;
    QCheckBox* keyBox(int bit) const { return m_boxes[std::size_t(bit)]; }

private:
    void setAll(bool checked);

    std::unique_ptr<Ui::KeysDialog> m_ui;
    std::array<QCheckBox*, 32> m_boxes{};
};

} // namespace zarn
