#pragma once

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include <array>
#include <memory>

namespace Ui {
class ProductInfoDialog;
}

namespace zarn {

// The program's name, version and notice, with a picture that cycles every 750 ms.
class ProductInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProductInfoDialog(QWidget* parent = nullptr);
    ~ProductInfoDialog() override;

    // Which of the four pictures shows now (0 = the first).
    int frame() const { return m_counter % 4; }
    static constexpr int kInterval = 750;

private:
    void advance();

    std::unique_ptr<Ui::ProductInfoDialog> m_ui;
    std::array<QPixmap, 4> m_frames;
    QTimer m_timer;
    int m_counter = 0;
};

} // namespace zarn
