#pragma once

#include "app/ShellView.h"
#include "userfile/Operator.h"

#include <atomic>

namespace zarn {

class MainWindow;
class UserListView;

// The operator as the editor's windows show it. Every call comes from the worker thread:
// boxes and dialogs are shown by the GUI thread while the worker waits in a nested event loop;
// list and tool bar changes are short blocking calls carrying the row data.
class GuiOperator : public Operator, public ShellView {
public:
    GuiOperator(MainWindow& window, UserListView& list);

    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    Answer ask(MessageIcon icon, const QString& title, const QString& text,
               bool withCancel) override;
    void beep(int hertz, int milliseconds) override;

    bool fillRows(UserRows rows) override;
    void removeAllRows() override;
    void redrawRows(UserRows changed) override;
    void updateRows(UserRows rows) override;
    bool appendRows(UserRows rows) override;
    void showStatusMessage(const QString& text) override;
    std::optional<std::uint32_t> firstSelectedRow() override;
    std::vector<std::uint32_t> selectedRows() override;
    std::size_t hiddenSelectedCount() override;
    std::size_t hiddenCountOf(const std::vector<std::uint32_t>& users) override;
    void usersMoved(const std::vector<std::int32_t>& places) override;
    bool revealAndSelectUser(std::uint32_t index) override;
    std::optional<std::uint32_t> neighbourRow(std::uint32_t index, int step) override;
    std::optional<std::uint32_t> searchString(const QString& prefix) override;
    std::optional<ShownRows> shownRows() override;
    void commandStateChanged(bool modified, bool anyDeleted) override;
    void statusChanged(const EditorStatus& status) override;

    void setUpUserView(const QString& title, int splitBar) override;
    void lockCommands() override;
    void unlockCommands() override;
    std::optional<QString> chooseMacroFile() override;
    bool openOutput(PendingOutput& output, int inputFd) override;
    bool clearOutput() override;
    void closeOutput(const QString& outcome) override;
    std::optional<Settings> editSettings(const Settings& current) override;

    int beeps() const { return m_beeps.load(); }

private:
    MainWindow& m_window;
    UserListView& m_list;
    std::atomic<int> m_beeps{0};
};

} // namespace zarn
