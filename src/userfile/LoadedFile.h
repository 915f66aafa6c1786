#pragma once

#include "userfile/FileIo.h"

#include <QString>

#include <cstddef>

namespace zarn {

struct UserFile;

// Which file the list was loaded from, to tell before a write whether the file on disk is still
// that file and not one another program put in its place.
struct LoadedFile {
    bool known = false; // false until a load read a file
    FileIdentity identity;
};

// After a load read the list from the open file `fd`.
void rememberLoadedFile(UserFile& state, int fd);
// After users [first, end) of the list were written in place: the file now holds them.
void rememberWrittenUsers(UserFile& state, std::size_t first, std::size_t end);

// Whether `file` is still the file the list was loaded from: the same file, the same size, and
// at records [first, end) the same users (name and lastread slot; the board changes the rest of
// a record while users call) as the base copy. A list that no load filled passes only while the
// file holds no whole record, so nothing of a file it never saw can be written over.
bool stillLoadedFile(const LockedFile& file, const UserFile& state, std::size_t first,
                     std::size_t end);

// Why a write was refused: another program changed the file since the load. `outcome` says
// what did not happen ("nothing was saved").
QString fileChangedText(const QString& userFile, const QString& outcome);
// Why the user file could not be opened for writing.
QString openFailedText(const QString& userFile, const LockedFile& file);

} // namespace zarn
