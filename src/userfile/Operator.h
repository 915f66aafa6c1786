#pragma once

#include "userfile/UserRows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

// What the status bar and the Edit menu show of the list after a command.
struct EditorStatus {
    std::uint32_t users = 0;
    std::uint32_t flagged = 0; // users with the DEL flag
    bool modified = false;
    QString undoLabel; // the command Undo would take back; empty when there is none
    QString redoLabel;
    bool hasHistory() const { return !undoLabel.isEmpty() || !redoLabel.isEmpty(); }
};

// What a list view shows: its rows as it holds them (shared, not copied) and the positions in
// them of the rows it shows, in the order it shows them.
struct ShownRows {
    std::shared_ptr<const UserRows> rows;
    std::vector<std::uint32_t> order;
};

enum class MessageIcon { Error, Question, Information };
enum class Answer { Yes, No, Cancel };

// What the core operations need from whoever shows them: message boxes, questions, beeps and
// the user list view. The editor's windows, the headless macro runner and the tests' recording
// double implement it. Every call is made on the thread that runs the operation; an
// implementation that shows windows on another thread takes care of that itself.
class Operator {
public:
    virtual ~Operator() = default;

    // A box with one Enter button. Error boxes are the program's error messages; Information
    // boxes are the macro runner's outcome messages.
    virtual void showMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    // Yes/No, or Yes/No/Cancel with `withCancel`. A box that could not be shown answers Cancel
    // when it has that button, otherwise No.
    virtual Answer ask(MessageIcon icon, const QString& title, const QString& text,
                       bool withCancel) = 0;
    virtual void beep(int hertz, int milliseconds) = 0;
    void refusedBeep() { beep(250, 150); }
    // A remark for a log, from the operations that show nothing (the macro commands): printed
    // by an operator that has a log, such as the headless runner's standard error.
    virtual void warn(const QString& text) { (void)text; }

    // --- the user list view ---
    // False for an operator without a list view: no rows are made for it.
    virtual bool hasListView() const { return true; }
    // Fills an empty view; false when the rows could not be made.
    virtual bool fillRows(UserRows rows) = 0;
    virtual void removeAllRows() = 0;
    // The rows of the users in `changed` take their new texts, Del marks and Priv labels.
    virtual void redrawRows(UserRows changed) = 0;
    // Rows of users whose record changed behind the list (another program wrote the file):
    // every column anew, the number and the last call too.
    virtual void updateRows(UserRows rows) { redrawRows(std::move(rows)); }
    // Rows for users added at the end of the list; false when the view cannot add them (it is
    // then filled anew).
    virtual bool appendRows(UserRows rows) {
        (void)rows;
        return false;
    }
    // `UserRow.index` of the first selected row.
    virtual std::optional<std::uint32_t> firstSelectedRow() = 0;
    // `UserRow.index` of every selected row, in display order. A view that keeps one selected
    // row answers that one.
    virtual std::vector<std::uint32_t> selectedRows() {
        const std::optional<std::uint32_t> first = firstSelectedRow();
        return first ? std::vector<std::uint32_t>{*first} : std::vector<std::uint32_t>{};
    }
    // The list is about to be filled anew with the same users in new places: user i of the rows
    // now is user places[i] of the next fill, or gone (-1). A view that keeps a selection of
    // users carries it over; without this call a fill starts with a selection of its own.
    virtual void usersMoved(const std::vector<std::int32_t>& places) { (void)places; }
    // How many of `users` the view's filter hides.
    virtual std::size_t hiddenCountOf(const std::vector<std::uint32_t>& users) {
        (void)users;
        return 0;
    }
    // How many selected users the view's filter hides. The commands act only on the selected
    // users that are shown (selectedRows) and say when some were left alone.
    virtual std::size_t hiddenSelectedCount() { return 0; }
    // The user `step` rows after (a negative step: before) the row of user `index`, in the
    // order the view shows them; nothing at either end or without a view.
    virtual std::optional<std::uint32_t> neighbourRow(std::uint32_t index, int step) {
        return std::nullopt;
    }
    // Scrolls the row to the top and makes it the only selected, cursored row.
    virtual bool revealAndSelectUser(std::uint32_t index) = 0;
    // The rows the view shows, in display order; nothing for a view that shows nothing.
    virtual std::optional<ShownRows> shownRows() { return std::nullopt; }
    // The first row, in display order, that a shown text starts with `prefix` (case ignored).
    virtual std::optional<std::uint32_t> searchString(const QString& prefix) = 0;

    // Tool bar and menu state after a command (Save/Revert, Pack, macro slots).
    virtual void commandStateChanged(bool modified, bool anyDeleted) = 0;
    // The counts and the undo history after a command.
    virtual void statusChanged(const EditorStatus& status) {}
    // A passing note in the status bar ("3 users updated by the board").
    virtual void showStatusMessage(const QString& text) { (void)text; }
};

} // namespace zarn
