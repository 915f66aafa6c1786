#include "app/WorkerOperations.h"

#include "userfile/EditorState.h"
#include "userfile/Operator.h"

namespace zarn {
namespace {

// Commands whose operations are not part of this build yet say so instead of doing nothing.
void notAvailable(EditorState& state) {
    if (state.ui)
        state.ui->showMessage(MessageIcon::Information, QStringLiteral("Zarn/PM Professional"),
                              QStringLiteral("This command is not available in this build."));
}

} // namespace

WorkerOperations WorkerOperations::standard() {
    WorkerOperations ops;
    ops.loadMacroList = [](EditorState&) { return MacroButtons{}; };
    ops.loadFileAreas = [](EditorState&) {};
    ops.loadMsgAreas = [](EditorState&) {};
    ops.saveUserFile = notAvailable;
    ops.editUser = notAvailable;
    ops.toggleDelFlag = notAvailable;
    ops.packUsers = notAvailable;
    ops.findUser = notAvailable;
    ops.applyTemplate = notAvailable;
    ops.appendUserRecord = notAvailable;
    ops.sortUsers = notAvailable;
    ops.runMacro = [](EditorState& state, const QString&) { notAvailable(state); };
    ops.haltMacro = [] {};
    return ops;
}

} // namespace zarn
