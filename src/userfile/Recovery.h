#pragma once

#include <QString>

namespace zarn {

// The copy Save and Pack make of the user file before they write it (USER.BBS -> USER.BAK):
// everything from the path's last "." replaced by ".BAK", or ".BAK" appended when there is no
// ".". The last "." counts even inside a directory name.
QString backupPath(const QString& path);

// Run before the user file is read: completes (or drops) the journal that a save or pack
// interrupted by a crash left beside the user file, and removes the temporary files this
// program left beside the user file and its backup ("USER.BBS.zarn-XXXXXX"), leaving alone
// any that another process still holds. Does nothing while another process holds the user
// file locked: its journal is then still being written or carried out.
void recoverUserFile(const QString& userFile);

// The temporary-file removal alone, for the files beside `path` (links resolved).
void removeLeftoverTemporaries(const QByteArray& path);

} // namespace zarn
