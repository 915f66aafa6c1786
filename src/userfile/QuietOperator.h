#pragma once

#include "userfile/Operator.h"

namespace zarn {

// An operator that shows nothing and has no list view: messages and beeps go nowhere,
// questions are answered No, rows are taken and dropped, and nothing is selected or found.
class QuietOperator : public Operator {
public:
    void showMessage(MessageIcon, const QString&, const QString&) override {}
    Answer ask(MessageIcon, const QString&, const QString&, bool) override { return Answer::No; }
    void beep(int, int) override {}

    bool fillRows(UserRows) override { return true; }
    void removeAllRows() override {}
    void redrawRows(UserRows) override {}
    std::optional<std::uint32_t> firstSelectedRow() override { return std::nullopt; }
    bool revealAndSelectUser(std::uint32_t) override { return false; }
    std::optional<std::uint32_t> searchString(const QString&) override { return std::nullopt; }
    void commandStateChanged(bool, bool) override {}
};

} // namespace zarn
