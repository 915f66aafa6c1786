#pragma once

#include "app/MainWindow.h"
#include "app/WorkerOperations.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <deque>
#include <functional>

#include <atomic>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace zarn::test {

// The tool bar's button for the action with this id, 602 to 621.
inline QToolButton* toolButton(const MainWindow& window, int id) {
    QAction* action = window.toolAction(id);
    auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
    return action && toolBar ? qobject_cast<QToolButton*>(toolBar->widgetForAction(action))
                             : nullptr;
}

// Counts of the operations a test's worker ran (on the worker thread).
struct OperationLog {
    std::atomic<int> saves{0};
    std::atomic<int> edits{0};
    std::atomic<int> finds{0};
    std::atomic<int> packs{0};
    std::atomic<int> appends{0};
    std::atomic<int> macros{0};
    QString macroPath; // written on the worker before `macros` counts up
    std::atomic<bool> saveFails{false};
};

// A board in a temporary directory (user file, area file, profile) and a main window on it.
class Shell {
public:
    Shell();
    ~Shell();

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString profilePath() const { return path(QStringLiteral("ZARNPM.INI")); }

    // Writes a user file with these names; a name starting with '*' is flagged for deletion.
    void writeUsers(const QStringList& names);
    // A profile whose settings point into the board and count as confirmed.
    void writeConfirmedProfile(const QString& version = QStringLiteral("1.02B"));

    // Operations that record what ran: Save clears `modified` unless told to fail, Edit marks
    // the state modified.
    WorkerOperations recordingOperations();

    // Opens the main window with `arguments` and waits until the user file is loaded.
    MainWindow& open(const QStringList& arguments = {}, WorkerOperations ops = {});
    // Opens without waiting for the load (for the Settings dialog at start).
    MainWindow& start(const QStringList& arguments = {}, WorkerOperations ops = {});
    // Opens the main window with the program's own operations and waits for the load.
    MainWindow& openStandard();
    MainWindow& startWith(const QStringList& arguments, std::optional<WorkerOperations> ops);
    // Starts the program in `directory` with its files (profile, ZARNPM.RXD, ...) in the
    // board's directory, as a start from the desktop in the home directory does.
    void startIn(const QString& directory) { m_startDirectory = directory; }
    MainWindow& window() { return *m_window; }
    void close() { m_window.reset(); }

    OperationLog log;

private:
    QTemporaryDir m_dir;
    QString m_startDirectory;
    std::unique_ptr<MainWindow> m_window;
};

QByteArray readFileForTest(const QString& path);

// The modal box or dialog showing now, or nullptr.
QWidget* modalWidget();

// Acts on the modal boxes and dialogs as they come up, one step each. A modal loop holds the
// test's own code until it ends, so the steps run from a timer; they should press buttons with
// `press`, which lets the step return before the button's own work starts.
class ModalScript : public QObject {
public:
    ModalScript();
    // A step for the next modal widget that shows.
    ModalScript& then(std::function<void(QWidget*)> step);
    // Answers the next message box with this button, keeping its text and title.
    ModalScript& answer(int standardButton);
    int stepsDone() const { return m_done; }
    bool finished() const { return m_steps.empty(); }
    QStringList texts;  // the message boxes' texts, in order
    QStringList titles; // and their titles
    // Modal widgets that came up with no step left for them; each is closed after a while so
    // that a test fails instead of hanging.
    QStringList unexpected;

    static void press(QAbstractButton* button);

private:
    void tick();
    std::deque<std::function<void(QWidget*)>> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    QElapsedTimer m_leftOpen;
    int m_done = 0;
};

} // namespace zarn::test
