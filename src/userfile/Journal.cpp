#include "userfile/Journal.h"

#include "userfile/FileCalls.h"
#include "userfile/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

// Layout, integers little-endian: a header of kHeaderSize bytes (magic, kind, 0, the target's
// device, inode and size, the body's and the data's length), the body, the data, then the
// checksum of everything before it and the end mark. A journal without its end mark or with
// another checksum was cut short and is dropped.
constexpr char kMagic[8] = {'Z', 'A', 'R', 'N', 'J', 'N', 'L', '1'};
constexpr char kEndMark[8] = {'Z', 'A', 'R', 'N', 'E', 'N', 'D', '1'};
constexpr std::size_t kHeaderSize = 56;
constexpr std::size_t kTrailerSize = 16;
constexpr std::uint32_t kSaveKind = 1;     // body: run count, then offset and length of each
constexpr std::uint32_t kLastReadKind = 2; // body: files (path, width), then the slots

// A checksum fast enough for the megabytes of a large save; it finds a journal whose blocks
// did not all reach the disk.
class Checksum {
public:
    void add(const char* p, std::size_t n) {
        while (n > 0 && m_pending > 0) {
            addByte(*p++);
            --n;
        }
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        while (n-- > 0)
            addByte(*p++);
    }
    std::uint64_t value() const {
        std::uint64_t h = m_hash ^ (m_word + m_pending) ^ m_count;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        return h ^ (h >> 29);
    }

private:
    void addByte(char c) {
        m_word |= std::uint64_t(std::uint8_t(c)) << (8 * m_pending);
        if (++m_pending == 8) {
            mix(m_word);
            m_word = 0;
            m_pending = 0;
        }
    }
    void mix(std::uint64_t w) {
        m_hash = ((m_hash ^ w) * 0x9E3779B97F4A7C15ULL) ^ (m_hash >> 31);
        m_count += 8;
    }

    std::uint64_t m_hash = 0x243F6A8885A308D3ULL;
    std::uint64_t m_word = 0;
    std::uint64_t m_count = 0;
    int m_pending = 0;
};

void put32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i)));
}
void put64(QByteArray& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b.append(char(v >> (8 * i)));
}

// Reads the fields back; `ok` turns false at the first field that does not fit.
class Fields {
public:
    Fields(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint64_t u64() { return get(8); }
    std::uint32_t u32() { return std::uint32_t(get(4)); }
    std::uint16_t u16() { return std::uint16_t(get(2)); }
    const char* bytes(std::uint64_t n) {
        if (!ok || n > m_size - m_at) {
            ok = false;
            return nullptr;
        }
        const char* p = m_data + m_at;
        m_at += n;
        return p;
    }
    bool atEnd() const { return m_at == m_size; }
    bool ok = true;

private:
    std::uint64_t get(int n) {
        const char* p = bytes(std::uint64_t(n));
        std::uint64_t v = 0;
        for (int i = 0; p && i < n; ++i)
            v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
        return v;
    }
    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

bool readWhole(const QByteArray& path, QByteArray& contents) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    contents = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool removeJournal(const QByteArray& path) {
    return fileCalls().unlink(path.constData()) == 0 && syncDirectoryOf(path);
}

bool replaySave(LockedFile& userFile, Fields& body, const char* data, std::uint64_t dataLength) {
    const std::uint64_t count = body.u64();
    std::vector<ByteRun> runs;
    std::uint64_t used = 0;
    for (std::uint64_t i = 0; body.ok && i < count; ++i) {
        const std::uint64_t offset = body.u64();
        const std::uint64_t length = body.u64();
        if (!body.ok || length > dataLength - used || offset > (std::uint64_t(1) << 48))
            return false;
        runs.push_back({std::int64_t(offset), std::int64_t(length), data + used});
        used += length;
    }
    if (!body.ok || !body.atEnd() || used != dataLength)
        return false;
    return userFile.writeRuns(runs) && userFile.sync();
}

bool replayLastRead(Fields& body) {
    std::vector<LastReadFile> files(body.u32());
    for (LastReadFile& f : files) {
        const std::uint32_t length = body.u32();
        const char* p = body.bytes(length);
        f.width = body.u32();
        if (!body.ok || (f.width != 2 && f.width != 4))
            return false;
        f.path = QByteArray(p, length);
    }
    std::vector<std::uint16_t> slots(body.u32());
    for (std::uint16_t& s : slots)
        s = body.u16();
    if (!body.ok || !body.atEnd())
        return false;
    return clearSlotsInFiles(files, sortedSlots(std::move(slots)));
}

} // namespace

QByteArray journalPath(const QByteArray& userFile) {
    return resolvedPath(userFile) + ".zarn-journal";
}

QByteArray lastReadJournalPath(const QByteArray& userFile) {
    return resolvedPath(userFile) + ".zarn-lastread";
}

Journal::~Journal() {
    if (!m_path.isEmpty())
        fileCalls().unlink(m_path.constData());
}

bool Journal::fail(int error) {
    m_error = systemErrorText(error);
    if (!m_path.isEmpty())
        fileCalls().unlink(m_path.constData());
    m_path.clear();
    return false;
}

bool Journal::writeSave(const QByteArray& userFile, const FileIdentity& target,
                        const std::vector<ByteRun>& runs) {
    QByteArray body;
    body.reserve(qsizetype(8 + 16 * runs.size()));
    put64(body, runs.size());
    for (const ByteRun& run : runs) {
        put64(body, std::uint64_t(run.offset));
        put64(body, std::uint64_t(run.length));
    }
    return write(journalPath(userFile), userFile, kSaveKind, target, body, runs);
}

bool Journal::writeLastRead(const QByteArray& userFile, const FileIdentity& packed,
                            const std::vector<LastReadFile>& files,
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
    return write(lastReadJournalPath(userFile), userFile, kLastReadKind, packed, body, {});
}

bool Journal::write(const QByteArray& path, const QByteArray& userFile, std::uint32_t kind,
                    const FileIdentity& target, const QByteArray& body,
                    const std::vector<ByteRun>& data) {
    m_error.clear();
    struct stat like {};
    if (::stat(resolvedPath(userFile).constData(), &like) != 0)
        return fail(errno);
    // Readable by us alone until it has the user file's owner and permissions.
    const auto create = [&] {
        return fileCalls().open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    };
    UniqueFd fd(create());
    if (!fd.isOpen() && errno == EEXIST && fileCalls().unlink(path.constData()) == 0)
        fd.reset(create());
    if (!fd.isOpen())
        return fail(errno);
    m_path = path;
    takeOwnerAndMode(fd.get(), like);

    std::uint64_t dataLength = 0;
    for (const ByteRun& run : data)
        dataLength += std::uint64_t(run.length);
    QByteArray head;
    head.reserve(qsizetype(kHeaderSize) + body.size());
    head.append(kMagic, 8);
    put32(head, kind);
    put32(head, 0);
    put64(head, target.device);
    put64(head, target.inode);
    put64(head, std::uint64_t(target.size));
    put64(head, std::uint64_t(body.size()));
    put64(head, dataLength);
    head.append(body);

    Checksum sum;
    sum.add(head.constData(), std::size_t(head.size()));
    std::vector<QByteArrayView> pieces;
    pieces.reserve(data.size() + 2);
    pieces.emplace_back(head);
    for (const ByteRun& run : data) {
        sum.add(run.data, std::size_t(run.length));
        pieces.emplace_back(run.data, qsizetype(run.length));
    }
    QByteArray trailer;
    put64(trailer, sum.value());
    trailer.append(kEndMark, 8);
    pieces.emplace_back(trailer);

    errno = 0;
    const bool written = writePieces(fd.get(), userFile, pieces) && syncFile(fd.get(), userFile);
    const int error = errno ? errno : ENOSPC;
    if (!written) {
        fd.reset();
        return fail(error);
    }
    if (!fd.close())
        return fail(errno);
    // The journal's name on disk too: without it a crash could leave torn records and no
    // journal to complete them.
    if (!syncDirectoryOf(path))
        return fail(errno);
    return true;
}

bool Journal::remove() {
    if (m_path.isEmpty())
        return true;
    const QByteArray path = m_path;
    m_path.clear();
    if (!removeJournal(path)) {
        m_error = systemErrorText(errno);
        return false;
    }
    return true;
}

bool recoverJournal(LockedFile& userFile, const QByteArray& userFilePath) {
    // A pack's slots first: a later save does not touch the lastread files.
    return recoverJournalAt(userFile, lastReadJournalPath(userFilePath)) &&
           recoverJournalAt(userFile, journalPath(userFilePath));
}

bool recoverJournalAt(LockedFile& userFile, const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return true;
    QByteArray journal;
    if (!S_ISREG(st.st_mode) || !readWhole(path, journal))
        return false; // not ours to judge: left alone
    const auto drop = [&] { return removeJournal(path); };
    const std::size_t size = std::size_t(journal.size());
    if (size < kHeaderSize + kTrailerSize || std::memcmp(journal.constData(), kMagic, 8) != 0 ||
        std::memcmp(journal.constData() + size - 8, kEndMark, 8) != 0)
        return drop();
    Checksum sum;
    sum.add(journal.constData(), size - kTrailerSize);
    Fields trailer(journal.constData() + size - kTrailerSize, kTrailerSize);
    if (trailer.u64() != sum.value())
        return drop();

    Fields header(journal.constData() + 8, kHeaderSize - 8);
    const std::uint32_t kind = header.u32();
    header.u32();
    FileIdentity target;
    target.device = header.u64();
    target.inode = header.u64();
    target.size = std::int64_t(header.u64());
    const std::uint64_t bodyLength = header.u64();
    const std::uint64_t dataLength = header.u64();
    if (bodyLength + dataLength != size - kHeaderSize - kTrailerSize)
        return drop();
    Fields body(journal.constData() + kHeaderSize, std::size_t(bodyLength));
    const char* data = journal.constData() + kHeaderSize + bodyLength;

    const std::optional<FileIdentity> now = userFile.identity();
    if (!now)
        return false;
    bool done = true;
    if (kind == kSaveKind) {
        // Meant for the file as it was; a file replaced or resized since then is left alone.
        if (*now == target)
            done = replaySave(userFile, body, data, dataLength);
    } else if (kind == kLastReadKind) {
        // Only once the packed file did take the user file's place. Slots that cannot be
        // cleared yet (a lastread file another program keeps locked) leave the journal for
        // the next start; the user file itself is whole, so that is no failure.
        if (now->device == target.device && now->inode == target.inode && !replayLastRead(body))
            return true;
    }
    return done && drop();
}

} // namespace zarn
