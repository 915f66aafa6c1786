#pragma once

#include <QString>

namespace zarn {

// Run before the user file is read: completes (or drops) the journal that a save or pack
// interrupted by a crash left beside the user file, and removes the temporary files this
// program left beside the user file and its backup ("USER.BBS.zarn-XXXXXX"), leaving alone
// any that another process still holds. Does nothing while another process holds the user
// file locked: its journal is then still being written or carried out.
void recoverUserFile(const QString& userFile);

// The temporary-file removal alone, for the files beside `path` (links resolved).
void removeLeftoverTemporaries(const QByteArray& path);

} // namespace zarn
