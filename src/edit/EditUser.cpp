#include "edit/EditUser.h"

#include "edit/EditUserForm.h"
#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "userfile/UserList.h"

#include <cstring>

namespace zarn {

namespace {

EditUserNeighbours neighboursOf(EditorState& state, std::uint32_t index) {
    return {state.ui->neighbourRow(index, -1).has_value(),
            state.ui->neighbourRow(index, +1).has_value()};
}

// Runs the dialog on one user until it is cancelled or its values are stored; answers how it
// ended.
EditUserEnd editOneUser(EditorState& state, EditingDialogs& dialogs, std::size_t index) {
    const EditUserLists lists{state.msgAreas, state.fileAreas};
    UserEntry& entry = state.entries[index];
    EditUserForm form = recordToDialog(state.readRecord(index), entry.keys, lists);
    const EditUserNeighbours neighbours = neighboursOf(state, std::uint32_t(index));
    for (;;) {
        const EditUserEnd end = dialogs.editUser(form, lists, neighbours);
        if (end == EditUserEnd::Cancel) {
            // Keys picked in the Keys dialog go with the cancelled edit.
            entry.keys = state.readRecord(index).get(field::keys);
            return end;
        }
        ChangeRecorder recorder(state, QStringLiteral("Edit User"));
        recorder.touch(index);
        const std::size_t at = index * state.recordLength;
        const QByteArray before = state.image.mid(qsizetype(at), state.recordLength);
        if (dialogToRecord(form, state.record(index), entry.keys, lists)) {
            // A user only looked at (browsing with Previous and Next) changes no byte: that
            // records nothing and leaves the list as it was.
            if (std::memcmp(before.constData(), state.image.constData() + at,
                            state.recordLength) == 0)
                return end;
            state.modified = 1;
            entry.changed = 1;
            recorder.commit();
            const UserRecordView rec = state.readRecord(index);
            entry.describe(rec.get(field::priv));
            state.setDelMark(index, rec.isDeleted());
            redrawUserRow(state, index);
            return end;
        }
        // The dialog checks the date itself; one that did not is shown the message and
        // opened again on what was typed, on the same user.
        state.ui->showMessage(MessageIcon::Error, QString::fromLatin1(kDateFormatErrorTitle),
                              QString::fromLatin1(kDateFormatErrorText));
    }
}

} // namespace

void editUser(EditorState& state, EditingDialogs& dialogs) {
    const std::optional<std::size_t> row = selectedUser(state);
    if (!row) {
        noteHiddenSelection(state, QStringLiteral("Edit User"), 0);
        return;
    }
    std::uint32_t index = std::uint32_t(*row);
    for (;;) {
        const EditUserEnd end = editOneUser(state, dialogs, index);
        if (end != EditUserEnd::Previous && end != EditUserEnd::Next)
            return;
        if (state.changeStored)
            state.changeStored();
        const auto neighbour = state.ui->neighbourRow(index, end == EditUserEnd::Next ? 1 : -1);
        if (!neighbour || !state.hasUser(*neighbour))
            return;
        index = *neighbour;
        state.ui->revealAndSelectUser(index);
    }
}

} // namespace zarn
