#pragma once

#include "userfile/LastRead.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zarn {

struct AreaRecord;

// Paths of lastread files must fit the board's path limit, terminator included.
inline constexpr qsizetype kMaxPathLength = 260;

// The lastread file of a message area: LASTREAD.BBS in a directory area's message directory,
// the message path with ".sql" appended for a base-file area. The file name and the suffix
// are found without regard to letter case. Empty when the area has no message section or the
// name would not fit the path limit.
QByteArray lastReadPath(const AreaRecord& area);

// The lastread files of every message area of the area data file `msgAreasPath`, each once,
// in file order; none when the area data file cannot be opened.
std::vector<LastReadFile> lastReadFiles(const QString& msgAreasPath);

} // namespace zarn
