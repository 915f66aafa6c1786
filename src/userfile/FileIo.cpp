#include "userfile/FileIo.h"

#include "userfile/FileRead.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

// Set only by tests; the flag keeps the lock off the path of every ordinary write.
std::atomic<bool> g_faultsSet{false};
std::mutex g_faultsMutex;
std::optional<FileFaults> g_faults;

// A copy of the faults that apply to `path`.
std::optional<FileFaults> faultsFor(const QByteArray& path) {
    if (!g_faultsSet)
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    if (!g_faults || (!g_faults->pathContains.isEmpty() && !path.contains(g_faults->pathContains)))
        return std::nullopt;
    return g_faults;
}

bool lockExclusive(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however far it grows
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// How many of n bytes a write to `path` may put before an injected fault stops it.
std::int64_t allowedBytes(const QByteArray& path, std::int64_t n) {
    if (!faultsFor(path))
        return n;
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    if (!g_faults || !g_faults->writeBudget)
        return n;
    const std::int64_t allowed = std::max<std::int64_t>(0, std::min(n, *g_faults->writeBudget));
    *g_faults->writeBudget -= allowed;
    return allowed;
}

bool writeAll(int fd, const QByteArray& path, std::int64_t offset, const char* data,
              std::int64_t n) {
    const std::int64_t allowed = allowedBytes(path, n);
    std::int64_t done = 0;
    while (done < allowed) {
        const ssize_t w = offset < 0 ? ::write(fd, data + done, std::size_t(allowed - done))
                                     : ::pwrite(fd, data + done, std::size_t(allowed - done),
                                                off_t(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return done == n;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void syncDirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0    ? QByteArray(".")
                           : slash == 0 ? QByteArray("/")
                                        : path.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void setFileFaults(std::optional<FileFaults> faults) {
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    g_faults = std::move(faults);
    g_faultsSet = g_faults.has_value();
}

LockedFile::~LockedFile() {
    close();
}

bool LockedFile::open(const QByteArray& path) {
    close();
    if (const auto f = faultsFor(path); f && f->failOpen)
        return false;
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !lockExclusive(fd)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

std::int64_t LockedFile::size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

std::int64_t LockedFile::readAt(std::int64_t offset, char* data, std::int64_t n) const {
    return m_fd < 0 ? -1 : readFully(m_fd, data, n, offset);
}

bool LockedFile::writeAt(std::int64_t offset, const char* data, std::int64_t n) {
    return m_fd >= 0 && writeAll(m_fd, m_path, offset, data, n);
}

bool LockedFile::truncate(std::int64_t size) {
    return m_fd >= 0 && ::ftruncate(m_fd, off_t(size)) == 0;
}

void LockedFile::close() {
    closeFd(m_fd);
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::open(const QByteArray& target, const QByteArray& modeOf) {
    discard();
    if (const auto f = faultsFor(target); f && f->failOpen)
        return false;
    // A link is followed: the file it names is the one replaced, and the link stays.
    QByteArray resolved = target;
    if (char* real = ::realpath(target.constData(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    QByteArray path = resolved + ".zarn-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!lockExclusive(fd)) {
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    m_fd = fd;
    m_synced = false;
    m_target = resolved;
    m_faultPath = target;
    m_modeOf = modeOf.isEmpty() ? resolved : modeOf;
    m_path = path;
    return true;
}

bool ReplacementFile::write(const char* data, std::int64_t n) {
    return m_fd >= 0 && writeAll(m_fd, m_faultPath, -1, data, n);
}

void ReplacementFile::takeModeAndOwner() {
    struct stat st {};
    if (::stat(m_modeOf.constData(), &st) == 0) {
        ::fchmod(m_fd, st.st_mode & 07777);
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) {
            // Not permitted unless we own the file or run as root: the new file stays ours.
        }
    }
}

bool ReplacementFile::sync() {
    if (m_fd < 0)
        return false;
    if (m_synced)
        return true;
    const auto f = faultsFor(m_faultPath);
    takeModeAndOwner();
    if ((f && f->failSync) || ::fsync(m_fd) != 0) {
        discard();
        return false;
    }
    m_synced = true;
    return true;
}

bool ReplacementFile::commit(Flush flush) {
    if (m_fd < 0)
        return false;
    if (flush == Flush::ToDisk && !sync())
        return false;
    if (flush == Flush::No)
        takeModeAndOwner();
    const auto f = faultsFor(m_faultPath);
    if ((f && f->failRename) || ::rename(m_path.constData(), m_target.constData()) != 0) {
        discard();
        return false;
    }
    closeFd(m_fd);
    m_path.clear();
    // The rename on disk too, before anyone acts on the file being replaced (Pack clears the
    // removed users' lastread slots next).
    if (flush == Flush::ToDisk)
        syncDirectoryOf(m_target);
    return true;
}

long ReplacementFile::copyFrom(int fd) {
    if (m_fd < 0 || g_faultsSet)
        return -1;
    ssize_t c;
    do {
        c = ::copy_file_range(fd, nullptr, m_fd, nullptr, 1 << 30, 0);
    } while (c < 0 && errno == EINTR);
    return c;
}

void ReplacementFile::discard() {
    closeFd(m_fd);
    if (!m_path.isEmpty())
        ::unlink(m_path.constData());
    m_path.clear();
}

bool copyFile(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ReplacementFile out;
    bool ok = out.open(to, from);
    QByteArray buffer;
    while (ok) {
        if (buffer.isEmpty()) {
            // In-kernel copy while the file system allows it and no fault is injected.
            const ssize_t c = out.copyFrom(in);
            if (c > 0)
                continue;
            if (c == 0)
                break;
            buffer.resize(1 << 20);
        }
        const ssize_t r = ::read(in, buffer.data(), std::size_t(buffer.size()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = out.write(buffer.constData(), r);
    }
    ::close(in);
    return ok && out.commit(ReplacementFile::Flush::No);
}

} // namespace zarn
