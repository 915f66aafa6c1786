#pragma once

#include "app/CommandLine.h"
#include "app/WorkerOperations.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace zarn {

struct EditorState;
class Operator;
class UnsavedChanges;
class UserFileWatcher;

// Runs every command on the user file, one at a time, on its own thread. Commands arrive as
// CommandEvents; a command that reaches the worker while another one waits for a dialog is
// turned away by the busy flag.
class WorkerWindow : public QObject {
    Q_OBJECT
public:
    WorkerWindow(EditorState& state, Operator& ui, ShellView& shell, WorkerOperations operations,
                 StartOptions options, QObject* mainWindow);
    ~WorkerWindow() override;

    EditorState& state() { return m_state; }
    const MacroSlots& macroSlots() const { return m_macros; }

    // On the worker thread, before its event loop: reads the macro list and tells the main
    // window that commands may come.
    void created();
    // On the worker thread, after its event loop: empties the list view, tells the main window
    // and releases the user list.
    void destroyed();

    // Ends the event loop at once, also from inside a dialog; for tearing down a window whose
    // worker did not get to end normally.
    void forceQuit();

    void refreshCommandState();

protected:
    bool event(QEvent* event) override;

private:
    void dispatch(int code, const QVariant& argument);
    void init();
    void exitFlow();
    void save();
    // Saves and shows what the save had to tell: the refusal or the error with its reason, a
    // failed backup, the fields where the sysop's value was kept over the board's.
    void saveAndReport();
    void revert();
    void runMacro(const QString& path);
    void runBusy(const std::function<void(EditorState&)>& operation, bool refresh);
    void refused();
    void quit();
    void userFileChanged();

    EditorState& m_state;
    Operator& m_ui;
    ShellView& m_shell;
    WorkerOperations m_ops;
    StartOptions m_options;
    QObject* m_mainWindow;
    MacroSlots m_macros;
    int m_depth = 0;
    bool m_quitRequested = false;
    std::unique_ptr<UserFileWatcher> m_watcher; // lives on the worker's thread
    std::unique_ptr<UnsavedChanges> m_unsaved;  // from the start's load on
};

// The worker's thread: creates the worker, runs its event loop, and ends it.
class WorkerThread : public QThread {
    Q_OBJECT
public:
    explicit WorkerThread(WorkerWindow& worker, QObject* parent = nullptr);

protected:
    void run() override;

private:
    WorkerWindow& m_worker;
};

} // namespace zarn
