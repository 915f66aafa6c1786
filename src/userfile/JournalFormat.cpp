/*
 * Builds the byte sections of a journal and reads them back, checking lengths before they are
 * used. A writer puts out header, body, data and trailer in that order, and the trailer closes the
 * checksum run over the earlier sections. A reader starts with readFrame, whose Frame is usable
 * only when the answer is Whole, and hands it to readSaveBody or readLastReadBody according to its
 * kind. Body builders and body readers mirror each other field by field, so a layout change has to
 * be made in both.
 */
#include "userfile/JournalFormat.h"

#include "userfile/ByteReader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace zarn::journal {
namespace {

constexpr char kMagic[8] = {'Z', 'A', 'R', 'N', 'J', 'N', 'L', '2'};
constexpr char kEndMark[8] = {'Z', 'A', 'R', 'N', 'E', 'N', 'D', '2'};

void put32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i)));
}
void put64(QByteArray& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b.append(char(v >> (8 * i)));
}

} // namespace

void Crc32::add(const char* data, std::size_t n) {
    // zlib takes at most UINT_MAX bytes a call.
    while (n > 0) {
        const std::size_t piece = std::min<std::size_t>(n, UINT_MAX);
        // The sum so far goes back in as the starting value, so adding bytes in several calls
        // gives the same result as adding them in one.
        m_crc = std::uint32_t(
            ::crc32(m_crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(piece)));
        data += piece;
        n -= piece;
    }
}

// Magic 8, kind and the zero word 4 each, then five 64-bit values: 8 + 8 + 40 = 56, which has to
// stay equal to kHeaderSize because readFrame finds the body at that offset.
QByteArray header(std::uint32_t kind, const FileIdentity& target, std::uint64_t bodyLength,
                  std::uint64_t dataLength) {
    QByteArray head;
    head.reserve(qsizetype(kHeaderSize));
    head.append(kMagic, 8);
    put32(head, kind);
    put32(head, 0);
    put64(head, target.device);
    put64(head, target.inode);
    put64(head, std::uint64_t(target.size));
    put64(head, bodyLength);
    put64(head, dataLength);
    return head;
}

// The sum is taken by value, so the caller's copy does not change. The flags go into it before it
// is stored, which means a flipped flag bit fails the checksum too; the end mark is outside the
// sum and is compared by itself.
QByteArray trailer(std::uint32_t flags, Crc32 sum) {
    QByteArray t;
    put32(t, flags);
    sum.add(t.constData(), 4);
    put32(t, sum.value());
    t.append(kEndMark, 8);
    return t;
}

// Only offsets and lengths go in here. The bytes themselves form the data section and must follow
// in the same order, since readSaveBody finds a run's bytes by adding up the lengths before it.
QByteArray saveBody(const std::vector<ByteRun>& runs) {
    QByteArray body;
    body.reserve(qsizetype(8 + 16 * runs.size()));
    put64(body, runs.size());
    for (const ByteRun& run : runs) {
        put64(body, std::uint64_t(run.offset));
        put64(body, std::uint64_t(run.length));
    }
    return body;
}

QByteArray lastReadBody(const std::vector<LastReadFile>& files,
                        const std::vector<std::uint16_t>& slots) {
    QByteArray body;
    put32(body, std::uint32_t(files.size()));
    for (const LastReadFile& f : files) {
        put32(body, std::uint32_t(f.path.size()));
        body.append(f.path);
        put32(body, std::uint32_t(f.width));
    }
    put32(body, std::uint32_t(slots.size()));
    for (const std::uint16_t s : slots) {
        body.append(char(s & 0xFF));
        body.append(char(s >> 8));
    }
    return body;
}

State readFrame(QByteArrayView journal, Frame& frame) {
    const std::size_t size = std::size_t(journal.size());
    const char* bytes = journal.data();
    if (size < 8 || std::memcmp(bytes, kMagic, 8) != 0)
        // A file cut short within the magic was still being begun.
        return size < 8 && (size == 0 || std::memcmp(bytes, kMagic, size) == 0)
                   ? State::Unfinished
                   : State::Damaged;
    ByteReader head(journal.first(qsizetype(std::min(size, kHeaderSize))).sliced(8));
    frame.kind = head.u32();
    const std::uint32_t reserved = head.u32();
    frame.target.device = head.u64();
    frame.target.inode = head.u64();
    frame.target.size = std::int64_t(head.u64());
    const std::uint64_t bodyLength = head.u64();
    const std::uint64_t dataLength = head.u64();
    if (!head.ok())
        return State::Unfinished; // cut short within the header
    if (reserved != 0 || frame.target.size < 0)
        return State::Damaged;
    // What the header promises before the trailer, checked piece by piece against what is
    // there so that no sum can wrap.
    const std::size_t afterHeader = size - kHeaderSize;
    // With 100 bytes, 44 follow the header: a body of 24 leaves 20, so a data length of 30 means
    // the file ends early and is Unfinished. Lengths too large for any object in memory are taken
    // as corruption instead.
    if (bodyLength > afterHeader || dataLength > afterHeader - bodyLength)
        return bodyLength <= std::uint64_t(PTRDIFF_MAX) && dataLength <= std::uint64_t(PTRDIFF_MAX)
                   ? State::Unfinished
                   : State::Damaged;
    const std::size_t framed = kHeaderSize + std::size_t(bodyLength) + std::size_t(dataLength);
    if (size == framed)
        return State::Unfinished; // all but the trailer: never made replayable
    // A trailer that is there only in part lands here as Damaged, as do surplus bytes after it.
    if (size - framed != kTrailerSize ||
        std::memcmp(bytes + size - 8, kEndMark, 8) != 0)
        return State::Damaged;
    ByteReader tail(journal.sliced(qsizetype(framed), 8));
    frame.flags = tail.u32();
    const std::uint32_t stored = tail.u32();
    Crc32 sum;
    sum.add(bytes, framed + 4);
    if (stored != sum.value())
        return State::Damaged;
    frame.body = journal.sliced(qsizetype(kHeaderSize), qsizetype(bodyLength));
    frame.data = journal.sliced(qsizetype(kHeaderSize + bodyLength), qsizetype(dataLength));
    return State::Whole;
}

bool readSaveBody(const Frame& frame, std::vector<ByteRun>& runs) {
    runs.clear();
    ByteReader body(frame.body);
    const std::uint64_t count = body.u64();
    // The count comes from the file, so it is held against the bytes left before it sizes an
    // allocation.
    if (!body.fits(count, 16))
        return false;
    runs.reserve(std::size_t(count));
    const std::uint64_t fileSize = std::uint64_t(frame.target.size);
    std::uint64_t used = 0;
    const std::uint64_t dataLength = std::uint64_t(frame.data.size());
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t offset = body.u64();
        // Neither subtraction below can wrap: used never exceeds dataLength, and length is
        // compared with fileSize first. In a file of 100 bytes a run of 40 may start at 60 at the
        // latest.
        const std::uint64_t length = body.u64();
        // Inside the data that is left, and inside the file the records were meant for.
        if (!body.ok() || length > dataLength - used || length > fileSize ||
            offset > fileSize - length)
            return false;
        runs.push_back({std::int64_t(offset), std::int64_t(length), frame.data.data() + used});
        used += length;
    }
    return body.atEnd() && used == dataLength;
}

bool readLastReadBody(const Frame& frame, std::vector<LastReadFile>& files,
                      std::vector<std::uint16_t>& slots) {
    files.clear();
    slots.clear();
    if (!frame.data.isEmpty())
        return false;
    ByteReader body(frame.body);
    const std::uint32_t fileCount = body.u32();
    if (!body.fits(fileCount, 8)) // a length and a width each at least
        return false;
    files.reserve(fileCount);
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        const std::uint32_t length = body.u32();
        // p is looked at only after ok() has confirmed the reads.
        const char* p = body.bytes(length);
        const std::uint32_t width = body.u32();
        // A path with a NUL in it would name another file than the one written.
        if (!body.ok() || length == 0 || (width != 2 && width != 4) ||
            std::memchr(p, '\0', length) != nullptr)
            return false;
        files.push_back({QByteArray(p, qsizetype(length)), std::int64_t(width)});
    }
    const std::uint32_t slotCount = body.u32();
    if (!body.fits(slotCount, 2))
        return false;
    slots.reserve(slotCount);
    for (std::uint32_t i = 0; i < slotCount; ++i)
        slots.push_back(body.u16());
    if (!body.atEnd())
        return false;
    slots = sortedSlots(std::move(slots));
    return true;
}

} // namespace zarn::journal
