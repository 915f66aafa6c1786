#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

struct AreaRecord;
struct Settings;

// Paths of lastread files must fit the board's path limit, terminator included.
inline constexpr qsizetype kMaxPathLength = 260;

// The lastread file of a message area: LASTREAD.BBS in a directory area's message directory,
// the message path with ".sql" appended for a base-file area. The file name and the suffix
// are found without regard to letter case. Empty when the area has no message section or the
// name would not fit the path limit.
QByteArray lastReadPath(const AreaRecord& area);

// Writes zero over the slots `slots` in the lastread file of every message area of the area
// data file `msgAreasPath`, reading that file once and opening each lastread file once. Only
// words whose offset lies below the file's size are cleared. An area data file or lastread
// file that cannot be opened is skipped.
void clearLastReadSlots(const QString& msgAreasPath, std::vector<std::uint16_t> slots);

// The one-slot form.
void clearLastRead(const Settings& settings, std::uint16_t slot);

} // namespace zarn
