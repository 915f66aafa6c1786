#pragma once

#include "userfile/Operator.h"

namespace zarn {

// The operator of a run without windows: messages become lines on standard error, questions
// are answered No (or Cancel where offered), and there is no list view, so nothing is selected.
class StderrOperator : public Operator {
public:
    int errorsShown() const { return m_errors; }

    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    Answer ask(MessageIcon icon, const QString& title, const QString& text,
               bool withCancel) override;
    void beep(int, int) override {}

    bool fillRows(std::vector<UserRow>) override { return true; }
    void removeAllRows() override {}
    void redrawRow(std::uint32_t, const RowTexts&) override {}
    void redrawAllRows(std::vector<RowTexts>) override {}
    std::optional<std::uint32_t> firstSelectedRow() override { return std::nullopt; }
    bool revealAndSelectUser(std::uint32_t) override { return false; }
    std::optional<std::uint32_t> searchString(const QString&) override { return std::nullopt; }
    void commandStateChanged(bool, bool) override {}

private:
    int m_errors = 0;
};

// One line on standard error, "zarnpm-run: " and the text with its line breaks as blanks.
void warn(const QString& text);

} // namespace zarn
