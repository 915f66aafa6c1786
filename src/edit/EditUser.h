#pragma once

namespace zarn {

struct EditorState;
class EditingDialogs;

// The Edit User command on the selected user: the dialog, and after "Save" the record stored,
// the entry's label and mark rebuilt, anyDeleted recomputed and the row redrawn. "Cancel"
// gives the working key set back the record's keys. "Previous" and "Next" store like "Save"
// and go on with the neighbouring user in the list's order, which becomes the selected row.
// Nothing happens without a selected row.
void editUser(EditorState& state, EditingDialogs& dialogs);

} // namespace zarn
