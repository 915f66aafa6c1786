#pragma once

#include "userfile/DiskMerge.h"

#include <QByteArray>

namespace zarn {

struct KeptChanges;
struct UserFile;

// Whether kept changes belong to the user file the list was just loaded from: the same path
// (links resolved) and the same file there (its inode). A file of that path with another inode
// was put there since, by another program's pack or a copy renamed into its place. The device
// number is not compared: on network and logical volumes it may change with the restart that
// follows a power cut, when the changes are needed most; a look-alike file is still refused by
// the merge (another record length, fewer users, another user where the sysop changed one).
enum class KeptFor { ThisFile, OtherFile, ReplacedFile };
KeptFor keptFor(const KeptChanges& kept, const UserFile& state, const QByteArray& userFile);

// Puts the kept changes back into the list just loaded, merged with the file as it is now
// exactly as Save merges: the parts of a record the sysop changed keep the sysop's values, the
// rest take what the board wrote meanwhile, and users the board added stay. Entries are made
// anew and `modified` is set; the undo history is empty; the list view is not touched.
// A refused merge (the file was reorganised meanwhile) leaves the list as loaded.
DiskMerge restoreKeptChanges(UserFile& state, const KeptChanges& kept);

} // namespace zarn
