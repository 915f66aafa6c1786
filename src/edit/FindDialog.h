#pragma once

#include "edit/DialogHelp.h"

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
    explicit FindDialog(QWidget* parent = nullptr, const HelpHandler& help = {});
    ~FindDialog() override;

    QString text() const;

    static constexpr int kHelpPanel = 3600;

private:
    std::unique_ptr<Ui::FindDialog> m_ui;
};

} // namespace zarn
