#pragma once

#include <QByteArray>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace zarn {

class MacroOutputPane;
class OutputText;
class PendingOutput;

// "Zarn/PM - REXX Output": a running macro's standard output, and a line for its standard input.
// Output is taken from `output` every 275 ms and shown in batches with repainting suspended;
// SEND (or Enter) writes the typed line with CR LF to `inputFd`; F3 calls `halt`. The user
// cannot close it: finish() does once everything is shown.
class MacroOutputWindow : public QWidget {
    Q_OBJECT
public:
    MacroOutputWindow(PendingOutput& output, int inputFd, std::function<void()> halt);
    ~MacroOutputWindow() override;

    MacroOutputPane* pane() const { return m_pane; }
    QLineEdit* inputLine() const { return m_input; }
    QPushButton* sendButton() const { return m_send; }

    // Empties the pane and drops what is waiting to be shown.
    void clear();
    // Shows everything still waiting (in steps, the window staying responsive), then hands the
    // pane's text to `done` and closes.
    void finish(std::function<void(std::shared_ptr<OutputText>)> done);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPending();
    void send();

    PendingOutput& m_output;
    int m_inputFd;
    std::function<void()> m_halt;
    MacroOutputPane* m_pane;
    QLineEdit* m_input;
    QPushButton* m_send;
    QTimer m_tick;
    QTimer m_nextStep;  // the rest of a batch larger than one step, at once
    QByteArray m_queue; // taken from `m_output`, from m_queued on not yet in the pane
    qsizetype m_queued = 0;
    std::function<void(std::shared_ptr<OutputText>)> m_done;
    bool m_closing = false; // `m_output` is gone once the window closes
};

} // namespace zarn
