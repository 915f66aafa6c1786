#pragma once

#include "userfile/DiskMerge.h"

#include <QString>

namespace zarn {

class LockedFile;
struct UserFile;

// Before Save, Pack & Save or Append Record write, with the user file `file` open under the
// exclusive lock: reads the file as it is now and merges it into the list (mergeDiskIntoList),
// so that what is written keeps every change the board made since the load and every user it
// added. The rows the merge changed are updated; conflicts are noted in the store report.
// False, with the report's error saying why and that `outcome` ("nothing was saved"), when the
// file was reorganised by another program or cannot be read; the list is then unchanged.
bool mergeBeforeWrite(UserFile& state, const LockedFile& file, const QString& userFile,
                      const QString& outcome, MergeCheck check = MergeCheck::ChangedUsers);

// The same without a write to follow (the macro sort): reads the file without a lock.
bool mergeFileAsItIsNow(UserFile& state, const QString& userFile, const QString& outcome,
                        MergeCheck check);

// Why a write or merge was refused: the user file could not be read (`why`), so `outcome`.
QString unreadableText(const QString& userFile, const QString& why, const QString& outcome);

} // namespace zarn
