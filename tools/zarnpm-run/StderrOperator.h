#pragma once

#include "userfile/QuietOperator.h"

#include <QStringList>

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

    // While held, the lines are kept instead of written: a step that fails is then reported
    // by one line of its own rather than by the dialog texts it showed on the way.
    void hold() { m_holding = true; }
    // Writes the lines kept since hold(), and writes again as they come.
    void release();
    // Forgets the lines kept since hold(), and writes again as they come.
    void discard();

private:
    void say(const QString& line);

    bool m_holding = false;
    QStringList m_held;
};

// One line on standard error, "zarnpm-run: " and the text with its line breaks as blanks, in
// the locale's character set.
void warn(const QString& text);

// True when a write to standard error failed, ours or the interpreter's.
bool standardErrorFailed();

} // namespace zarn
