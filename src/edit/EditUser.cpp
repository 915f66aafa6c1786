#include "edit/EditUser.h"

#include "edit/EditUserForm.h"
#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "userfile/UserList.h"

#include <cstring>

namespace zarn {

void editUser(EditorState& state, EditingDialogs& dialogs) {
    if (!state.ui)
        return;
    const auto row = state.ui->firstSelectedRow();
    if (!row || !state.hasUser(*row))
        return;
    const std::size_t index = *row;
    state.editRecord = *row;

    const EditUserLists lists{state.msgAreas, state.fileAreas};
    UserEntry& entry = state.entries[index];
    EditUserForm form = recordToDialog(state.record(index), entry.keys, lists);
    for (;;) {
        if (!dialogs.editUser(form, lists)) {
            // Keys picked in the Keys dialog go with the cancelled edit.
            entry.keys = state.record(index).get(field::keys);
            return;
        }
        ChangeRecorder recorder(state, QStringLiteral("Edit User"));
        recorder.touch(index);
        if (dialogToRecord(form, state.record(index), entry.keys, lists)) {
            state.modified = 1;
            entry.changed = 1;
            recorder.commit();
            break;
        }
        // The dialog checks the date itself; one that did not is shown the message and
        // opened again on what was typed.
        state.ui->showMessage(MessageIcon::Error, QString::fromLatin1(kDateFormatErrorTitle),
                              QString::fromLatin1(kDateFormatErrorText));
    }
    const UserRecord rec = state.record(index);
    entry.describe(rec.get(field::priv));
    state.setDelMark(index, rec.isDeleted());
    redrawUserRow(state, index);
}

} // namespace zarn
