/*
 * Builds a small board in a temporary directory, opens a main window on it and answers the modal
 * boxes that come up. A test writes users and a profile first and then starts the window, either
 * with the program's own operations or with recording ones that mostly just count calls in `log`.
 * Those operations run on the window's worker, so the window has to go before the log and the
 * directory. ModalScript polls from a timer, which keeps firing inside a modal loop, and hands
 * each new box to the next step in its queue.
 */
#include "ShellFixture.h"

#include "UserFileBuilder.h"
#include "app/CommandLine.h"
#include "app/Resources.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "config/Profile.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/SaveUsers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace zarn::test {

Shell::Shell() {
    initResources();
    // The profile names this directory and the area file, so both exist from the start; the area
    // file is empty.
    QDir(m_dir.path()).mkpath(QStringLiteral("max"));
    writeFile(path(QStringLiteral("AREA.DAT")), QByteArray());
}

// The body runs before any member is destroyed, so the worker still finds the directory and the
// log while it ends.
Shell::~Shell() {
    // Let the window end its worker properly where the test did not.
    m_window.reset();
}

void Shell::writeUsers(const QStringList& names) {
    UserFileBuilder b;
    for (const QString& n : names) {
        // "*Carol" becomes the name "Carol" with the DEL flag set; the star itself is not stored.
        const bool del = n.startsWith(u'*');
        UserRecord r = b.add(n.mid(del ? 1 : 0).toLatin1());
        if (del)
            r.set(field::flags, bit::del);
    }
    b.writeTo(path(QStringLiteral("USER.BBS")));
}

// File and message areas both point to the one AREA.DAT. Call it before the window starts, since
// the profile is read then.
void Shell::writeConfirmedProfile(const QString& version) {
    Profile p(profilePath());
    p.setText(QStringLiteral("Version"), version);
    p.setText(QStringLiteral("MaxDir"), path(QStringLiteral("max")));
    p.setText(QStringLiteral("UserBBS"), path(QStringLiteral("USER.BBS")));
    p.setText(QStringLiteral("FileAreas"), path(QStringLiteral("AREA.DAT")));
    p.setText(QStringLiteral("MsgAreas"), path(QStringLiteral("AREA.DAT")));
}

WorkerOperations Shell::recordingOperations() {
    WorkerOperations ops;
    // The lambdas hold the log's address and use it on the worker, so a window with these
    // operations must not outlive its Shell.
    OperationLog* l = &log;
    const auto nothing = [](EditorState&) {};
    ops.loadMacroList = [](EditorState&) { return MacroSlots{}; };
    ops.loadFileAreas = nothing;
    ops.loadMsgAreas = nothing;
    // Revert is the program's own function, so a test with recorded operations still reads the
    // real user file.
    ops.revertUserFile = [](EditorState& s) { revertUserFile(s); };
    ops.toggleDelFlag = nothing;
    ops.applyTemplate = nothing;
    ops.appendUserRecord = [l](EditorState&) { ++l->appends; };
    ops.sortUsers = nothing;
    ops.runMacro = [l](EditorState& s, const QString& path) {
        // The path is stored before the atomic count goes up; a test that has seen the new count
        // can read it.
        l->macroPath = path;
        s.modified = 1;
        ++l->macros;
    };
    ops.haltMacro = [] {};
    ops.saveUserFile = [l](EditorState& s) {
        ++l->saves;
        // A failing save leaves `modified` set, so the changes still count as unsaved.
        if (!l->saveFails)
            s.modified = 0;
    };
    ops.editUser = [l](EditorState& s) {
        ++l->edits;
        s.modified = 1;
    };
    ops.findUser = [l](EditorState&) { ++l->finds; };
    // Clears both flags, after which there is nothing left to save or to pack.
    ops.packUsers = [l](EditorState& s) {
        ++l->packs;
        s.modified = 0;
        s.anyDeleted = 0;
    };
    return ops;
}

MainWindow& Shell::start(const QStringList& arguments, WorkerOperations ops) {
    // An empty saveUserFile marks operations the caller did not supply. A test with its own set
    // must therefore fill that member, or the whole set is replaced by the recording one.
    if (!ops.saveUserFile)
        ops = recordingOperations();
    return startWith(arguments, std::move(ops));
}

MainWindow& Shell::startWith(const QStringList& arguments, std::optional<WorkerOperations> ops) {
    // The start directory is the board's unless startIn() named another; the last argument, the
    // board's directory, stays the same either way.
    StartOptions options = parseCommandLine(
        arguments, m_startDirectory.isEmpty() ? m_dir.path() : m_startDirectory, m_dir.path());
    // A second start replaces the window, so references returned earlier become invalid.
    m_window = std::make_unique<MainWindow>(options, std::move(ops));
    m_window->restoreWindowPos();
    return *m_window;
}

MainWindow& Shell::openStandard() {
    MainWindow& w = startWith({}, std::nullopt);
    // The lambda takes the bare return of QTRY_VERIFY, which a function returning a reference
    // cannot have. After a timeout the failure is recorded and the window is still returned.
    [&] { QTRY_VERIFY(w.commandStateUpdates() > 0); }();
    return w;
}

MainWindow& Shell::open(const QStringList& arguments, WorkerOperations ops) {
    MainWindow& w = start(arguments, std::move(ops));
    // The load ends by filling the rows and setting the tool bar state.
    [&] { QTRY_VERIFY(w.commandStateUpdates() > 0); }();
    return w;
}

QByteArray readFileForTest(const QString& path) {
    return readFile(path);
}

QWidget* modalWidget() {
    return QApplication::activeModalWidget();
}

ModalScript::ModalScript() {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::tick);
    m_timer.start();
}

ModalScript& ModalScript::then(std::function<void(QWidget*)> step) {
    // Steps are taken from the front, so they meet the boxes in the order they were added.
    m_steps.push_back(std::move(step));
    return *this;
}

ModalScript& ModalScript::answer(int standardButton) {
    return then([this, standardButton](QWidget* w) {
        // The checks return from the step alone, not from the test; the failure is recorded and
        // the box gets no answer from this step.
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, "expected a message box");
        texts << box->text();
        titles << box->windowTitle();
        QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
        QVERIFY2(button, "the message box lacks the button");
        press(button);
    });
}

void ModalScript::press(QAbstractButton* button) {
    // The queued click is delivered after the step has returned to the event loop, so a further
    // box opened by the button does not run inside tick().
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void ModalScript::tick() {
    if (m_steps.empty()) {
        QWidget* w = modalWidget();
        // The box handled last may still be closing; it is no surprise, so the clock for
        // unexpected boxes is stopped.
        if (!w || !w->isVisible() || w == m_last) {
            m_leftOpen.invalidate();
            return;
        }
        // The first tick that sees the box starts the clock, and later ones compare: after more
        // than 10 seconds the class name is noted and the box closed. Remembering it in m_last
        // keeps it from being noted twice.
        if (!m_leftOpen.isValid())
            m_leftOpen.start();
        else if (m_leftOpen.elapsed() > 10000) {
            unexpected << QString::fromLatin1(w->metaObject()->className());
            m_last = w;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        }
        return;
    }
    QWidget* w = modalWidget();
    // A box stays up for several ticks of 20 ms, but must use up one step only. m_last is a
    // QPointer and turns null when its widget is deleted, so a new box at the same address is not
    // mistaken for the old one.
    if (!w || !w->isVisible() || w == m_last)
        return;
    m_last = w;
    // The step leaves the queue before it runs, so it may run an event loop itself: a tick in
    // there sees m_last and returns. finished() is therefore true while the last step still runs,
    // whereas stepsDone() counts it only afterwards.
    auto step = std::move(m_steps.front());
    m_steps.pop_front();
    step(w);
    ++m_done;
}

} // namespace zarn::test
