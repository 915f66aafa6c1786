#include "app/GuiOperator.h"

#include "app/GuiThread.h"
#include "app/HelpDesk.h"
#include "app/MainWindow.h"
#include "app/UserListView.h"
#include "config/SettingsDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace zarn {
namespace {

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
        QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, &m_window);
        box.setObjectName(QStringLiteral("messageBox"));
        box.exec();
    });
}

Answer GuiOperator::ask(MessageIcon icon, const QString& title, const QString& text,
                        bool withCancel) {
    return runOnGuiThread(&m_window, [this, icon, title, text, withCancel] {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        QMessageBox box(boxIcon(icon), title, text, buttons, &m_window);
        box.setObjectName(QStringLiteral("messageBox"));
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
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

bool GuiOperator::fillRows(std::vector<UserRow> rows) {
    return callOnGuiThread(
        &m_list, [this, r = std::move(rows)]() mutable { return m_list.fillRows(std::move(r)); });
}

void GuiOperator::removeAllRows() {
    callOnGuiThread(&m_list, [this] { m_list.removeAllRows(); });
}

void GuiOperator::redrawRow(std::uint32_t index, const RowTexts& texts) {
    callOnGuiThread(&m_list, [this, index, texts] { m_list.redrawRow(index, texts); });
}

void GuiOperator::redrawAllRows(std::vector<RowTexts> texts) {
    callOnGuiThread(&m_list,
                    [this, t = std::move(texts)]() mutable { m_list.redrawAllRows(std::move(t)); });
}

std::optional<std::uint32_t> GuiOperator::firstSelectedRow() {
    return callOnGuiThread(&m_list, [this] { return m_list.firstSelectedRow(); });
}

std::vector<std::uint32_t> GuiOperator::selectedRows() {
    return callOnGuiThread(&m_list, [this] { return m_list.selectedRows(); });
}

bool GuiOperator::revealAndSelectUser(std::uint32_t index) {
    return callOnGuiThread(&m_list, [this, index] { return m_list.revealAndSelectUser(index); });
}

std::vector<QStringList> GuiOperator::shownTable() {
    return callOnGuiThread(&m_list, [this] { return m_list.shownTable(); });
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
    return runOnGuiThread(&m_window, [this]() -> std::optional<QString> {
        QFileDialog dialog(&m_window, QStringLiteral("Zarn/PM - Run REXX Macro"));
        dialog.setObjectName(QStringLiteral("macroFileDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("REXX macros (*.cmd *.CMD *.rex *.REX *.rexx)"),
                               QStringLiteral("All files (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    });
}

std::optional<Settings> GuiOperator::editSettings(const Settings& current) {
    return runOnGuiThread(&m_window, [this, current]() -> std::optional<Settings> {
        SettingsDialog dialog(current, &m_window);
        installDialogHelp(&dialog, help::kSettings);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.values();
    });
}

} // namespace zarn
