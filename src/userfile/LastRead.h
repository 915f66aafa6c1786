#pragma once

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
// size. A file that cannot be opened is skipped; false (the reason in `error`) when another
// program held it locked longer than the lock wait, or when it could not be written.
bool clearSlotsInFile(const LastReadFile& file, const std::vector<std::uint16_t>& slots,
                      QString* error = nullptr);
// clearSlotsInFile for every file, a few files at a time; false when one of them failed.
bool clearSlotsInFiles(const std::vector<LastReadFile>& files,
                       const std::vector<std::uint16_t>& slots, QString* error = nullptr);

// The slots sorted, each once.
std::vector<std::uint16_t> sortedSlots(std::vector<std::uint16_t> slots);

} // namespace zarn
