#include "userfile/FileRead.h"

#include "userfile/FileIo.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

thread_local QString t_lastReadError;

int failed(QString reason) {
    t_lastReadError = std::move(reason);
    return -1;
}

QString tooLargeText(std::int64_t limit) {
    return QStringLiteral("larger than %1 bytes").arg(limit);
}

} // namespace

UniqueFd openRegularFileForReading(const QByteArray& path) {
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) {
        failed(qt_error_string(errno));
        return fd;
    }
    struct stat st {};
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (::fstat(fd.get(), &st) != 0 || flags < 0 ||
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fd.reset();
        failed(qt_error_string(errno));
        return fd;
    }
    if (!S_ISREG(st.st_mode)) {
        fd.reset();
        failed(notRegularFileText(st.st_mode));
    }
    return fd;
}

QString notRegularFileText(unsigned mode) {
    const QString what = S_ISFIFO(mode)  ? QStringLiteral("a FIFO (named pipe)")
                         : S_ISDIR(mode) ? QStringLiteral("a directory")
                         : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("a device")
                         : S_ISSOCK(mode)                 ? QStringLiteral("a socket")
                                                          : QString();
    return what.isEmpty() ? QStringLiteral("not a regular file")
                          : QStringLiteral("not a regular file but %1").arg(what);
}

QString lastReadError() {
    return t_lastReadError;
}

std::int64_t readFully(int fd, char* data, std::int64_t n, std::int64_t offset) {
    t_lastReadError.clear();
    std::int64_t done = 0;
    while (done < n) {
        const ssize_t r =
            offset < 0 ? ::read(fd, data + done, std::size_t(n - done))
                       : ::pread(fd, data + done, std::size_t(n - done), off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return failed(qt_error_string(errno));
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

std::optional<QByteArray> readWholeFile(const QByteArray& path, std::int64_t limit) {
    const UniqueFd fd = openRegularFileForReading(path);
    if (!fd.isOpen())
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        failed(qt_error_string(errno));
    } else if (st.st_size > limit) {
        failed(tooLargeText(limit));
    } else {
        // One more byte than the size, to see a file that grew meanwhile to its end.
        QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        std::int64_t got = readFully(fd.get(), data.data(), data.size());
        while (got == data.size() && got <= limit) { // it grew: read on
            data.resize(data.size() * 2);
            const std::int64_t more = readFully(fd.get(), data.data() + got, data.size() - got);
            if (more < 0) {
                got = -1;
                break;
            }
            got += more;
        }
        if (got > limit) {
            failed(tooLargeText(limit));
        } else if (got >= 0) {
            data.truncate(qsizetype(got));
            bytes = std::move(data);
        }
    }
    return bytes;
}

bool haltSignalPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

} // namespace zarn
