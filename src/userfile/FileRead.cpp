/*
 * Opens regular files and reads them to their end, turning failures into text for the user. The
 * whole-file read first goes through the open, which settles the file's type, then through the
 * loop that retries interrupted reads. System errors travel in errno, so their text must be built
 * before another call overwrites it. The signal check stands apart: no read here calls it.
 */
#include "userfile/FileRead.h"

#include "userfile/FileIo.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

QString tooLargeText(std::int64_t limit) {
    return QStringLiteral("larger than %1 bytes").arg(limit);
}

} // namespace

ReadableFile openRegularFileForReading(const QByteArray& path) {
    ReadableFile file;
    file.fd.reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // Callers build the text from errno as the argument, so it is complete before the reset closes
    // the descriptor.
    const auto failed = [&](QString why) {
        file.fd.reset();
        file.error = std::move(why);
        return std::move(file);
    };
    if (!file.fd.isOpen())
        return failed(qt_error_string(errno));
    struct stat st {};
    const int flags = ::fcntl(file.fd.get(), F_GETFL);
    // Asking the descriptor rather than the path examines the very file that was opened, even if
    // the path names another by now.
    if (::fstat(file.fd.get(), &st) != 0 || flags < 0 ||
        ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failed(qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return failed(notRegularFileText(st.st_mode));
    return file;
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

std::int64_t readFully(int fd, char* data, std::int64_t n, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < n) {
        const ssize_t r =
            offset < 0 ? ::read(fd, data + done, std::size_t(n - done))
                       : ::pread(fd, data + done, std::size_t(n - done), off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        // An error after some bytes arrived also gives -1, so the partial count is lost.
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

QString readFailureText(std::int64_t got) {
    return got < 0 ? qt_error_string(errno)
                   : QStringLiteral("the file got shorter while it was read");
}

WholeFile readWholeFile(const QByteArray& path, std::int64_t limit) {
    WholeFile whole;
    const ReadableFile file = openRegularFileForReading(path);
    if (!file.fd.isOpen()) {
        whole.error = file.error;
        return whole;
    }
    const int fd = file.fd.get();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        whole.error = qt_error_string(errno);
    } else if (st.st_size > limit) {
        whole.error = tooLargeText(limit);
    } else {
        // One more byte than the size, to see a file that grew meanwhile to its end.
        QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        std::int64_t got = readFully(fd, data.data(), data.size());
        // A full buffer means the end was not seen. A file of 100 bytes gets 101: reading 100 ends
        // here, while reading 101 doubles the buffer to 202 and reads on from the current
        // position.
        while (got == data.size() && got <= limit) { // it grew: read on
            data.resize(data.size() * 2);
            const std::int64_t more = readFully(fd, data.data() + got, data.size() - got);
            if (more < 0) {
                got = -1;
                break;
            }
            got += more;
        }
        if (got < 0) {
            whole.error = qt_error_string(errno);
        } else if (got > limit) {
            whole.error = tooLargeText(limit);
        } else {
            // An empty file arrives here with got 0, so its bytes are set but empty, unlike a
            // failure.
            data.truncate(qsizetype(got));
            whole.bytes = std::move(data);
        }
    }
    return whole;
}

// Only blocked signals show up as pending, and asking does not consume them, so later calls still
// see one.
bool haltSignalPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

} // namespace zarn
