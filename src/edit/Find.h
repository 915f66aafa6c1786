#pragma once

namespace zarn {

struct EditorState;
class EditingDialogs;

inline constexpr int kFindTextLimit = 79;

// The Find command: asks for a text and makes the first row (from the top, in display order)
// whose shown text starts with it, ignoring case, the only selected row, scrolled to the top.
// Cancel, an empty text or no match change nothing.
void findUser(EditorState& state, EditingDialogs& dialogs);

} // namespace zarn
