/*
 * Carries out file calls through FileCalls and logs the successful changes as DiskOps, in the
 * order they happened, for takeOps to hand over. Files are identified by device and inode instead
 * of by path, so the log still fits them after renames. The overrides hold one mutex across the
 * real call and its log entry, which keeps the log in the order of the disk's changes; the private
 * helpers rely on their caller holding it. Kept links made along the way are what materialize
 * later needs to put a crash state back on disk with the same inodes.
 */
#include "RecordingCalls.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zarn::crash {
namespace {

// Sets `directory` only when fstat succeeds, so a caller must give it a starting value.
std::optional<FileKey> keyOfFd(int fd, bool* directory = nullptr) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    if (directory)
        *directory = S_ISDIR(st.st_mode);
    return FileKey{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// Uses lstat, so a symbolic link yields its own key and not that of its target.
std::optional<FileKey> keyOfPath(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return FileKey{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// "/board/F" gives "/board", "/F" gives "/", and a bare "F" gives ".", the current directory.
QByteArray directoryPart(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is the name.
QByteArray namePart(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Asks the kernel for the name the open file has now, which after a rename is the new one.
// readlink adds no terminating zero, hence the explicit length.
QByteArray nameOfFd(int fd) {
    char link[4096];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(proc.constData(), link, sizeof link - 1);
    return n > 0 ? namePart(QByteArray(link, n)) : QByteArray();
}

// The last rename onto a name each thread made, for FlushDrop::DirFlushAfterRename.
thread_local QByteArray t_renamedTo;

} // namespace

// Decimal device and inode, so key {1, 2} is kept as "1-2"; materialize finds the file again by
// the same rule.
QByteArray keptPath(const QByteArray& keepDirectory, const FileKey& key) {
    return keepDirectory + '/' + QByteArray::number(qulonglong(key.device)) + '-' +
           QByteArray::number(qulonglong(key.inode));
}

// An existing kept name counts as success, so a file may be kept at creation and again at unlink.
// The extra link also stops the inode number from being reused for another file, which would give
// two files the same key in the log. Hard links need `keepDirectory` to be on the same file system
// as the file.
bool keepFile(const QByteArray& keepDirectory, const QByteArray& path, const FileKey& key) {
    const QByteArray kept = keptPath(keepDirectory, key);
    struct stat st {};
    return ::lstat(kept.constData(), &st) == 0 || ::link(path.constData(), kept.constData()) == 0;
}

RecordingCalls::RecordingCalls(QByteArray keepDirectory, FlushDrop drop)
    : m_keep(std::move(keepDirectory)), m_drop(std::move(drop)) {}

std::vector<DiskOp> RecordingCalls::takeOps() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::exchange(m_ops, {});
}

// try_emplace keeps the path by which a directory was first met, even if it is later reached by
// another spelling.
Entry RecordingCalls::entryOf(const QByteArray& path) {
    const QByteArray dir = directoryPart(path);
    const FileKey key = keyOfPath(dir).value_or(FileKey{});
    m_directories.try_emplace(key, dir);
    return {key, namePart(path)};
}

void RecordingCalls::created(int fd, const QByteArray& path) {
    const std::optional<FileKey> key = keyOfFd(fd);
    if (!key)
        return;
    keepFile(m_keep, path, *key);
    DiskOp op;
    op.kind = DiskOp::Kind::Create;
    op.file = *key;
    op.entry = entryOf(path);
    m_ops.push_back(std::move(op));
}

void RecordingCalls::wrote(int fd, std::int64_t offset, QByteArray data) {
    if (data.isEmpty())
        return;
    DiskOp op;
    op.kind = DiskOp::Kind::Write;
    op.file = keyOfFd(fd).value_or(FileKey{});
    op.offset = offset;
    op.data = std::move(data);
    m_ops.push_back(std::move(op));
}

int RecordingCalls::open(const char* path, int flags, mode_t mode) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Has to be asked before the open: afterwards the name exists either way, and a creation could
    // not be told from opening an old file.
    const bool existed = keyOfPath(path).has_value();
    const int fd = FileCalls::open(path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) && !existed)
        created(fd, path);
    return fd;
}

int RecordingCalls::makeTemporary(char* pathTemplate, int flags) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int fd = FileCalls::makeTemporary(pathTemplate, flags);
    if (fd >= 0)
        created(fd, pathTemplate);
    return fd;
}

ssize_t RecordingCalls::write(int fd, const void* data, size_t n) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The write moves the file offset, so the place where the data goes must be read first. Only
    // the w bytes really written are logged, which may be fewer than n.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t w = FileCalls::write(fd, data, n);
    if (w > 0)
        wrote(fd, at, QByteArray(static_cast<const char*>(data), w));
    return w;
}

ssize_t RecordingCalls::pwrite(int fd, const void* data, size_t n, off_t offset) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ssize_t w = FileCalls::pwrite(fd, data, n, offset);
    if (w > 0)
        wrote(fd, offset, QByteArray(static_cast<const char*>(data), w));
    return w;
}

ssize_t RecordingCalls::writev(int fd, const iovec* pieces, int count) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t w = FileCalls::writev(fd, pieces, count);
    if (w > 0) {
        QByteArray data;
        data.reserve(w);
        // Gathers the pieces until w bytes are reached: with two pieces of 4 bytes and w = 6, it
        // takes 4 from the first and 2 from the second.
        for (int i = 0; i < count && data.size() < w; ++i)
            data.append(static_cast<const char*>(pieces[i].iov_base),
                        qsizetype(std::min<std::size_t>(pieces[i].iov_len, w - data.size())));
        wrote(fd, at, std::move(data));
    }
    return w;
}

ssize_t RecordingCalls::copyFileRange(int in, int out, size_t n) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const off_t at = ::lseek(out, 0, SEEK_CUR);
    const ssize_t c = FileCalls::copyFileRange(in, out, n);
    if (c > 0) {
        QByteArray data(c, '\0');
        // The copied bytes never pass through this process, so they are read back from the output.
        // pread leaves the file offset alone, and the program's next write lands where it should.
        if (::pread(out, data.data(), std::size_t(c), at) == c)
            wrote(out, at, std::move(data));
    }
    return c;
}

int RecordingCalls::truncate(int fd, off_t size) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int r = FileCalls::truncate(fd, size);
    if (r == 0) {
        DiskOp op;
        op.kind = DiskOp::Kind::Truncate;
        op.file = keyOfFd(fd).value_or(FileKey{});
        op.offset = size;
        m_ops.push_back(std::move(op));
    }
    return r;
}

// Logs the flush and reports success without passing it on to FileCalls. A dropped flush also
// returns 0, so the program carries on as if it had been done.
int RecordingCalls::flush(int fd) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    bool directory = false;
    const std::optional<FileKey> key = keyOfFd(fd, &directory);
    if (!key) {
        errno = EBADF;
        return -1;
    }
    // Cleared by any flush of this thread, before the tests below, so a rename can match only the
    // very next flush; a file flush in between uses it up.
    const QByteArray renamedTo = std::exchange(t_renamedTo, {});
    if (directory && m_drop.which == FlushDrop::Which::DirFlushAfterRename &&
        renamedTo == m_drop.name)
        return 0;
    if (!directory && m_drop.which == FlushDrop::Which::FileFlush && nameOfFd(fd) == m_drop.name)
        return 0;
    DiskOp op;
    op.kind = directory ? DiskOp::Kind::DirFlush : DiskOp::Kind::FileFlush;
    op.file = *key;
    m_ops.push_back(std::move(op));
    return 0;
}

int RecordingCalls::fsync(int fd) {
    return flush(fd);
}

int RecordingCalls::fdatasync(int fd) {
    return flush(fd);
}

int RecordingCalls::rename(const char* from, const char* to) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The key is taken while the old name still exists; after the rename it could no longer be
    // looked up.
    const std::optional<FileKey> moved = keyOfPath(from);
    const int r = FileCalls::rename(from, to);
    if (r == 0 && moved) {
        DiskOp op;
        op.kind = DiskOp::Kind::Rename;
        op.file = *moved;
        op.from = entryOf(from);
        op.entry = entryOf(to);
        m_ops.push_back(std::move(op));
        t_renamedTo = namePart(to);
    }
    return r;
}

int RecordingCalls::unlink(const char* path) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::optional<FileKey> gone = keyOfPath(path);
    // The kept link must be made first, since linking needs the name and removing the last link
    // would free the inode.
    if (gone)
        keepFile(m_keep, path, *gone);
    const int r = FileCalls::unlink(path);
    if (r == 0) {
        DiskOp op;
        op.kind = DiskOp::Kind::Unlink;
        op.file = gone.value_or(FileKey{});
        op.entry = entryOf(path);
        m_ops.push_back(std::move(op));
    }
    return r;
}

void* RecordingCalls::mapShared(int fd, size_t n) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stores into a mapping make no call that could be logged, so the contents are saved here for
    // unmap to compare with. The file must already hold n bytes, or the call fails with EIO.
    QByteArray before(qsizetype(n), '\0');
    if (::pread(fd, before.data(), n, 0) != ssize_t(n)) {
        errno = EIO;
        return reinterpret_cast<void*>(-1);
    }
    void* map = FileCalls::mapShared(fd, n);
    if (map != reinterpret_cast<void*>(-1))
        m_mappings[map] = {keyOfFd(fd).value_or(FileKey{}), std::move(before)};
    return map;
}

int RecordingCalls::unmap(void* map, size_t n) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_mappings.find(map);
    // The comparison must come before the real unmap, after which the memory can't be read. If
    // "aaaa" has become "abba", one write of "bb" at offset 1 is logged; bytes stored with their
    // old value leave no trace. The writes enter the log at this moment, in order of offset.
    if (it != m_mappings.end()) {
        // What was written into the mapping, as one write per changed stretch.
        const char* now = static_cast<const char*>(map);
        const QByteArray& before = it->second.before;
        std::size_t i = 0;
        while (i < n) {
            if (now[i] == before[qsizetype(i)]) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < n && now[end] != before[qsizetype(end)])
                ++end;
            DiskOp op;
            op.kind = DiskOp::Kind::Write;
            op.file = it->second.file;
            op.offset = std::int64_t(i);
            op.data = QByteArray(now + i, qsizetype(end - i));
            m_ops.push_back(std::move(op));
            i = end;
        }
        // A later mapping may get the same address, so the entry goes with its mapping.
        m_mappings.erase(it);
    }
    return FileCalls::unmap(map, n);
}

bool materialize(const DiskImage& image, const QByteArray& keepDirectory) {
    for (const auto& [key, dir] : image.directories) {
        ::mkdir(dir.constData(), 0755);
        DIR* d = ::opendir(dir.constData());
        if (!d)
            return false;
        // The names are collected first and removed after the listing is closed, because changing
        // a directory while reading it may or may not affect what readdir returns.
        std::vector<QByteArray> files;
        while (const dirent* e = ::readdir(d))
            if (e->d_type == DT_REG)
                files.push_back(dir + '/' + e->d_name);
        ::closedir(d);
        for (const QByteArray& f : files)
            if (::unlink(f.constData()) != 0)
                return false;
    }
    // Runs only once all directories are emptied, since link fails on a name that exists. Linking
    // the kept file instead of creating a new one preserves the inode.
    for (const auto& [entry, key] : image.names) {
        const QByteArray path = image.pathOf(entry);
        const QByteArray kept = keptPath(keepDirectory, key);
        if (::link(kept.constData(), path.constData()) != 0)
            return false;
        const QByteArray& bytes = image.files.at(key);
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // The file still holds what an earlier state left in it. With 1024 bytes there and 512 in
        // the image, pwrite replaces the first half and ftruncate cuts off the rest.
        const bool ok = ::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0) ==
                            ssize_t(bytes.size()) &&
                        ::ftruncate(fd, off_t(bytes.size())) == 0;
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace zarn::crash
