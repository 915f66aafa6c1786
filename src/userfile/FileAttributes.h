#pragma once

#include <QByteArray>
#include <QString>

struct stat;

namespace zarn {

// Gives the new file `fd` the owner, group and permissions of `like`, as far as this process
// may. When the group cannot be given, the group bits are dropped rather than granted to our
// own group. Returns what the file could not take ("the owner 5001, the group 5001"), or
// nothing when it has all of it.
QString takeOwnerAndMode(int fd, const struct stat& like);

// Gives the new file `fd` every extended attribute the file at `from` has (POSIX access lists
// among them). Returns what it could not take, with the system's reason, or nothing.
QString takeExtendedAttributes(int fd, const QByteArray& from);

} // namespace zarn
