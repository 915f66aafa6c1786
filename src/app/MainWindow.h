#pragma once

#include "app/CommandLine.h"
#include "app/ShellView.h"
#include "app/WorkerOperations.h"
#include "userfile/Operator.h"

#include <QMainWindow>

#include <atomic>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QToolButton;

namespace zarn {

struct EditorState;
class GuiEditingDialogs;
class GuiOperator;
class MacroOutputDesk;
class UserListView;
class WorkerThread;
class WorkerWindow;

// The program's main window: menu, tool bar and user list. It turns every menu choice, key,
// button and list action into a command for the worker and shows what the worker reports; it
// never touches the user file itself.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Without `operations` the worker runs the program's own.
    explicit MainWindow(StartOptions options,
                        std::optional<WorkerOperations> operations = std::nullopt,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    UserListView* userList() const { return m_list; }
    // A tool bar button's action by the button's id, 602 to 621. The fixed buttons share
    // their actions with the menu items of the same commands.
    QAction* toolAction(int id) const;
    QAction* menuAction(int id) const;
    const StartOptions& options() const { return m_options; }

    // Posts a command to the worker; dropped while the worker is not ready.
    void postCommand(int code, const QVariant& argument = {});
    // A menu item, accelerator or tool bar button by its id.
    void runMenuCommand(int id);

    bool workerReady() const { return m_workerReady; }
    bool workerEnded() const { return m_workerEnded; }
    // The window is being destroyed while its worker still runs (it did not end first).
    bool tearingDown() const { return m_tearingDown; }
    // The editor state while the worker runs, nullptr before and after. Any thread may ask.
    EditorState* queryState() const;
    int beeps() const;

    // Called on this thread by the worker's operator.
    void applyCommandState(bool modified, bool anyDeleted);
    void applyStatus(const EditorStatus& status);
    // The status bar: users shown of all, selected, flagged for deletion, unsaved changes.
    void showStatus();
    // A note in the status bar, beside the counts, that passes after a while.
    void showStatusMessage(const QString& text);
    QString statusNote() const;
    const EditorStatus& status() const { return m_status; }
    void setCommandsLocked(bool locked);
    bool commandsLocked() const { return m_locked; }
    // How often the worker has set the command state (the first time ends the start-up).
    int commandStateUpdates() const { return m_stateUpdates; }

    // Places the window as stored in the profile and shows it.
    void restoreWindowPos();
    // Stores the window position and the split bar in the profile.
    void saveWindowState();

    // Asks a running macro to stop without waiting for the worker.
    void haltMacro();
    // The running macro's output window and the last run's output.
    MacroOutputDesk& macroOutput() { return *m_macroOutput; }

    static QString normalTitle();

Q_SIGNALS:
    // The worker has ended: the program may end now.
    void ended();
    // The worker has reported new counts or a new undo history.
    void statusChanged();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void buildToolBar();
    // The title shows the hint of the tool bar button under the mouse pointer.
    void showHint(const QString& hint);
    bool anyMenuShown() const;
    void addMenuItem(QMenu* menu, int id, const QString& text, QList<QKeySequence> keys = {});
    void disableFileCommandsUntilLoaded();
    void onWorkerReady();
    void onWorkerEnded();
    void refreshFileMenu();
    void showProductInfo();

    StartOptions m_options;
    WorkerOperations m_operations;
    std::unique_ptr<EditorState> m_state;
    UserListView* m_list = nullptr;
    std::unique_ptr<GuiOperator> m_operator;
    std::unique_ptr<GuiEditingDialogs> m_editingDialogs;
    std::unique_ptr<MacroOutputDesk> m_macroOutput;
    std::unique_ptr<WorkerWindow> m_worker;
    std::unique_ptr<WorkerThread> m_thread;
    QToolBar* m_toolBar = nullptr;
    std::map<int, QAction*> m_toolActions;
    std::map<int, QAction*> m_actions;
    QList<QMenu*> m_menus;
    QAction* m_haltAction = nullptr; // F3 while a macro runs
    MacroSlots m_macros;
    // Read by queryState on other threads too.
    std::atomic<bool> m_workerReady{false};
    std::atomic<bool> m_workerEnded{false};
    bool m_locked = false;
    bool m_tearingDown = false;
    int m_stateUpdates = 0;
    EditorStatus m_status;
    QLabel* m_shownLabel = nullptr;
    QLabel* m_selectedLabel = nullptr;
    QLabel* m_flaggedLabel = nullptr;
    QLabel* m_changesLabel = nullptr;
    QLabel* m_noteLabel = nullptr;
    QTimer* m_noteTimer = nullptr;
};

} // namespace zarn
