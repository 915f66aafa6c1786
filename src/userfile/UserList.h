#pragma once

#include "userfile/Operator.h"
#include "userfile/UserRows.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarn {

struct UserEntry;
struct UserFile;
class UserRecordView;

inline constexpr std::size_t kMaxUsers = 65535;

// Reads the user file at `path` into a fresh image and entry list and fills the list view. A
// failure is shown to the operator, leaves the list empty and answers false, with the reason
// (the path and the system's words) in lastStore.error.
bool loadUserFile(UserFile& state, const QString& path);
// The key copy and the Priv label of `entry` from `rec`.
void describeEntry(UserEntry& entry, const UserRecordView& rec);
// Entry i from record i: key copy, Priv label, Del mark (anyDeleted follows the marks).
// Leaves `changed` alone.
void buildEntry(UserFile& state, std::size_t i);
// Adds the keys named in `text` to user i's working set and writes the result to both the
// working set and the record. Rebuilds no label and sets no modified flag.
void mergeKeysFromText(UserFile& state, std::size_t index, QByteArrayView text);
// After user i's record or key copy changed: marks it changed, rebuilds label and mark (and
// with them anyDeleted), notes its row as stale and sets modified. Does not redraw.
void refreshEntry(UserFile& state, std::size_t i);
// The user of the list view's first selected row; nothing without a view, a selection or a
// user of that index. Commands on the selected user do nothing then.
std::optional<std::size_t> selectedUser(UserFile& state);
// The users of every selected row, in the view's order; rows that name no user are left out.
std::vector<std::uint32_t> selectedUsers(UserFile& state);
// A note in the status bar when the view's filter hides selected users, which `command` left
// alone after acting on `acted` users: how many, or why it did nothing at all.
void noteHiddenSelection(UserFile& state, const QString& command, std::size_t acted);
// A count as the status bar shows it, with the locale's group separator ("3,800").
QString countText(std::size_t n);
// refreshEntry for several users.
void refreshEntries(UserFile& state, const std::vector<std::uint32_t>& users);
// The counts and the undo history as the status bar shows them.
EditorStatus editorStatus(UserFile& state);
// Empties the view, releases the list and loads the file again.
void reloadUserFile(UserFile& state, const QString& path);

// Appends the list row of user i.
void appendUserRow(UserRows& rows, UserFile& state, std::size_t i);
// One row per user into an empty view; shows the error message when the rows cannot be made.
void fillUserView(UserFile& state);
void redrawUserRow(UserFile& state, std::size_t i);
// Sends the view the rows of the users changed since their rows were last sent.
void redrawChangedUserRows(UserFile& state);
// The rows of these users, in one call.
void redrawUserRows(UserFile& state, const std::vector<std::uint32_t>& users);

} // namespace zarn
