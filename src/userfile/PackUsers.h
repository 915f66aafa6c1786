#pragma once

namespace zarn {

struct EditorState;

// Pack & Save: writes every user without the DEL flag, in list order and with unsaved edits,
// to a new file that replaces the user file once it is complete, then clears the removed
// users' lastread slots in every message area and reloads the list. Refused while the board is
// active; asks before packing a file whose user count changed behind the editor. A failed
// write leaves the user file, the lastread files and the list as they were.
void packUsers(EditorState& state);

// The same for macros: asks and shows nothing, refuses an active board and a changed user
// count, and returns whether the file was packed.
bool packUsersQuiet(EditorState& state);

enum class PackResult { Packed, NotOpened, WriteFailed };
// The file work of both forms, without their checks and without the reload: makes the backup
// copy, writes the packed file beside the user file and swaps it in, then clears the removed
// users' slots. NotOpened and WriteFailed leave every file as it was.
PackResult writePackedFile(EditorState& state);

} // namespace zarn
