#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace zarn::fuzz {

// Writes one input to a file named after `name` in a directory of this process's own (in memory
// where the system has /dev/shm) and answers its path: the readers under test read real files.
// The file of the previous call is removed.
QString writeInput(const char* name, const std::uint8_t* data, std::size_t size);

// A path of `name` in that directory, for the files a target makes itself.
QByteArray filePath(const char* name);

// The same bytes as a QByteArray that does not own them.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace zarn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
