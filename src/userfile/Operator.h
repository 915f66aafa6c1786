#pragma once

#include "userfile/UserRows.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zarn {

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

    // --- the user list view ---
    // False for an operator without a list view: no rows are made for it.
    virtual bool hasListView() const { return true; }
    // Fills an empty view; false when the rows could not be made.
    virtual bool fillRows(UserRows rows) = 0;
    virtual void removeAllRows() = 0;
    // The rows of the users in `changed` take their new texts, Del marks and Priv labels.
    virtual void redrawRows(UserRows changed) = 0;
    // `UserRow.index` of the first selected row.
    virtual std::optional<std::uint32_t> firstSelectedRow() = 0;
    // Scrolls the row to the top and makes it the only selected, cursored row.
    virtual bool revealAndSelectUser(std::uint32_t index) = 0;
    // The first row, in display order, that a shown text starts with `prefix` (case ignored).
    virtual std::optional<std::uint32_t> searchString(const QString& prefix) = 0;

    // Tool bar and menu state after a command (Save/Revert, Pack, macro slots).
    virtual void commandStateChanged(bool modified, bool anyDeleted) = 0;
};

} // namespace zarn
