#pragma once

#include "userfile/LastRead.h"

#include <QString>

#include <vector>

namespace zarn {

struct Settings;
struct UserFile;

// Pack & Save: writes every user without the DEL flag, in list order and with unsaved edits,
// to a new file that replaces the user file once it is complete, then clears the removed
// users' slots in `lastReads` (the message areas' lastread files) and reloads the list. Which
// slots to clear is journaled before the swap, so a crash after it leaves the next start to
// finish the clearing. Refused while the board is active, and refused with a message when the
// file on disk is no longer the one the list was loaded from. A failed write leaves the user
// file, the lastread files and the list as they were. When the packed file could not keep the
// user file's owner, group, permissions or extended attributes, asks first.
void packUsers(UserFile& state, const Settings& settings,
               const std::vector<LastReadFile>& lastReads);

// The same for macros: shows nothing (its reasons go to the operator's log), refuses an active
// board, a changed file and a pack that could not keep the file's owner and permissions, and
// returns whether the file was packed.
bool packUsersQuiet(UserFile& state, const Settings& settings,
                    const std::vector<LastReadFile>& lastReads);

enum class PackResult { Packed, NotOpened, WriteFailed };
// Whether a pack goes on when the packed file cannot take the user file's owner, group,
// permissions or extended attributes (a sysop packing the board account's file).
enum class AttributeLoss { Refuse, Accept };
// The file work of both forms, without their checks and without the reload: makes the backup
// copy, writes the packed file beside the user file at `path` and swaps it in, then clears the
// removed users' slots in `lastReads`. NotOpened and WriteFailed leave every file as it was.
PackResult writePackedFile(UserFile& state, const QString& userFilePath,
                           const std::vector<LastReadFile>& lastReads,
                           AttributeLoss loss = AttributeLoss::Refuse);

// What a packed file written now beside `userFilePath` could not take of it ("the owner 5001,
// the group 5001"); nothing when it takes everything or cannot be made at all.
QString attributesAPackLoses(const QString& userFilePath);

} // namespace zarn
