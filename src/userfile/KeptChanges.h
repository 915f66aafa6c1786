#pragma once

#include "userfile/FileIo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

// The unsaved changes of an editor session as its recovery file keeps them: for each user whose
// record Save would write (its entry's `changed` flag set), the record as the session's base
// copy had it and as the working copy has it, and the list's order when it was reordered.
//
// The file, integers little-endian: a header (magic, the user file's device and inode, record
// length, user count, the user file's path with links resolved) with its CRC-32, then batches,
// each a length, that many bytes of items and the CRC-32 of length and items. The first batch
// is written with the header and replaced whole; every later one is appended by one change.
// Items: 'O' the order (a base record for every user), 'E' a user whose record now differs
// (changed flag, base and working record), 'W' bytes of a user's working record (with its
// changed flag), 'B' bytes of its base record, 'L' a user that no longer differs.
struct KeptChanges {
    QByteArray userFile;     // the path, links resolved, as the session opened it
    FileIdentity identity;   // its device and inode then (size unused)
    std::uint16_t recordLength = 0;
    std::uint16_t userCount = 0;
    std::vector<std::uint32_t> origin; // base record of each user; empty while user i is record i
    std::vector<std::uint32_t> users;  // rising
    std::vector<std::int32_t> changed; // each user's `changed` flag
    QByteArray base;                   // each user's base record, one after the other
    QByteArray work;                   // and its working record

    std::size_t size() const { return users.size(); }
    const char* baseRecord(std::size_t k) const { return base.constData() + k * recordLength; }
    const char* workRecord(std::size_t k) const { return work.constData() + k * recordLength; }
};

// What reading a recovery file found.
struct KeptChangesRead {
    enum class Outcome {
        None,    // no file, or one holding no changes
        InUse,   // a running editor keeps its changes there
        Damaged, // refused: `why` says what is wrong
        Read,
    };
    Outcome outcome = Outcome::None;
    QString why;
    KeptChanges changes;
};

// Reads the recovery file at `path`. A last batch that was cut short or fails its checksum at
// the end of the file is a change whose write did not finish: it is left out. Any other fault
// refuses the whole file.
KeptChangesRead readKeptChanges(const QByteArray& path);
// The same from the file's bytes.
KeptChangesRead parseKeptChanges(QByteArrayView bytes);

namespace keptformat {
inline constexpr char kMagic[8] = {'Z', 'A', 'R', 'N', 'U', 'N', 'S', '1'};
inline constexpr char kOrder = 'O', kEnter = 'E', kWork = 'W', kBase = 'B', kLeave = 'L';
// The largest recovery file read: far beyond two copies of the largest user file and the
// changes appended before it is rewritten.
inline constexpr std::int64_t kMaxFileSize = std::int64_t(1) << 30;

std::uint32_t crc32Of(QByteArrayView bytes, std::uint32_t crc = 0);
void appendU16(QByteArray& out, std::uint16_t v);
void appendU32(QByteArray& out, std::uint32_t v);
void appendU64(QByteArray& out, std::uint64_t v);
// The header for these values, with its checksum.
QByteArray header(const QByteArray& userFile, const FileIdentity& identity,
                  std::uint16_t recordLength, std::uint16_t userCount);
// Frames `items` as a batch: length, items, checksum.
QByteArray batch(QByteArrayView items);
} // namespace keptformat

} // namespace zarn
