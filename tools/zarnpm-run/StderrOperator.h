#pragma once

#include "userfile/QuietOperator.h"

namespace zarn {

// The operator of a run without windows: messages become lines on standard error, questions
// are answered No (or Cancel where offered), and there is no list view, so nothing is selected.
class StderrOperator : public QuietOperator {
public:
    bool hasListView() const override { return false; }

    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    Answer ask(MessageIcon icon, const QString& title, const QString& text,
               bool withCancel) override;
    void warn(const QString& text) override;
};

// One line on standard error, "zarnpm-run: " and the text with its line breaks as blanks.
void warn(const QString& text);

} // namespace zarn
