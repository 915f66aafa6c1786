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

// One lastread file: its slot s is the `width` bytes at s * width.
struct LastReadFile {
    QByteArray path;
    std::int64_t width = 2;
};

// The lastread file of every message area of the area data file `msgAreasPath`, each once;
// none when that file cannot be opened.
std::vector<LastReadFile> lastReadFiles(const QString& msgAreasPath);

// Writes zero over the slots `slots` (sorted, each once) of `file` and flushes them to disk.
// Only the slots themselves are written, and only those whose offset lies below the file's
// size. A file that cannot be opened is skipped; false (the reason in `error`) when another
// program held it locked longer than the lock wait, or when it could not be written.
bool clearSlotsInFile(const LastReadFile& file, const std::vector<std::uint16_t>& slots,
                      QString* error = nullptr);
// clearSlotsInFile for every file, a few files at a time; false when one of them failed.
bool clearSlotsInFiles(const std::vector<LastReadFile>& files,
                       const std::vector<std::uint16_t>& slots, QString* error = nullptr);

// The slots sorted, each once.
std::vector<std::uint16_t> sortedSlots(std::vector<std::uint16_t> slots);

// Writes zero over the slots `slots` in the lastread file of every message area of the area
// data file `msgAreasPath`, reading that file once and opening each lastread file once. Only
// words whose offset lies below the file's size are cleared. An area data file or lastread
// file that cannot be opened is skipped.
void clearLastReadSlots(const QString& msgAreasPath, std::vector<std::uint16_t> slots);

// The one-slot form.
void clearLastRead(const Settings& settings, std::uint16_t slot);

} // namespace zarn
