#include "userfile/FileIo.h"

#include "userfile/FaultSignal.h"
#include "userfile/FileCalls.h"
#include "userfile/FileRead.h"

#include <QStringList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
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

std::atomic<std::int64_t> g_lockWaitMs{kDefaultLockWait.count()};

bool lockExclusive(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however far it grows
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The lock, waiting until `deadline` while another program holds one.
bool lockExclusiveWaiting(int fd, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    while (!lockExclusive(fd)) {
        if ((errno != EAGAIN && errno != EACCES) || steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// Copies into a shared mapping end with SIGBUS when another program shortens the file under
// them; the copy then fails like a write instead of ending the process.
thread_local sigjmp_buf* t_mappedCopy = nullptr;
struct sigaction g_previousSigbus {};

void onSigbus(int signal, siginfo_t* info, void* context) {
    if (t_mappedCopy)
        siglongjmp(*t_mappedCopy, 1);
    passFaultOn(g_previousSigbus, signal, info, context);
}

void catchSigbusOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onSigbus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER; // a jump out leaves the signal unblocked
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previousSigbus);
    });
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
        const ssize_t w =
            offset < 0 ? fileCalls().write(fd, data + done, std::size_t(allowed - done))
                       : fileCalls().pwrite(fd, data + done, std::size_t(allowed - done),
                                            off_t(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return done == n;
}

bool injectedSyncFault(const QByteArray& path) {
    const auto f = faultsFor(path);
    if (f && f->failSync) {
        errno = EIO;
        return true;
    }
    return false;
}

} // namespace

void ignoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

void setLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs = wait.count();
}

std::chrono::milliseconds lockWait() {
    return std::chrono::milliseconds(g_lockWaitMs.load());
}

bool writePieces(int fd, const QByteArray& faultPath, const std::vector<QByteArrayView>& pieces) {
    std::int64_t total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    std::int64_t allowed = allowedBytes(faultPath, total);
    std::vector<iovec> batch;
    batch.reserve(IOV_MAX);
    std::size_t next = 0;
    qsizetype skip = 0; // bytes of pieces[next] already written
    while (allowed > 0 && next < pieces.size()) {
        batch.clear();
        std::int64_t inBatch = 0;
        for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX && inBatch < allowed;
             ++i) {
            const qsizetype from = i == next ? skip : 0;
            const std::int64_t n =
                std::min<std::int64_t>(pieces[i].size() - from, allowed - inBatch);
            batch.push_back({const_cast<char*>(pieces[i].data() + from), std::size_t(n)});
            inBatch += n;
        }
        const ssize_t w = fileCalls().writev(fd, batch.data(), int(batch.size()));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        allowed -= w;
        total -= w;
        // Step over what went out.
        std::int64_t left = w;
        while (left > 0) {
            const std::int64_t rest = pieces[next].size() - skip;
            if (left < rest) {
                skip += qsizetype(left);
                left = 0;
            } else {
                left -= rest;
                ++next;
                skip = 0;
            }
        }
        while (next < pieces.size() && pieces[next].size() == skip) {
            ++next;
            skip = 0;
        }
    }
    if (total > 0 && errno == 0)
        errno = ENOSPC;
    return total == 0;
}

bool syncFile(int fd, const QByteArray& faultPath) {
    return !injectedSyncFault(faultPath) && fileCalls().fdatasync(fd) == 0;
}

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino),
                        std::int64_t(st.st_size)};
}

bool syncDirectoryOf(const QByteArray& path) {
    const QByteArray dir = directoryOf(path);
    if (injectedSyncFault(path))
        return false;
    const UniqueFd fd(fileCalls().open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.isOpen())
        return false;
    return fileCalls().fsync(fd.get()) == 0 || errno == EINVAL; // some file systems cannot
}

QByteArray resolvedPath(const QByteArray& path) {
    QByteArray resolved = path;
    if (char* real = ::realpath(path.constData(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return resolved;
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void setFileFaults(std::optional<FileFaults> faults) {
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    g_faults = std::move(faults);
    g_faultsSet = g_faults.has_value();
}

LockedFile::~LockedFile() {
    close();
}

bool LockedFile::fail(int error) const {
    m_error = systemErrorText(error);
    return false;
}

bool LockedFile::open(const QByteArray& path) {
    close();
    m_lockedByOther = false;
    m_error.clear();
    if (const auto f = faultsFor(path); f && f->failOpen)
        return fail(EACCES);
    const auto deadline = std::chrono::steady_clock::now() + lockWait();
    for (;;) {
        // Without waiting: a FIFO or a device must not block the open.
        UniqueFd fd(fileCalls().open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC, 0));
        if (!fd.isOpen())
            return fail(errno);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return fail(errno);
        if (!S_ISREG(st.st_mode)) {
            m_error = notRegularFileText(st.st_mode);
            return false;
        }
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return fail(errno);
        if (!lockExclusiveWaiting(fd.get(), deadline)) {
            const int error = errno;
            fd.reset();
            m_lockedByOther = error == EAGAIN || error == EACCES;
            if (m_lockedByOther) {
                m_error = QStringLiteral("locked by another program");
                return false;
            }
            return fail(error);
        }
        // While we waited, the program that held the lock may have renamed a new file over the
        // path (a pack does): the lock is then on a file that is no longer the one named, and
        // what we wrote would be lost with it. The file the path names now is opened instead.
        struct stat named {};
        if (::stat(path.constData(), &named) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino) {
            m_fd = std::move(fd);
            m_path = path;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_lockedByOther = true; // replaced again and again by others
            m_error = QStringLiteral("locked by another program");
            return false;
        }
    }
}

void LockedFile::adopt(UniqueFd fd, const QByteArray& path) {
    close();
    m_fd = std::move(fd);
    m_path = path;
    m_error.clear();
    m_lockedByOther = false;
}

std::int64_t LockedFile::size() const {
    struct stat st {};
    if (!m_fd.isOpen() || ::fstat(m_fd.get(), &st) != 0) {
        fail(m_fd.isOpen() ? errno : EBADF);
        return -1;
    }
    return st.st_size;
}

std::int64_t LockedFile::readAt(std::int64_t offset, char* data, std::int64_t n) const {
    if (!m_fd.isOpen()) {
        fail(EBADF);
        return -1;
    }
    const std::int64_t got = readFully(m_fd.get(), data, n, offset);
    if (got < 0)
        fail(errno);
    return got;
}

bool LockedFile::writeAt(std::int64_t offset, const char* data, std::int64_t n) {
    if (!m_fd.isOpen())
        return fail(EBADF);
    if (!writeAll(m_fd.get(), m_path, offset, data, n))
        return fail(errno ? errno : ENOSPC);
    return true;
}

bool LockedFile::writeRuns(const std::vector<ByteRun>& runs) {
    // A few runs go out one write each; many would cost a system call each.
    constexpr std::size_t kFewRuns = 32;
    const std::int64_t fileSize = size();
    bool inside = fileSize >= 0;
    for (const ByteRun& run : runs)
        inside = inside && run.offset >= 0 && run.offset + run.length <= fileSize;
    if (runs.size() > kFewRuns && inside && fileSize > 0)
        return writeMapped(runs);
    for (const ByteRun& run : runs) {
        errno = 0;
        if (!writeAt(run.offset, run.data, run.length))
            return false;
    }
    return true;
}

bool LockedFile::writeMapped(const std::vector<ByteRun>& runs) {
    const std::int64_t fileSize = size();
    void* map = fileCalls().mapShared(m_fd.get(), std::size_t(fileSize));
    if (map == MAP_FAILED)
        return fail(errno);
    catchSigbusOnce();
    auto* base = static_cast<char*>(map);
    bool ok = true;
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) == 0) {
        t_mappedCopy = &jump;
        for (const ByteRun& run : runs) {
            const std::int64_t allowed = allowedBytes(m_path, run.length);
            std::memcpy(base + run.offset, run.data, std::size_t(allowed));
            if (allowed < run.length) {
                ok = fail(ENOSPC);
                break;
            }
        }
    } else {
        ok = fail(EIO); // the file was cut short under the copy
    }
    t_mappedCopy = nullptr;
    fileCalls().unmap(map, std::size_t(fileSize));
    return ok;
}

bool LockedFile::sync() {
    if (!m_fd.isOpen())
        return fail(EBADF);
    if (injectedSyncFault(m_path) || fileCalls().fdatasync(m_fd.get()) != 0)
        return fail(errno);
    return true;
}

bool LockedFile::truncate(std::int64_t size) {
    if (!m_fd.isOpen())
        return fail(EBADF);
    return fileCalls().truncate(m_fd.get(), off_t(size)) == 0 || fail(errno);
}

bool LockedFile::close() {
    if (!m_fd.close())
        return fail(errno);
    return true;
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::open(const QByteArray& target, const QByteArray& modeOf) {
    discard();
    m_error.clear();
    if (const auto f = faultsFor(target); f && f->failOpen)
        return fail(EACCES);
    // A link is followed: the file it names is the one replaced, and the link stays.
    const QByteArray resolved = resolvedPath(target);
    QByteArray path = resolved + ".zarn-XXXXXX";
    // Created readable by us alone, then given the owner and permissions of the file it stands
    // for before anything is written into it.
    UniqueFd fd(fileCalls().makeTemporary(path.data(), O_CLOEXEC));
    if (!fd.isOpen())
        return fail(errno);
    if (!lockExclusive(fd.get())) {
        const int error = errno;
        fd.reset();
        fileCalls().unlink(path.constData());
        return fail(error);
    }
    const QByteArray like = modeOf.isEmpty() ? resolved : modeOf;
    struct stat likeStat {};
    m_attributesLost.clear();
    if (::stat(like.constData(), &likeStat) == 0) {
        QStringList lost;
        for (const QString& part :
             {takeOwnerAndMode(fd.get(), likeStat), takeExtendedAttributes(fd.get(), like)})
            if (!part.isEmpty())
                lost << part;
        m_attributesLost = lost.join(QStringLiteral(", "));
    }
    m_fd = std::move(fd);
    m_synced = false;
    m_target = resolved;
    m_faultPath = target;
    m_path = path;
    return true;
}

bool ReplacementFile::fail(int error) {
    m_error = systemErrorText(error);
    discard();
    return false;
}

bool ReplacementFile::notOpen() {
    // The failure that closed it keeps its reason.
    if (m_error.isEmpty())
        m_error = systemErrorText(EBADF);
    return false;
}

bool ReplacementFile::write(const char* data, std::int64_t n) {
    if (!m_fd.isOpen())
        return notOpen();
    errno = 0;
    return writeAll(m_fd.get(), m_faultPath, -1, data, n) || fail(errno ? errno : ENOSPC);
}

bool ReplacementFile::sync() {
    if (!m_fd.isOpen())
        return notOpen();
    if (m_synced)
        return true;
    if (injectedSyncFault(m_faultPath) || fileCalls().fsync(m_fd.get()) != 0)
        return fail(errno);
    m_synced = true;
    return true;
}

bool ReplacementFile::commit(Flush flush, LockedFile* keepLocked) {
    if (!m_fd.isOpen())
        return notOpen();
    if (flush == Flush::ToDisk && !sync())
        return false;
    const auto f = faultsFor(m_faultPath);
    if (f && f->failRename)
        return fail(ENOSPC);
    // A second descriptor of the same open file keeps its lock across the close.
    UniqueFd held;
    if (keepLocked) {
        held.reset(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
        if (!held.isOpen())
            return fail(errno);
    }
    // Closed first: an error the close reports is an error of the file's contents.
    if (!m_fd.close())
        return fail(errno);
    if (fileCalls().rename(m_path.constData(), m_target.constData()) != 0)
        return fail(errno);
    m_path.clear();
    if (keepLocked)
        keepLocked->adopt(std::move(held), m_target);
    // The rename on disk too, before anyone acts on the file being replaced (Pack clears the
    // removed users' lastread slots next).
    if (flush == Flush::ToDisk && !syncDirectoryOf(m_target)) {
        m_error = systemErrorText(errno);
        return false;
    }
    return true;
}

long ReplacementFile::copyFrom(int fd) {
    if (!m_fd.isOpen() || g_faultsSet)
        return -1;
    ssize_t c;
    do {
        c = fileCalls().copyFileRange(fd, m_fd.get(), 1 << 30);
    } while (c < 0 && errno == EINTR);
    return c;
}

void ReplacementFile::discard() {
    m_fd.reset();
    if (!m_path.isEmpty())
        fileCalls().unlink(m_path.constData());
    m_path.clear();
}

FileOutcome copyFile(const QByteArray& from, const QByteArray& to, ReplacementFile::Flush flush) {
    UniqueFd in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
    if (!in.isOpen())
        return FileOutcome::failed(systemErrorText(errno));
    ReplacementFile out;
    bool ok = out.open(to, from);
    QByteArray buffer;
    while (ok) {
        if (buffer.isEmpty()) {
            // In-kernel copy while the file system allows it and no fault is injected.
            const ssize_t c = out.copyFrom(in.get());
            if (c > 0)
                continue;
            if (c == 0)
                break;
            buffer.resize(1 << 20);
        }
        const ssize_t r = ::read(in.get(), buffer.data(), std::size_t(buffer.size()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = out.write(buffer.constData(), r);
    }
    const int readError = errno;
    in.reset();
    ok = ok && out.commit(flush);
    if (!ok)
        return FileOutcome::failed(out.errorString().isEmpty() ? systemErrorText(readError)
                                                               : out.errorString());
    return {};
}

} // namespace zarn
