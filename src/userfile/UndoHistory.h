#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn {

struct UserFile;

// One change made in the editor, as it can be taken back: for each user it changed, the bytes
// of the record that differ and the entry's `changed` flag, and the list's `modified` flag.
// Undoing and redoing swap these with what the list holds, so a step keeps one copy of the
// differing bytes whichever way it was last applied.
struct UndoStep {
    struct Patch {
        std::uint32_t user = 0;
        std::uint16_t offset = 0; // first differing byte within the record
        std::uint16_t length = 0;
        std::uint32_t at = 0; // where its bytes lie in `bytes`
        std::int32_t changed = 0;
    };
    QString label; // the command, for the menu ("Toggle DEL Flag")
    std::vector<Patch> patches;
    QByteArray bytes;
    int modified = 0;
};

// The steps made since the list was last loaded, saved, sorted or changed by a macro, oldest
// first, with the position between the steps done and the steps undone.
//
// Restoring the `changed` flags is sound only while every change to a record after the last
// clear is recorded here: whatever changes records without recording a step must clear it.
class UndoHistory {
public:
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    bool isEmpty() const { return m_steps.empty(); }
    // The label of the step Undo or Redo would take; empty when there is none.
    QString undoLabel() const { return canUndo() ? m_steps[m_done - 1].label : QString(); }
    QString redoLabel() const { return canRedo() ? m_steps[m_done].label : QString(); }

    void clear();
    // Whether any step, done or undone, holds bytes of one of `users`.
    bool holdsAnyOf(const std::vector<std::uint32_t>& users) const;
    // A new step; the steps undone before it can no longer be redone.
    void push(UndoStep step);
    // The step to undo (or redo) next, moving the position; nullptr when there is none.
    UndoStep* stepBack();
    UndoStep* stepForward();

private:
    std::vector<UndoStep> m_steps;
    std::size_t m_done = 0;
};

// Collects one step of the history while a command changes users: `touch` each user before
// its record or entry changes, `commit` when the command is done. A recorder dropped without
// `commit` records nothing.
class ChangeRecorder {
public:
    ChangeRecorder(UserFile& state, QString label);
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    // Once per user, before it changes.
    void touch(std::size_t user);
    bool isEmpty() const { return m_users.empty(); }
    // Pushes the step onto the state's history, when any user was touched.
    void commit();

private:
    UserFile& m_state;
    QString m_label;
    std::vector<std::uint32_t> m_users;
    std::vector<std::int32_t> m_changed;
    QByteArray m_before; // the touched records, one after the other
    int m_modified;
};

// Takes back the last step: the records, their `changed` flags and `modified` as they were
// before it; rebuilds the entries and redraws their rows. False when there is nothing to undo.
bool undoChange(UserFile& state);
// Makes the last undone step again. False when there is nothing to redo.
bool redoChange(UserFile& state);

} // namespace zarn
