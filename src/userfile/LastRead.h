#pragma once

#include "userfile/FileIo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

// One message area's lastread file: one word of `width` bytes (2 or 4) per lastread slot.
struct LastReadFile {
    QByteArray path;
    std::int64_t width = 2;
};

// Writes zero over the slots `slots` (sorted, each once) of `file` and flushes them to disk.
// Only the slots themselves are written, and only those whose offset lies below the file's
// size. A file that cannot be opened is skipped; it fails (the reason naming the file) when
// another program held it locked longer than the lock wait, or when it could not be written.
FileOutcome clearSlotsInFile(const LastReadFile& file, const std::vector<std::uint16_t>& slots);
// clearSlotsInFile for every file, a few files at a time; fails with the reason of the first
// file that failed.
FileOutcome clearSlotsInFiles(const std::vector<LastReadFile>& files,
                              const std::vector<std::uint16_t>& slots);

// The slots sorted, each once.
std::vector<std::uint16_t> sortedSlots(std::vector<std::uint16_t> slots);

} // namespace zarn
