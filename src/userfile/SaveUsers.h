#pragma once

#include <QString>

namespace zarn {

struct UserFile;

// Copies the user file at `path` to its backup, then writes every changed record in place at its
// own offset, leaving every other byte of the file alone. All of it or none reaches the file,
// even across a crash: the records go to a journal first (see Journal.h). Refuses, writing
// nothing, when the file on disk is no longer the one the list was loaded from. Shows nothing;
// the reasons are in `lastStore`. Afterwards `modified` is 0 when the save succeeded and still
// set otherwise; returns true exactly when `modified` is 0. A backup that could not be made
// does not stop the save; `lastStore.warning` says so.
bool saveUserFile(UserFile& state, const QString& path);

// The write step of saveUserFile, with or without the backup copy. False when nothing was
// written, with the reason in `lastStore`.
bool writeChangedRecords(UserFile& state, const QString& path, bool withBackup = false);

// Copies the user file at `path` to its backup and flushes the copy to disk; when that fails,
// `lastStore.warning` says so.
bool makeBackup(UserFile& state, const QString& path);

// The Save command: saveUserFile, and the error message when changes are still outstanding.
void saveUserFileCommand(UserFile& state, const QString& path);

// Shows what `lastStore` holds. When the operation `failed`: `errorText` with the reason after
// it (the reason alone when `errorText` is empty, or when another program changed the file),
// under `errorTitle`. Then the warning, if any.
void showStoreReport(UserFile& state, const QString& errorTitle, const QString& errorText,
                     bool failed);
// The same as warnings for a log, for the forms that show nothing (the macro commands).
void warnStoreReport(UserFile& state, bool failed);

// Revert: the file as it is on disk, every change since the last save dropped.
void revertUserFile(UserFile& state, const QString& path);

// Toggle DEL Flag on the selected users: one user's DEL bit is flipped; several users all get
// the bit set, or all cleared when every one of them has it. Their rows are redrawn and the
// change can be undone. Does nothing when no row is selected.
void toggleDelFlag(UserFile& state);

} // namespace zarn
