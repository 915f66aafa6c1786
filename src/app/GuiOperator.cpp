/*
 * Carries messages, questions and list updates to the main window and the user list, whose widgets
 * only the GUI thread may touch. Calls that open a dialog go through runOnGuiThread and the others
 * through callOnGuiThread, except the bell, which is queued and not waited for. The window and the
 * list are held by reference, so both must outlive this object.
 */
#include "app/GuiOperator.h"

#include "app/GuiThread.h"
#include "app/HelpDesk.h"
#include "app/MainWindow.h"
#include "app/UserListView.h"
#include "config/SettingsDialog.h"
#include "rexx/MacroFileDialog.h"
#include "rexx/MacroOutputDesk.h"

#include <QApplication>
#include <QMessageBox>

#include <future>
#include <memory>

namespace zarn {
namespace {

// The switch has no default, so a compiler can warn when an icon is added to MessageIcon but not
// here; the return after it serves values outside the enum.
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

GuiOperator::GuiOperator(MainWindow& window, UserListView& list) : m_window(window), m_list(list) {}

void GuiOperator::showMessage(MessageIcon icon, const QString& title, const QString& text) {
    runOnGuiThread(&m_window, [this, icon, title, text] {
        // Nobody is there to answer a box while the window goes.
        if (m_window.tearingDown())
            return;
        QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, &m_window);
        box.setObjectName(QStringLiteral("messageBox"));
        box.exec();
    });
}

Answer GuiOperator::ask(MessageIcon icon, const QString& title, const QString& text,
                        bool withCancel) {
    return runOnGuiThread(&m_window, [this, icon, title, text, withCancel] {
        // While the window goes, the question is answered without a box, with the same answer that
        // Escape gives below: Cancel where it is offered, otherwise No. A caller must therefore
        // take either as "do nothing".
        if (m_window.tearingDown())
            return withCancel ? Answer::Cancel : Answer::No;
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        QMessageBox box(boxIcon(icon), title, text, buttons, &m_window);
        box.setObjectName(QStringLiteral("messageBox"));
        // Set explicitly so that Escape and closing the box give the mildest answer on offer.
        box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return withCancel ? Answer::Cancel : Answer::No;
        }
    });
}

void GuiOperator::beep(int, int) {
    // The desktop offers one bell sound: pitch and length cannot be chosen.
    ++m_beeps;
    // Queued, so the caller goes on at once and may end before the bell sounds; the lambda
    // captures nothing for that reason. The count above goes up on the calling thread, not when
    // the sound is made.
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

bool GuiOperator::fillRows(UserRows rows) {
    // The rows are moved into the lambda and out again to spare copying a whole list. It is
    // mutable because a captured value can't be moved from otherwise, and it can run only once, as
    // the rows are gone afterwards.
    return callOnGuiThread(
        &m_list, [this, r = std::move(rows)]() mutable { return m_list.fillRows(std::move(r)); });
}

void GuiOperator::removeAllRows() {
    callOnGuiThread(&m_list, [this] { m_list.removeAllRows(); });
}

void GuiOperator::redrawRows(UserRows changed) {
    callOnGuiThread(&m_list,
                    [this, c = std::move(changed)]() mutable { m_list.redrawRows(std::move(c)); });
}

std::optional<std::uint32_t> GuiOperator::firstSelectedRow() {
    return callOnGuiThread(&m_list, [this] { return m_list.firstSelectedRow(); });
}

std::vector<std::uint32_t> GuiOperator::selectedRows() {
    return callOnGuiThread(&m_list, [this] { return m_list.selectedRows(); });
}

std::size_t GuiOperator::hiddenSelectedCount() {
    return callOnGuiThread(&m_list, [this] { return std::size_t(m_list.hiddenSelectedCount()); });
}

std::size_t GuiOperator::hiddenCountOf(const std::vector<std::uint32_t>& users) {
    // Captured by reference: this relies on callOnGuiThread not returning before the lambda has
    // run, as does usersMoved.
    return callOnGuiThread(&m_list, [this, &users] { return m_list.hiddenCountOf(users); });
}

void GuiOperator::usersMoved(const std::vector<std::int32_t>& places) {
    callOnGuiThread(&m_list, [this, &places] { m_list.usersMoved(places); });
}

bool GuiOperator::revealAndSelectUser(std::uint32_t index) {
    return callOnGuiThread(&m_list, [this, index] { return m_list.revealAndSelectUser(index); });
}

std::optional<ShownRows> GuiOperator::shownRows() {
    return callOnGuiThread(&m_list,
                           [this] { return std::optional<ShownRows>(m_list.shownRows()); });
}

std::optional<std::uint32_t> GuiOperator::neighbourRow(std::uint32_t index, int step) {
    return callOnGuiThread(&m_list,
                           [this, index, step] { return m_list.neighbourRow(index, step); });
}

std::optional<std::uint32_t> GuiOperator::searchString(const QString& prefix) {
    return callOnGuiThread(&m_list, [this, prefix] { return m_list.searchString(prefix); });
}

void GuiOperator::commandStateChanged(bool modified, bool anyDeleted) {
    callOnGuiThread(&m_window, [this, modified, anyDeleted] {
        m_window.applyCommandState(modified, anyDeleted);
    });
}

void GuiOperator::updateRows(UserRows rows) {
    callOnGuiThread(&m_list,
                    [this, r = std::move(rows)]() mutable { m_list.updateRows(std::move(r)); });
}

bool GuiOperator::appendRows(UserRows rows) {
    callOnGuiThread(&m_list,
                    [this, r = std::move(rows)]() mutable { m_list.appendRows(std::move(r)); });
    // Says only that the call was made; fillRows, in contrast, passes on the list's own answer.
    return true;
}

void GuiOperator::showStatusMessage(const QString& text) {
    callOnGuiThread(&m_window, [this, text] { m_window.showStatusMessage(text); });
}

void GuiOperator::statusChanged(const EditorStatus& status) {
    callOnGuiThread(&m_window, [this, status] { m_window.applyStatus(status); });
}

void GuiOperator::setUpUserView(const QString& title, int splitBar) {
    callOnGuiThread(&m_list, [this, title, splitBar] { m_list.setUp(title, splitBar); });
}

void GuiOperator::lockCommands() {
    callOnGuiThread(&m_window, [this] { m_window.setCommandsLocked(true); });
}

void GuiOperator::unlockCommands() {
    callOnGuiThread(&m_window, [this] { m_window.setCommandsLocked(false); });
}

std::optional<QString> GuiOperator::chooseMacroFile() {
    // The zarn:: is needed: without it the name would find this member function, which takes no
    // argument.
    return runOnGuiThread(&m_window, [this] { return zarn::chooseMacroFile(&m_window); });
}

bool GuiOperator::openOutput(PendingOutput& output, int inputFd) {
    // output stays the caller's object and is handed on by reference, not copied.
    return callOnGuiThread(&m_window, [&] { return m_window.macroOutput().open(output, inputFd); });
}

bool GuiOperator::clearOutput() {
    return callOnGuiThread(&m_window, [this] { return m_window.macroOutput().clear(); });
}

void GuiOperator::closeOutput(const QString& outcome) {
    // The window shows the last of the output in steps; the GUI thread never waits for this one.
    auto closed = std::make_shared<std::promise<void>>();
    // The future is taken before the lambda is sent, as the callback may fulfil the promise at any
    // moment after that. The promise is shared because it can't be copied, and the callback has to
    // keep it alive until the window has closed.
    std::future<void> gone = closed->get_future();
    callOnGuiThread(&m_window, [this, outcome, closed] {
        m_window.macroOutput().close(outcome, [closed] { closed->set_value(); });
    });
    // This blocks without running an event loop or a time limit. It must not be reached on the GUI
    // thread, which has to show the steps being waited for, and close must call its callback on
    // every path.
    gone.wait();
}

std::optional<Settings> GuiOperator::editSettings(const Settings& current) {
    // The return type is spelled out because the two returns, nullopt and the dialog's values,
    // have different types. An empty result means the dialog was not accepted, and current is left
    // as it was.
    return runOnGuiThread(&m_window, [this, current]() -> std::optional<Settings> {
        SettingsDialog dialog(current, &m_window);
        installDialogHelp(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.values();
    });
}

} // namespace zarn
