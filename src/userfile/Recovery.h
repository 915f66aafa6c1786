#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zarn {

// The copy Save and Pack make of the user file before they write it (USER.BBS -> USER.BAK):
// everything from the path's last "." replaced by ".BAK", or ".BAK" appended when there is no
// ".". The last "." counts even inside a directory name.
QString backupPath(const QString& path);

struct FoundJournal;

// The title of the notices below.
inline const QString kRecoveryNoticeTitle = QStringLiteral("Zarn/PM - An earlier save was cut short");

// Run before the user file is read: completes (or drops) the journal that a save or pack
// interrupted by a crash left beside the user file (or in the state directory), and removes the
// temporary files this program left beside the user file and its backup
// ("USER.BBS.zarn-XXXXXX"), leaving alone any that another process still holds. Does nothing
// while another process holds the user file locked: its journal is then still being written or
// carried out. Answers what the sysop must be told: a save that could not be completed, or
// whose journal was damaged, so that the file may hold it in part.
QStringList recoverUserFile(const QString& userFile);

// The notice for one journal recovery found, or an empty text when there is nothing to say.
QString recoveryNoticeText(const FoundJournal& found, const QString& userFile);
// Why a write must wait after recoverJournal failed: the notice of the journal that stopped it.
QString recoveryFailedText(const std::vector<FoundJournal>& found, const QString& userFile);

// The temporary-file removal alone, for the files beside `path` (links resolved).
void removeLeftoverTemporaries(const QByteArray& path);

} // namespace zarn
