#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace zarn {

struct UserFile;

// How many whole records the user file at `path` holds now, by the record length its first
// record gives; nullopt when the file cannot be opened or read.
std::optional<std::int64_t> usersInFile(const QString& path);

// Before Pack & Save or Append Record: when the file no longer holds the list's number of users
// (the board added one, or another program packed it), asks `question`; false unless the
// operator answers Yes. A Yes packs or appends with the users the board added, merged in.
bool sizeUnchangedOrConfirmed(const UserFile& state, const QString& path, const QString& title,
                              const QString& question);

} // namespace zarn
