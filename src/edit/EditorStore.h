#pragma once

#include <functional>

namespace zarn {

struct EditorState;

// The user file store's commands on the editor's state: the user file is the one the UserBBS
// setting names, the node activity flags are in MaxDir, and Pack & Save clears the lastread
// slots in the lastread files of the MsgAreas area data file's message areas. What each one
// does is said where the store declares it (UserList.h, SaveUsers.h, PackUsers.h,
// AppendUser.h, BoardActivity.h, AreaFile.h).
bool loadUserFile(EditorState& state);
void reloadUserFile(EditorState& state);
bool saveUserFile(EditorState& state);
void saveUserFileCommand(EditorState& state);
void revertUserFile(EditorState& state);
void packUsers(EditorState& state);
bool packUsersQuiet(EditorState& state);
void appendUserRecord(EditorState& state,
                      const std::function<void(EditorState&)>& editSelectedUser);
bool confirmBoardIdle(EditorState& state);

// The area name lists of the FileAreas and MsgAreas settings.
void loadFileAreas(EditorState& state);
void loadMsgAreas(EditorState& state);

} // namespace zarn
