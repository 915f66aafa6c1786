#pragma once

#include "userfile/DiskMerge.h"

#include <QString>

#include <cstddef>

namespace zarn {

struct UserFile;

// After the user file at `path` changed on disk while the editor is idle: reads it as it is now
// and merges it into the list (mergeDiskIntoList), so that the callers' counters move while
// nothing the sysop changed is touched. The rows of the users it changed are updated, the users
// it added get rows, the status bar says how many, and a conflict is shown in a message. A file
// that was reorganised is loaded anew when the list holds no unsaved change; otherwise the list
// stays as it is and the status bar says that Revert loads the file.
DiskMerge refreshFromDisk(UserFile& state, const QString& path);

// After a merge: updates the rows of the users it changed, gives rows to the users it added
// (the list held `usersBefore`) and says in the status bar how many.
void showMergedRows(UserFile& state, const DiskMerge& merge, std::size_t usersBefore);

} // namespace zarn
