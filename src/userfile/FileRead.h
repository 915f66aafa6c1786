#pragma once

#include <QByteArray>
#include <QString>

#include "userfile/UniqueFd.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace zarn {

// Reading files that come from outside: the user file, the area data, the editor's own text
// files.

// A file opened for reading, or why it could not be.
struct ReadableFile {
    UniqueFd fd;   // holds none when the file could not be opened or was refused
    QString error; // why, in the system's words ("No such file or directory")
};

// Opens an existing file for reading, refusing anything that is not a regular file: a FIFO
// named as the user file would otherwise block the open (and then every read) until some
// writer comes along, and a directory or device holds no records. The open itself does not
// wait; the descriptor returned is in blocking mode again.
ReadableFile openRegularFileForReading(const QByteArray& path);

// Why a file of the kind `mode` (a stat st_mode) is refused: "not a regular file but a FIFO
// (named pipe)".
QString notRegularFileText(unsigned mode);

// Reads up to n bytes at `offset` (from the current position when it is -1), retrying
// interrupted reads: the count read (less than n only at the end of the file), or -1 with errno
// set.
std::int64_t readFully(int fd, char* data, std::int64_t n, std::int64_t offset = -1);
// Why a readFully that answered `got`, fewer bytes than it was asked for, failed: the system's
// error (errno, read right away) for -1, otherwise that the file got shorter meanwhile.
QString readFailureText(std::int64_t got);

// The whole of a file, or why it could not be read.
struct WholeFile {
    std::optional<QByteArray> bytes;
    QString error; // "No such file or directory", "larger than 1073741823 bytes"
};
// The whole of the regular file at `path` (refused as openRegularFileForReading refuses); no
// bytes when it cannot be opened or read or holds more than `limit` bytes.
WholeFile readWholeFile(const QByteArray& path,
                        std::int64_t limit = std::numeric_limits<std::int32_t>::max() / 2);

// True while a SIGINT or SIGTERM waits for this process. The headless runner holds both
// blocked outside the macro itself, so that no save is ever cut short; long reads and waits
// look here between their steps and give up early when one is waiting, and the runner then
// ends with status 130.
bool haltSignalPending();

} // namespace zarn
