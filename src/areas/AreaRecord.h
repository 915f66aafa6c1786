#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn {

// The area data file (AREA.DAT) as far as the editor reads it.
//
// Records of equal length follow each other from offset 0: record k starts at
// k * structLen, where structLen is the 16-bit word at offset 4 of the FIRST record (the words
// of later records are not looked at). Every record is read as one block of kAreaBlockSize
// bytes from its start, whatever structLen says; bytes of the block past the record's own
// length are never used. Reading stops at the first record from whose start a whole block
// cannot be read, so a short last record is not read. A structLen smaller than a block still
// steps from record to record, and only the record's own first structLen bytes are used: a
// field starting past them reads as empty, a text running past them is cut there. A structLen
// of 0 makes the file one record long, its whole first block.
//
// Byte layout of one block (integers little-endian, texts code page 437, NUL-terminated; a
// text with no NUL inside its field runs to the end of the field):
//
//   offset  width  field
//        0      4  (not read)
//        4      2  structLen  length of every area record (from the first record)
//        6      2  (not read)
//        8     40  name       the area's name
//       48      2  msgType    bit 0x0002 set: base-file area; clear: directory area
//       50    348  msgPath    directory area: the directory holding the messages and
//                             LASTREAD.BBS; base-file area: path and base name of the area's
//                             files (".sql" appended gives the lastread file);
//                             empty: the area has no message section
//      398    722  filePath   path of the file section; empty: no file section
//     1120            end of the block
//
// Lastread files: LASTREAD.BBS holds one 16-bit word per lastread slot (slot s at s * 2);
// a ".sql" file one 32-bit word per slot (slot s at s * 4).
namespace area {
inline constexpr std::size_t kBlockSize = 1120;
inline constexpr std::size_t structLenOffset = 4;
inline constexpr std::size_t nameOffset = 8;
inline constexpr std::size_t nameWidth = 40;
inline constexpr std::size_t msgTypeOffset = 48;
inline constexpr std::size_t msgPathOffset = 50;
inline constexpr std::size_t msgPathWidth = 348;
inline constexpr std::size_t filePathOffset = 398;
inline constexpr std::size_t filePathWidth = 722;
inline constexpr std::uint16_t baseFileType = 0x0002;
} // namespace area
inline constexpr std::size_t kAreaBlockSize = area::kBlockSize;

// The fields of one area record. Texts are code page 437 bytes without their NUL.
struct AreaRecord {
    std::uint16_t structLen = 0;
    QByteArray name;
    std::uint16_t msgType = 0;
    QByteArray msgPath;
    QByteArray filePath;

    bool isBaseFile() const { return (msgType & area::baseFileType) != 0; }
};

// The fields of one record whose usable bytes are `block` (at most kAreaBlockSize of them): an
// integer that does not fit reads 0, a text starting past the end is empty, one running past
// it is cut at the end.
AreaRecord parseAreaRecord(QByteArrayView block);

// Writes the record's fields into `buffer` at offset `at`, first growing the buffer with zero
// bytes to at least at + kAreaBlockSize. Texts are cut to their field's width less one byte
// and NUL-terminated; bytes of the block that belong to no field are left as they are.
void writeAreaRecord(QByteArray& buffer, qsizetype at, const AreaRecord& record);

} // namespace zarn
