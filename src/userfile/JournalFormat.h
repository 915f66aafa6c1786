#pragma once

#include "userfile/FileIo.h"
#include "userfile/LastRead.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace zarn::journal {

// The bytes of a journal (see Journal.h), integers little-endian:
//   header   magic "ZARNJNL2", kind, 0, the target's device, inode and size, the body's and
//            the data's length (kHeaderSize bytes)
//   body     what the kind needs to know
//   data     the bytes to write (a save's records)
//   trailer  flags, the CRC-32 (zlib's) of everything before it, the end mark "ZARNEND2"
// The trailer is written last and flushed on its own: a journal without it was cut short before
// anything it describes was written, and is dropped.
inline constexpr std::size_t kHeaderSize = 56;
inline constexpr std::size_t kTrailerSize = 16;
inline constexpr std::uint32_t kSaveKind = 1;     // body: run count, then offset and length of each
inline constexpr std::uint32_t kLastReadKind = 2; // body: files (path, width), then the slots
// Flag: the backup copy was complete and on disk before the journal was, so it holds the file
// as it was before the write the journal describes.
inline constexpr std::uint32_t kBackupMade = 1;

// The CRC-32 of the bytes added so far.
class Crc32 {
public:
    void add(const char* data, std::size_t n);
    std::uint32_t value() const { return m_crc; }

private:
    std::uint32_t m_crc = 0;
};

QByteArray header(std::uint32_t kind, const FileIdentity& target, std::uint64_t bodyLength,
                  std::uint64_t dataLength);
// The trailer for a journal whose bytes before it have the CRC `sum` (flags not yet added).
QByteArray trailer(std::uint32_t flags, Crc32 sum);
QByteArray saveBody(const std::vector<ByteRun>& runs);
QByteArray lastReadBody(const std::vector<LastReadFile>& files,
                        const std::vector<std::uint16_t>& slots);

enum class State {
    Whole,      // complete, and its checksum matches
    Unfinished, // cut short while it was written: a beginning of a journal, no trailer
    Damaged,    // anything else: another checksum, lengths that do not add up, another format
};

// A journal as read back. The views point into the bytes that were read.
struct Frame {
    std::uint32_t kind = 0;
    std::uint32_t flags = 0;
    FileIdentity target;
    QByteArrayView body;
    QByteArrayView data;
};
State readFrame(QByteArrayView journal, Frame& frame);

// A save's runs, pointing into frame.data; false when the body does not describe the data
// exactly, or a run does not lie inside the target's size.
bool readSaveBody(const Frame& frame, std::vector<ByteRun>& runs);
// A pack's lastread files and slots (sorted, each once); false when the body is not one.
bool readLastReadBody(const Frame& frame, std::vector<LastReadFile>& files,
                      std::vector<std::uint16_t>& slots);

} // namespace zarn::journal
