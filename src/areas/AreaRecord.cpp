/*
 * Reads and writes area records whose fields sit at fixed offsets in a block. Reading accepts a
 * block that is cut short, with missing words as 0 and missing texts as empty, so
 * parseAreaRecord() checks no length. Writing first grows the buffer to a whole block, which
 * putWord() and putText() rely on because they check no bounds.
 */
#include "areas/AreaRecord.h"

#include <algorithm>
#include <cstring>

namespace zarn {

namespace {

std::uint16_t word(QByteArrayView block, std::size_t offset) {
    if (std::size_t(block.size()) < offset + 2)
        return 0;
    // The casts keep a negative char from spreading its sign bits: bytes 0x34 0x12 give 0x1234.
    return std::uint16_t(std::uint8_t(block[offset]) | (std::uint8_t(block[offset + 1]) << 8));
}

QByteArray text(QByteArrayView block, std::size_t offset, std::size_t width) {
    if (std::size_t(block.size()) <= offset)
        return {};
    // With offset 10, width 8 and a block of 15 bytes, 5 remain; the text then ends at the first
    // NUL or after those 5.
    width = std::min(width, std::size_t(block.size()) - offset);
    const char* p = block.data() + offset;
    return QByteArray(p, qstrnlen(p, uint(width)));
}

void putWord(QByteArray& buffer, qsizetype at, std::uint16_t value) {
    buffer[at] = char(value & 0xFF);
    buffer[at + 1] = char(value >> 8);
}

void putText(QByteArray& buffer, qsizetype at, std::size_t width, const QByteArray& value) {
    // One byte is kept for the terminator: 10 characters in a field of 8 become 7 and a NUL. Bytes
    // after the NUL keep their old contents.
    const qsizetype n = std::min<qsizetype>(value.size(), qsizetype(width) - 1);
    std::memcpy(buffer.data() + at, value.constData(), std::size_t(n));
    buffer[at + n] = '\0';
}

} // namespace

AreaRecord parseAreaRecord(QByteArrayView block) {
    AreaRecord r;
    r.structLen = word(block, area::structLenOffset);
    r.name = text(block, area::nameOffset, area::nameWidth);
    r.msgType = word(block, area::msgTypeOffset);
    r.msgPath = text(block, area::msgPathOffset, area::msgPathWidth);
    r.filePath = text(block, area::filePathOffset, area::filePathWidth);
    return r;
}

void writeAreaRecord(QByteArray& buffer, qsizetype at, const AreaRecord& record) {
    const qsizetype end = at + qsizetype(kAreaBlockSize);
    if (buffer.size() < end)
        buffer.append(end - buffer.size(), '\0');
    putWord(buffer, at + area::structLenOffset, record.structLen);
    putText(buffer, at + area::nameOffset, area::nameWidth, record.name);
    putWord(buffer, at + area::msgTypeOffset, record.msgType);
    putText(buffer, at + area::msgPathOffset, area::msgPathWidth, record.msgPath);
    putText(buffer, at + area::filePathOffset, area::filePathWidth, record.filePath);
}

} // namespace zarn
