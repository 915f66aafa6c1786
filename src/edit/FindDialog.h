#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FindDialog;
}

namespace zarn {

// "Find...": asks "Find who?". Always opens empty.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);
    ~FindDialog() override;

    QString text() const;

private:
    std::unique_ptr<Ui::FindDialog> m_ui;
};

} // namespace zarn
