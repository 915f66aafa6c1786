/*
 * Binds the user file store, whose functions take the user file and the settings they need as
 * arguments, to the editor's one state record. Each wrapper hands on the state, or just its ui and
 * one of its lists, with what it reads from state.settings at the time of the call, so a changed
 * setting counts from the next command. The names are overloads told apart by their parameters: a
 * call with more arguments than the wrapper takes goes to the store.
 */
#include "edit/EditorStore.h"

#include "areas/AreaFile.h"
#include "areas/LastReadFiles.h"
#include "edit/EditorState.h"
#include "userfile/AppendUser.h"
#include "userfile/BoardActivity.h"
#include "userfile/PackUsers.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"

namespace zarn {

bool loadUserFile(EditorState& state) {
    return loadUserFile(state, state.settings.userBbs);
}

void reloadUserFile(EditorState& state) {
    reloadUserFile(state, state.settings.userBbs);
}

bool saveUserFile(EditorState& state) {
    return saveUserFile(state, state.settings.userBbs);
}

void saveUserFileCommand(EditorState& state) {
    saveUserFileCommand(state, state.settings.userBbs);
}

void revertUserFile(EditorState& state) {
    revertUserFile(state, state.settings.userBbs);
}

void packUsers(EditorState& state) {
    packUsers(state, state.settings, lastReadFiles(state.settings.msgAreas));
}

bool packUsersQuiet(EditorState& state) {
    return packUsersQuiet(state, state.settings, lastReadFiles(state.settings.msgAreas));
}

void appendUserRecord(EditorState& state,
                      const std::function<void(EditorState&)>& editSelectedUser) {
    // The store calls back without arguments, so the lambda binds the state. The test lets a
    // caller pass an empty function, which would throw std::bad_function_call if called.
    appendUserRecord(state, state.settings, [&] {
        if (editSelectedUser)
            editSelectedUser(state);
    });
}

bool confirmBoardIdle(EditorState& state) {
    return confirmBoardIdle(state.ui, state.settings);
}

void loadFileAreas(EditorState& state) {
    loadFileAreas(state.ui, state.settings.fileAreas, state.fileAreas);
}

void loadMsgAreas(EditorState& state) {
    loadMsgAreas(state.ui, state.settings.msgAreas, state.msgAreas);
}

} // namespace zarn
