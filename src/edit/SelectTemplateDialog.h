#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class SelectTemplateDialog;
}

namespace zarn {

// "Select User Template": the template file's header lines in ascending order. OK (or Enter
// or a double click on a line) without a chosen line asks the operator to choose or cancel.
class SelectTemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectTemplateDialog(const std::vector<QByteArray>& names, QWidget* parent = nullptr);
    ~SelectTemplateDialog() override;

    // The line above the list that tells which users the template will change.
    void setScope(const QString& text);
    // The position in `names` of the chosen line, once the dialog was accepted.
    std::optional<std::size_t> choice() const { return m_choice; }

private:
    void choose();

    std::unique_ptr<Ui::SelectTemplateDialog> m_ui;
    std::optional<std::size_t> m_choice;
};

} // namespace zarn
