/*
 * Fills the table of callables through which the worker carries out its commands. The lambdas hand
 * on the worker's EditorState and add what the underlying function needs besides: the dialogs, the
 * shell or a path. Running and halting a macro are tied together by one shared MacroRun, which
 * lives as long as a lambda that holds it.
 */
#include "app/WorkerOperations.h"

#include "app/CommandLine.h"
#include "areas/AreaFile.h"
#include "edit/EditUser.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/ExportList.h"
#include "edit/Find.h"
#include "edit/MarkInactive.h"
#include "edit/Sort.h"
#include "edit/Templates.h"
#include "rexx/EditorMacroRun.h"
#include "rexx/MacroList.h"
#include "rexx/MacroRunner.h"
#include "userfile/AppendUser.h"
#include "userfile/Operator.h"
#include "userfile/PackUsers.h"
#include "userfile/SaveUsers.h"
#include "userfile/UndoHistory.h"
#include "userfile/UserList.h"

#include <QDir>

#include <memory>

namespace zarn {
WorkerOperations WorkerOperations::standard(EditingDialogs& dialogs, ShellView& shell,
                                            const StartOptions& options) {
    // The lambdas copy these two pointers, not the objects, so the dialogs and the shell must
    // outlive every copy of the returned table.
    EditingDialogs* d = &dialogs;
    ShellView* view = &shell;
    // One run at a time; the handle lets the main thread halt it without waiting for the worker.
    auto macroRun = std::make_shared<MacroRun>();
    // Both paths are worked out once and copied into the lambdas, so the table does not depend on
    // `options` after this call.
    const QString templatePath =
        QDir(options.filesDirectory).filePath(QLatin1String(kTemplateFileName));
    const QString profilePath = options.profilePath;

    WorkerOperations ops;
    ops.loadMacroList = [](EditorState& s) {
        return zarn::loadMacroList(s.programFile(QLatin1String(kMacroListFileName)), s.ui);
    };
    ops.loadFileAreas = [](EditorState& s) { zarn::loadFileAreas(s); };
    ops.loadMsgAreas = [](EditorState& s) { zarn::loadMsgAreas(s); };
    ops.saveUserFile = [](EditorState& s) { zarn::saveUserFile(s); };
    ops.revertUserFile = [](EditorState& s) { zarn::revertUserFile(s); };
    ops.editUser = [d](EditorState& s) { zarn::editUser(s, *d); };
    ops.toggleDelFlag = [](EditorState& s) { zarn::toggleDelFlag(s); };
    ops.packUsers = [](EditorState& s) { zarn::packUsers(s); };
    ops.findUser = [d](EditorState& s) { zarn::findUser(s, *d); };
    ops.applyTemplate = [d, templatePath](EditorState& s) {
        zarn::applyTemplateCommand(s, *d, templatePath);
    };
    // The append gets the user editor as a callback with the dialogs already bound, so it needs no
    // dialogs parameter of its own.
    ops.appendUserRecord = [d](EditorState& s) {
        zarn::appendUserRecord(s, [d](EditorState& st) { zarn::editUser(st, *d); });
    };
    ops.sortUsers = [d, profilePath](EditorState& s) { zarn::sortUsers(s, *d, profilePath); };
    ops.markInactiveUsers = [d](EditorState& s) { zarn::markInactiveCommand(s, *d); };
    ops.undoChange = [](EditorState& s) { zarn::undoChange(s); };
    ops.exportUserList = [d](EditorState& s) { zarn::exportUserList(s, *d); };
    ops.redoChange = [](EditorState& s) { zarn::redoChange(s); };
    ops.runMacro = [view, macroRun](EditorState& s, const QString& path) {
        // A path that is given is used as it is. When the chooser returns nothing, the command
        // ends here and the undo history stays.
        const std::optional<QString> file = path.isEmpty() ? view->chooseMacroFile() : path;
        if (!file)
            return;
        runEditorMacro(s, *macroRun, *view, *file);
        // Done after a macro that changed nothing as well, so no step from before a run can be
        // undone after it.
        s.history.clear(); // the macro's changes are not in it
    };
    // Takes no EditorState, so it can be called while runMacro is still working on the state in
    // the worker's thread.
    ops.haltMacro = [macroRun] { macroRun->haltMacro(); };
    return ops;
}

} // namespace zarn
