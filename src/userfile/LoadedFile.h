#pragma once

#include "userfile/FileIo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn {

struct UserFile;
class UserRecord;

// The user file as the list was loaded from it, to tell before a write whether the file on
// disk is still that file: the same file (not one put in its place), the same size, and at
// every record the same user (name and lastread slot; the board changes the rest of a record
// while users call).
struct LoadedFile {
    bool known = false; // false until a load read a file
    FileIdentity identity;
    std::vector<std::uint32_t> users; // userIdentity of every record as loaded
};

std::uint32_t userIdentity(const UserRecord& rec);

// After a load read the list from the open file `fd`: what it was loaded from.
void rememberLoadedFile(UserFile& state, int fd);
// After records [first, end) of the list were written in place: the file now holds them.
void rememberWrittenUsers(UserFile& state, std::size_t first, std::size_t end);

// Whether `file` is still the file the list was loaded from, checking the users of records
// [first, end). A list that no load filled passes only while the file holds no whole record,
// so nothing of a file it never saw can be written over.
bool stillLoadedFile(const LockedFile& file, const UserFile& state, std::size_t first,
                     std::size_t end);

// Why a write was refused: another program changed the file since the load. `outcome` says
// what did not happen ("nothing was saved").
QString fileChangedText(const QString& userFile, const QString& outcome);
// Why the user file could not be opened for writing.
QString openFailedText(const QString& userFile, const LockedFile& file);

} // namespace zarn
