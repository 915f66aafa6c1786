#pragma once

#include "app/ShellView.h"

#include <QString>

#include <functional>

namespace zarn {

struct EditorState;
struct StartOptions;
class EditingDialogs;

// The operations the worker's commands call, one per command. `standard()` gives the program's
// own; tests replace single ones.
struct WorkerOperations {
    std::function<MacroSlots(EditorState&)> loadMacroList;
    std::function<void(EditorState&)> loadFileAreas;
    std::function<void(EditorState&)> loadMsgAreas;
    // Leaves `modified` clear exactly when the file was written.
    std::function<void(EditorState&)> saveUserFile;
    // Drops every unsaved change: the list as the file is on disk.
    std::function<void(EditorState&)> revertUserFile;
    std::function<void(EditorState&)> editUser;
    std::function<void(EditorState&)> toggleDelFlag;
    std::function<void(EditorState&)> packUsers;
    std::function<void(EditorState&)> findUser;
    std::function<void(EditorState&)> applyTemplate;
    std::function<void(EditorState&)> appendUserRecord;
    std::function<void(EditorState&)> sortUsers;
    std::function<void(EditorState&)> markInactiveUsers;
    std::function<void(EditorState&)> undoChange;
    std::function<void(EditorState&)> redoChange;
    std::function<void(EditorState&)> exportUserList;
    // Empty path: the runner asks for a file. Returns when the macro has ended.
    std::function<void(EditorState&, const QString& path)> runMacro;
    // Asks a running macro to stop. Called on any thread; must not wait for the worker.
    std::function<void()> haltMacro;

    // The program's operations, with the editing dialogs they open and the files named in
    // `options` (the start directory holds the templates and the profile).
    static WorkerOperations standard(EditingDialogs& dialogs, ShellView& shell,
                                     const StartOptions& options);
};

} // namespace zarn
