/*
 * Carries out the commands on the user list in the worker's thread. CommandEvents enter through
 * event(), which counts nesting and passes them to dispatch(); the operations run with
 * m_state.busy set, so a command that arrives meanwhile is refused. Commands that can change the
 * list finish in refreshCommandState(), which updates the recovery file and the main window's view
 * of the state. CMD_INIT loads the settings and the list and starts the recovery file and the file
 * watcher. WorkerThread::run() puts created() before the event loop and destroyed() after it.
 */
#include "app/WorkerWindow.h"

#include "app/Commands.h"
#include "app/UserFileWatcher.h"
#include "app/WindowPos.h"
#include "config/Profile.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/LiveRefresh.h"
#include "userfile/Operator.h"
#include "userfile/SaveUsers.h"
#include "userfile/UnsavedChanges.h"
#include "userfile/UserList.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zarn {
namespace {

const QString kSaveErrorTitle = QStringLiteral("Zarn/PM - Error saving user file!");

} // namespace

// The state, the operator, the shell and the main window are only referred to, so they must
// outlive the worker. The operator is also stored in the state, where the operations find it.
WorkerWindow::WorkerWindow(EditorState& state, Operator& ui, ShellView& shell,
                           WorkerOperations operations, StartOptions options, QObject* mainWindow)
    : m_state(state), m_ui(ui), m_shell(shell), m_ops(std::move(operations)),
      m_options(std::move(options)), m_mainWindow(mainWindow) {
    m_state.ui = &m_ui;
    m_state.filesDirectory = m_options.filesDirectory;
}

// Defined here because the header only forward-declares UserFileWatcher and UnsavedChanges, and
// unique_ptr needs the complete types to delete them.
WorkerWindow::~WorkerWindow() = default;

void WorkerWindow::created() {
    // The list is loaded before the note is posted, so the main window can read macroSlots() once
    // the note arrives.
    m_macros = m_ops.loadMacroList(m_state);
    QCoreApplication::postEvent(m_mainWindow, new CommandEvent(NOTE_WORKER_READY));
}

void WorkerWindow::destroyed() {
    // The watcher was created on this thread by init() and, being a QObject, has to be deleted
    // here as well, not later by a destructor running on another thread.
    m_watcher.reset();
    m_ui.removeAllRows();
    QCoreApplication::postEvent(m_mainWindow, new CommandEvent(NOTE_WORKER_ENDED));
    m_state.entries.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    m_state.entries.shrink_to_fit();
    m_state.image = QByteArray();
    m_state.userCount = 0;
    m_state.fileAreas.clear();
    m_state.msgAreas.clear();
}

// The queued call runs as soon as the worker's loop, or a dialog's loop nested in it, takes
// events. Unlike quit(), it does not wait for m_depth to reach 0 and leaves the recovery file
// alone.
void WorkerWindow::forceQuit() {
    QMetaObject::invokeMethod(
        this, [this] { thread()->quit(); }, Qt::QueuedConnection);
}

bool WorkerWindow::event(QEvent* event) {
    if (event->type() != CommandEvent::eventType())
        return QObject::event(event);
    const auto* command = static_cast<CommandEvent*>(event);
    // The depth is 1 for a command from the main loop and 2 for one handled in a loop nested
    // inside it.
    ++m_depth;
    dispatch(command->code(), command->argument());
    --m_depth;
    // A quit asked for by a nested command waits until the outermost one has returned, so the loop
    // does not end under a command still on the stack.
    if (m_depth == 0 && m_quitRequested)
        thread()->quit();
    return true;
}

// The flag given to runBusy() is false for finding and exporting, so those two skip the refresh
// and the recovery file. Exit, save, revert and macros check the busy flag in their own methods.
void WorkerWindow::dispatch(int code, const QVariant& argument) {
    switch (code) {
    case CMD_EXIT:
        exitFlow();
        break;
    case CMD_INIT:
        init();
        break;
    case CMD_SAVE:
        save();
        break;
    case CMD_REVERT:
        revert();
        break;
    case CMD_EDIT:
        runBusy(m_ops.editUser, true);
        break;
    case CMD_TOGGLE_DEL:
        runBusy(m_ops.toggleDelFlag, true);
        break;
    case CMD_PACK:
        runBusy(m_ops.packUsers, true);
        break;
    case CMD_FIND:
        runBusy(m_ops.findUser, false);
        break;
    case CMD_TEMPLATE:
        runBusy(m_ops.applyTemplate, true);
        break;
    case CMD_APPEND:
        runBusy(m_ops.appendUserRecord, true);
        break;
    case CMD_SORT:
        runBusy(m_ops.sortUsers, true);
        break;
    case CMD_MARK_INACTIVE:
        runBusy(m_ops.markInactiveUsers, true);
        break;
    case CMD_UNDO:
        runBusy(m_ops.undoChange, true);
        break;
    case CMD_REDO:
        runBusy(m_ops.redoChange, true);
        break;
    case CMD_EXPORT_LIST:
        runBusy(m_ops.exportUserList, false);
        break;
    case CMD_RUN_MACRO:
        runMacro(argument.toString());
        break;
    case CMD_HALT_MACRO:
        // Not subject to the busy flag: a running macro holds that flag until it ends, so a check
        // would refuse every halt.
        m_ops.haltMacro();
        break;
    default:
        break;
    }
}

// The settings come first because userBbs names the file for the title, the recovery and the
// watcher.
void WorkerWindow::init() {
    Profile profile(m_options.profilePath);
    if (!readSettings(profile, m_options.settingsMode, m_state.settings))
        runSettingsDialog(m_state.settings, m_shell, profile);

    m_state.containerTitle = QStringLiteral("Using: ") + m_state.settings.userBbs;
    m_shell.setUpUserView(m_state.containerTitle,
                          splitBarFromProfile(profile.integer(QStringLiteral("xVertBar"), 0)));
    loadUserFile(m_state);
    // The recovery file lives beside the profile.
    m_unsaved = std::make_unique<UnsavedChanges>(QFileInfo(m_options.profilePath).absolutePath());
    // The offer comes before changeStored is set and before the first refresh, since both lead to
    // keep(), which would act on the freshly loaded state before the sysop had been asked.
    m_unsaved->offer(m_state, m_state.settings.userBbs);
    m_state.changeStored = [this] { m_unsaved->keep(m_state, m_state.settings.userBbs); };

    m_ops.loadFileAreas(m_state);
    m_ops.loadMsgAreas(m_state);
    m_watcher = std::make_unique<UserFileWatcher>();
    connect(m_watcher.get(), &UserFileWatcher::changed, this, &WorkerWindow::userFileChanged);
    m_watcher->watch(m_state.settings.userBbs);
    refreshCommandState();
    // Posted rather than called, so that init() finishes first and the macro runs as a command of
    // its own.
    if (m_options.macroMode)
        QCoreApplication::postEvent(this,
                                    new CommandEvent(CMD_RUN_MACRO, m_options.commandLineMacro));
}

void WorkerWindow::exitFlow() {
    if (m_state.busy) {
        refused();
        return;
    }
    if (!m_state.modified) {
        quit();
        return;
    }
    const Answer answer =
        m_ui.ask(MessageIcon::Question, QStringLiteral("Zarn/PM - User File Modified"),
                 QStringLiteral("Save changes to user file?"), true);
    if (answer == Answer::Cancel)
        return;
    if (answer == Answer::No) {
        quit();
        return;
    }
    m_state.lastStore.clear();
    m_ops.saveUserFile(m_state);
    // The save returns no result; a cleared `modified` is the sign that it worked.
    if (!m_state.modified) {
        // What the merge kept of the sysop's over the board's, before the window goes.
        showStoreReport(m_state, kSaveErrorTitle, QString(), false);
        quit();
        return;
    }
    // One box: why nothing was saved, and the question.
    const QString why = m_state.lastStore.error;
    const Answer anyway = m_ui.ask(
        MessageIcon::Error, kSaveErrorTitle,
        (why.isEmpty() ? QString() : why + QStringLiteral("\n\n")) +
            QStringLiteral("Exit Zarn/PM anyway?"),
        false);
    // Yes gives the changes up for good, because quit() discards the recovery file too.
    if (anyway == Answer::Yes) {
        quit();
        return;
    }
    refreshCommandState();
}

void WorkerWindow::save() {
    // A save that arrives during another command is dropped without the beep that exitFlow(),
    // revert() and runMacro() give.
    if (m_state.busy)
        return;
    saveAndReport();
    refreshCommandState();
}

void WorkerWindow::saveAndReport() {
    // Every form of Save tells what the merge with the board did: the fields where the sysop's
    // value was kept, and why nothing was written.
    m_state.lastStore.clear();
    // lastStore was emptied just before, so the report cannot show the outcome of an earlier save.
    m_ops.saveUserFile(m_state);
    showStoreReport(m_state, kSaveErrorTitle,
                    QStringLiteral("An error occurred while saving the user file."),
                    m_state.modified != 0);
}

void WorkerWindow::revert() {
    if (m_state.busy) {
        refused();
        return;
    }
    m_ops.revertUserFile(m_state);
    m_state.modified = 0;
    refreshCommandState();
}

void WorkerWindow::runMacro(const QString& path) {
    if (m_state.busy) {
        refused();
        return;
    }
    // Set here and not through runBusy(), because the shell's commands are also locked for the
    // length of the run and the changed rows are redrawn after it.
    m_state.busy = 1;
    m_shell.lockCommands();
    m_ops.runMacro(m_state, path);
    m_shell.unlockCommands();
    m_state.busy = 0;
    refreshCommandState();
    redrawChangedUserRows(m_state);
    // The exit goes through the queue and finds the busy flag clear, so changes the macro left
    // unsaved still bring up the question in exitFlow().
    if (m_options.macroMode)
        QCoreApplication::postEvent(this, new CommandEvent(CMD_EXIT));
}

void WorkerWindow::runBusy(const std::function<void(EditorState&)>& operation, bool refresh) {
    if (m_state.busy) {
        refused();
        return;
    }
    m_state.busy = 1;
    // An unset std::function would throw when called, so an operation missing from the table does
    // nothing.
    if (operation)
        operation(m_state);
    m_state.busy = 0;
    if (refresh)
        refreshCommandState();
}

void WorkerWindow::refreshCommandState() {
    // Every command ends here: what it left unsaved goes to the recovery file.
    if (m_unsaved)
        m_unsaved->keep(m_state, m_state.settings.userBbs);
    m_ui.commandStateChanged(m_state.modified != 0, m_state.anyDeleted != 0);
    m_ui.statusChanged(editorStatus(m_state));
}

void WorkerWindow::userFileChanged() {
    // The board's changes are taken in between commands, never under one (or its dialog).
    if (m_state.busy || m_depth > 0) {
        // The busy flag alone would not be enough: save() and the question in exitFlow() run
        // without setting it here, and only m_depth shows them.
        m_watcher->retryLater(UserFileWatcher::kSettleMs);
        return;
    }
    // Commands that arrive during the refresh are turned away, as they are during any other
    // operation.
    m_state.busy = 1;
    refreshFromDisk(m_state, m_state.settings.userBbs);
    m_state.busy = 0;
    refreshCommandState();
}

void WorkerWindow::refused() {
    m_ui.refusedBeep();
}

// Called from a command, this only records the wish and event() stops the loop; at depth 0 it
// stops the loop itself.
void WorkerWindow::quit() {
    if (m_unsaved)
        m_unsaved->discard();
    m_quitRequested = true;
    if (m_depth == 0)
        thread()->quit();
}

WorkerThread::WorkerThread(WorkerWindow& worker, QObject* parent)
    : QThread(parent), m_worker(worker) {}

// The worker object must already belong to this thread, or exec() would not deliver its
// CommandEvents here.
void WorkerThread::run() {
    m_worker.created();
    exec();
    m_worker.destroyed();
}

} // namespace zarn
