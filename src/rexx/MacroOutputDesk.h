#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace zarn {

class MacroOutputPane;
class MacroOutputWindow;
class OutputText;
class PendingOutput;

// The macro output windows on the GUI thread: the running macro's window, and the last run's
// output kept for the sysop to read again.
class MacroOutputDesk : public QObject {
    Q_OBJECT
public:
    // `halt` asks the running macro to stop; `owner` is the main window.
    MacroOutputDesk(QWidget* owner, std::function<void()> halt);
    ~MacroOutputDesk() override;

    // Opens the output window of a run near the desktop's lower left corner, 400 x 400, on
    // top and active.
    bool open(PendingOutput& output, int inputFd);
    bool clear();
    // Shows what is still waiting, keeps it with `outcome`, closes the window and then calls
    // `closed`.
    void close(const QString& outcome, std::function<void()> closed);

    MacroOutputWindow* window() const;
    bool hasLastOutput() const { return m_last != nullptr; }
    // "Zarn/PM - Last REXX Output": the kept output, its outcome under it, and Close (Escape,
    // Ctrl+W); it opens where the running macro's window opens.
    void showLastOutput();
    QWidget* lastOutputWindow() const;

Q_SIGNALS:
    void lastOutputKept();

private:
    void place(QWidget* window) const;

    QWidget* m_owner;
    std::function<void()> m_halt;
    QPointer<MacroOutputWindow> m_window;
    std::shared_ptr<OutputText> m_last;
    QString m_lastOutcome;
    std::unique_ptr<QWidget> m_lastWindow;
    MacroOutputPane* m_lastPane = nullptr;
    QLabel* m_lastOutcomeLabel = nullptr;
};

} // namespace zarn
