#pragma once

#include "config/Settings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SettingsDialog;
}

namespace zarn {

// Where the board's files are. OK checks that the four paths exist before it closes; a missing
// one is named in a message and the dialog stays open with the entries. Its help (F1 and the
// Help button) is installed by whoever opens it.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const Settings& current, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The four paths as entered (version left empty).
    Settings entered() const;
    // The accepted paths; valid after the dialog ended with OK.
    const Settings& values() const { return m_values; }

    void accept() override;

private:
    std::unique_ptr<Ui::SettingsDialog> m_ui;
    Settings m_values;
};

} // namespace zarn
