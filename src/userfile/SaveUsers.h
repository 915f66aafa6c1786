#pragma once

#include <QString>

namespace zarn {

struct UserFile;

// The backup copy's path: everything from the path's last "." replaced by ".BAK", or ".BAK"
// appended when there is no ".". The last "." counts even inside a directory name.
QString backupPath(const QString& path);

// Copies the user file at `path` to its backup, then writes every changed record in place at its
// own offset, leaving every other byte of the file alone. Shows nothing. Afterwards `modified` is
// 0 when every write succeeded, still set after a failed write, and unchanged when the file
// could not be opened for writing; returns true exactly when `modified` is 0.
bool saveUserFile(UserFile& state, const QString& path);

// The write step of saveUserFile, without the backup copy: one write per run of adjacent
// changed records. Returns false when the file could not be opened or a write failed.
bool writeChangedRecords(UserFile& state, const QString& path);

// The Save command: saveUserFile, and the error message when changes are still outstanding.
void saveUserFileCommand(UserFile& state, const QString& path);

// Revert: the file as it is on disk, every change since the last save dropped.
void revertUserFile(UserFile& state, const QString& path);

// Toggle DEL Flag on the selected users: one user's DEL bit is flipped; several users all get
// the bit set, or all cleared when every one of them has it. Their rows are redrawn and the
// change can be undone. Does nothing when no row is selected.
void toggleDelFlag(UserFile& state);

} // namespace zarn
