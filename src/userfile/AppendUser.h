#pragma once

#include <functional>

namespace zarn {

struct Settings;
struct UserFile;

// Append Record: saves outstanding changes, adds one blank user at the end of the user file,
// reloads the list, selects the new user and hands it to `editSelectedUser` (the Edit User
// dialog). The new record is zero but for its lastread slot, one above the largest slot in
// the file (0 when the file holds no record to scan), so it shares no user's lastread
// pointers. Refused while the board is active, and refused with a message when the file on
// disk is no longer the one the list was loaded from.
void appendUserRecord(UserFile& state, const Settings& settings,
                      const std::function<void()>& editSelectedUser);

} // namespace zarn
