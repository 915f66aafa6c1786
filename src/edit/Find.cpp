/*
 * Asks for a text, cuts it to kFindTextLimit characters whatever the dialog let through, and
 * leaves both the matching and the selecting to state.ui.
 */
#include "edit/Find.h"

#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "userfile/Operator.h"

namespace zarn {

void findUser(EditorState& state, EditingDialogs& dialogs) {
    if (!state.ui)
        return;
    const auto text = dialogs.askFindText();
    if (!text)
        return;
    const QString prefix = text->left(kFindTextLimit);
    if (prefix.isEmpty())
        return;
    if (const auto row = state.ui->searchString(prefix))
        state.ui->revealAndSelectUser(*row);
}

} // namespace zarn
