/*
 * Encodes and reads back a recovery file: a header naming the user file, followed by batches of
 * changes that are replayed in order. readKeptChanges opens and locks the file and passes its
 * bytes to parseKeptChanges, which checks the checksums of header and batches and feeds the
 * batches to one Replay. Replay holds a base and a work copy of the record for each user that has
 * entered, and finish copies out the users that have not left. The functions in keptformat build
 * what the parser takes apart, so the two sides have to change together.
 */
#include "userfile/KeptChanges.h"

#include "userfile/ByteReader.h"
#include "userfile/FileRead.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace keptformat {

std::uint32_t crc32Of(QByteArrayView bytes, std::uint32_t crc) {
    // zlib takes lengths as uInt: long views go in pieces.
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    uLong value = crc;
    while (left > 0) {
        const uInt n = uInt(std::min<qsizetype>(left, 1 << 30));
        value = ::crc32(value, p, n);
        p += n;
        left -= n;
    }
    return std::uint32_t(value);
}

void appendU16(QByteArray& out, std::uint16_t v) {
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(b, 2);
}

void appendU32(QByteArray& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.append(char((v >> (8 * k)) & 0xFF));
}

void appendU64(QByteArray& out, std::uint64_t v) {
    for (int k = 0; k < 8; ++k)
        out.append(char((v >> (8 * k)) & 0xFF));
}

QByteArray header(const QByteArray& userFile, const FileIdentity& identity,
                  std::uint16_t recordLength, std::uint16_t userCount) {
    QByteArray out(kMagic, sizeof kMagic);
    appendU64(out, identity.device);
    appendU64(out, identity.inode);
    appendU16(out, recordLength);
    appendU16(out, userCount);
    appendU32(out, std::uint32_t(userFile.size()));
    out.append(userFile);
    // The sum covers magic through path, and the parser stops at the same place, just before these
    // four bytes.
    appendU32(out, crc32Of(out));
    return out;
}

QByteArray batch(QByteArrayView items) {
    QByteArray out;
    out.reserve(items.size() + 8);
    appendU32(out, std::uint32_t(items.size()));
    out.append(items);
    // The length is summed along with the items, so damage to it shows up as a mismatch as well.
    // The 8 extra bytes reserved are the length and the sum.
    appendU32(out, crc32Of(out));
    return out;
}

} // namespace keptformat

namespace {

using Outcome = KeptChangesRead::Outcome;

// The changes as the items so far leave them; users are in slots in the order they came.
class Replay {
public:
    Replay(std::uint16_t recordLength, std::uint16_t userCount)
        : m_length(recordLength), m_count(userCount), m_slot(userCount, -1) {}

    // Applies one batch's items; false with `why` set when one of them is not sound.
    bool apply(ByteReader items, bool first, QString& why);
    void finish(KeptChanges& out) const;

private:
    bool user(ByteReader& r, std::uint32_t& user, bool kept, QString& why) const;
    bool order(ByteReader& r, QString& why);

    std::size_t m_length;
    std::size_t m_count;
    std::vector<std::int32_t> m_slot; // per user: its slot, or -1
    std::vector<std::uint32_t> m_users;
    std::vector<std::int32_t> m_changed;
    QByteArray m_base;
    QByteArray m_work;
    std::vector<std::uint32_t> m_origin;
};

QString cutShort() {
    return QStringLiteral("it is cut short");
}

// kept says what the item expects: false for an entering user, who must have no slot yet, true for
// items about a user who must have one. Messages count users from 1.
bool Replay::user(ByteReader& r, std::uint32_t& user, bool kept, QString& why) const {
    if (!r.read(user))
        return (why = cutShort()), false;
    if (user >= m_count) {
        why = QStringLiteral("it names user %1 of a file of %2 users").arg(user + 1).arg(m_count);
        return false;
    }
    if ((m_slot[user] >= 0) != kept) {
        why = QStringLiteral("its changes to user %1 do not follow each other").arg(user + 1);
        return false;
    }
    return true;
}

// Reading m_count values that are all in range and all different leaves a permutation. For three
// users 2, 0, 1 passes; 2, 0, 2 is refused at the second 2.
bool Replay::order(ByteReader& r, QString& why) {
    std::vector<bool> seen(m_count, false);
    m_origin.resize(m_count);
    for (std::size_t i = 0; i < m_count; ++i) {
        std::uint32_t record = 0;
        if (!r.read(record))
            return (why = cutShort()), false;
        if (record >= m_count || seen[record]) {
            why = QStringLiteral("its order of the users is not sound");
            return false;
        }
        seen[record] = true;
        m_origin[i] = record;
    }
    return true;
}

bool Replay::apply(ByteReader r, bool first, QString& why) {
    while (r.left() > 0) {
        char kind = 0;
        r.read(kind);
        std::uint32_t u = 0;
        const char* bytes = nullptr;
        switch (kind) {
        case keptformat::kOrder:
            if (!first || !m_origin.empty()) {
                why = QStringLiteral("its order of the users comes twice");
                return false;
            }
            if (!order(r, why))
                return false;
            break;
        case keptformat::kEnter: {
            std::int32_t changed = 0;
            if (!user(r, u, false, why))
                return false;
            if (!r.read(changed) || !r.take(qsizetype(2 * m_length), bytes))
                return (why = cutShort()), false;
            // The new slot is the count of entries so far. m_users, m_changed, m_base and m_work
            // grow together here, so slot k's record starts at k * m_length in both copies; adding
            // to one of them alone would pair later users with the wrong records.
            m_slot[u] = std::int32_t(m_users.size());
            m_users.push_back(u);
            m_changed.push_back(changed);
            m_base.append(bytes, qsizetype(m_length));
            m_work.append(bytes + m_length, qsizetype(m_length));
            break;
        }
        case keptformat::kWork:
        case keptformat::kBase: {
            std::int32_t changed = 0;
            std::uint16_t offset = 0, length = 0;
            if (!user(r, u, true, why))
                return false;
            // Only a kWork item carries a changed value; a kBase item goes straight on to the
            // offset, so the kind has to be tested before the read.
            if ((kind == keptformat::kWork && !r.read(changed)) || !r.read(offset) ||
                !r.read(length))
                return (why = cutShort()), false;
            // The offset is tested first, so the subtraction cannot wrap: in a record of 100
            // bytes, offset 90 allows a length of 10 but not 11.
            if (offset > m_length || length > m_length - offset) {
                why = QStringLiteral("a change to user %1 reaches past the record").arg(u + 1);
                return false;
            }
            if (!r.take(length, bytes))
                return (why = cutShort()), false;
            const std::size_t slot = std::size_t(m_slot[u]);
            QByteArray& copy = kind == keptformat::kWork ? m_work : m_base;
            std::memcpy(copy.data() + slot * m_length + offset, bytes, length);
            if (kind == keptformat::kWork)
                m_changed[slot] = changed;
            break;
        }
        case keptformat::kLeave:
            if (!user(r, u, true, why))
                return false;
            // The slot's bytes stay where they are, unused, because removing them would move the
            // slots behind. A user who enters again gets a new slot at the end.
            m_slot[u] = -1;
            break;
        default:
            why = QStringLiteral("it holds an item of unknown kind %1").arg(int(std::uint8_t(kind)));
            return false;
        }
    }
    return true;
}

void Replay::finish(KeptChanges& out) const {
    out.origin = m_origin;
    // Walking by user number gives ascending output whatever order the users entered in: if user 7
    // took slot 0 and user 3 slot 1, out gets 3 first, with the bytes of slot 1.
    for (std::size_t u = 0; u < m_count; ++u) {
        if (m_slot[u] < 0)
            continue;
        const std::size_t slot = std::size_t(m_slot[u]);
        out.users.push_back(std::uint32_t(u));
        out.changed.push_back(m_changed[slot]);
        out.base.append(m_base.constData() + slot * m_length, qsizetype(m_length));
        out.work.append(m_work.constData() + slot * m_length, qsizetype(m_length));
    }
}

KeptChangesRead damaged(const QString& why) {
    KeptChangesRead read;
    read.outcome = Outcome::Damaged;
    read.why = why;
    return read;
}

} // namespace

KeptChangesRead parseKeptChanges(QByteArrayView bytes) {
    ByteReader r(bytes);
    KeptChangesRead read;
    KeptChanges& kept = read.changes;
    const char* magic = nullptr;
    if (!r.take(sizeof keptformat::kMagic, magic) ||
        std::memcmp(magic, keptformat::kMagic, sizeof keptformat::kMagic) != 0)
        return damaged(QStringLiteral("it is not a recovery file of Zarn/PM"));
    std::uint32_t pathLength = 0;
    const char* path = nullptr;
    if (!r.read(kept.identity.device) || !r.read(kept.identity.inode) ||
        !r.read(kept.recordLength) || !r.read(kept.userCount) || !r.read(pathLength) ||
        !r.take(qsizetype(pathLength), path))
        return damaged(cutShort());
    const qsizetype headerEnd = r.at();
    std::uint32_t headerCrc = 0;
    if (!r.read(headerCrc))
        return damaged(cutShort());
    if (headerCrc != keptformat::crc32Of(bytes.first(headerEnd)))
        return damaged(QStringLiteral("its header is damaged"));
    if (kept.recordLength == 0)
        return damaged(QStringLiteral("its header gives no record length"));
    kept.userFile = QByteArray(path, qsizetype(pathLength));

    Replay replay(kept.recordLength, kept.userCount);
    bool first = true;
    while (r.left() > 0) {
        // Only a later batch may be cut short: the first is written with the header, and the
        // file takes its place only once both are on disk.
        const qsizetype start = r.at();
        std::uint32_t length = 0;
        const char* items = nullptr;
        std::uint32_t crc = 0;
        if (!r.read(length) || !r.take(qsizetype(length), items) || !r.read(crc)) {
            if (first)
                return damaged(cutShort());
            break;
        }
        // The sum covers length and items but not itself: with 20 bytes of items the batch is 28
        // long and 24 are summed.
        if (crc != keptformat::crc32Of(bytes.sliced(start, r.at() - start - 4))) {
            // A mismatch in the last batch counts as an append that did not finish, and the
            // batches before it still stand; in the first batch, or with bytes following, it is
            // damage.
            if (first || r.left() > 0)
                return damaged(QStringLiteral("a checksum does not match"));
            break;
        }
        QString why;
        // The checksum matched here, so unsound items are not put down to a write cut short: the
        // whole file is refused, even when they are in the last batch.
        if (!replay.apply(ByteReader(QByteArrayView(items, qsizetype(length))), first, why))
            return damaged(why);
        first = false;
    }
    if (first)
        return damaged(cutShort());
    replay.finish(kept);
    // None also covers a file where each user that entered has left again, even if it holds an
    // order.
    read.outcome = kept.users.empty() ? Outcome::None : Outcome::Read;
    return read;
}

KeptChangesRead readKeptChanges(const QByteArray& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!fd.isOpen()) {
            if (errno == ENOENT)
                return {};
            return damaged(QStringLiteral("it cannot be opened: %1").arg(systemErrorText(errno)));
        }
        // LOCK_NB makes this answer at once: a writer's exclusive lock gives InUse rather than a
        // wait.
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
            KeptChangesRead read;
            read.outcome = Outcome::InUse;
            return read;
        }
        // The running editor replaces the file by renaming a new one over it: the file locked
        // must still be the one the path names.
        struct stat held {}, named {};
        if (::fstat(fd.get(), &held) != 0)
            return damaged(QStringLiteral("it cannot be read: %1").arg(systemErrorText(errno)));
        // A path that has vanished or names another inode starts a new attempt; if the file is
        // still gone by then, the open ends in an empty result.
        if (::stat(path.constData(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev)
            continue;
        if (!S_ISREG(held.st_mode))
            return damaged(QStringLiteral("it is not a regular file"));
        // Checked before the allocation below, which takes its size from the file.
        if (held.st_size > keptformat::kMaxFileSize)
            return damaged(QStringLiteral("it is larger than any recovery file"));
        QByteArray bytes(qsizetype(held.st_size), Qt::Uninitialized);
        if (const std::int64_t got = readFully(fd.get(), bytes.data(), bytes.size(), 0);
            got != bytes.size())
            return damaged(QStringLiteral("it cannot be read: %1").arg(readFailureText(got)));
        return parseKeptChanges(bytes);
    }
    // Reached when the path did not name the locked file in three attempts running, which is
    // reported like a file held by another program.
    KeptChangesRead read;
    read.outcome = Outcome::InUse;
    return read;
}

} // namespace zarn
