#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace zarn {

// One message area's lastread file: one word of `width` bytes (2 or 4) per lastread slot.
struct LastReadFile {
    QByteArray path;
    std::int64_t width = 2;
};

// Writes zero over the slots `slots` in every file of `files`, opening each once. Only words
// whose offset lies below the file's size are cleared. A file that cannot be opened is skipped.
void clearLastReadSlots(const std::vector<LastReadFile>& files, std::vector<std::uint16_t> slots);

} // namespace zarn
