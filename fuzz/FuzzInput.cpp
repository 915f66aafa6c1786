#include "FuzzInput.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zarn::fuzz {
namespace {

QByteArray makeDirectory() {
    const char* base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
    QByteArray path = QByteArray(base) + "/zarn-fuzz-XXXXXX";
    if (!::mkdtemp(path.data()))
        std::abort();
    return path;
}

struct InputDirectory {
    QByteArray path = makeDirectory();
    ~InputDirectory() { QDir(QFile::decodeName(path)).removeRecursively(); }
};

const QByteArray& directory() {
    static const InputDirectory dir;
    return dir.path;
}

} // namespace

QString writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
    // A new name for every input, so that no reader can take an earlier input from a cache of
    // its own (the settings reader keeps parsed files by path, size and time).
    static std::uint64_t serial = 0;
    static QByteArray previous;
    if (!previous.isEmpty())
        ::unlink(previous.constData());
    const QByteArray path = directory() + '/' + QByteArray::number(++serial) + '-' + name;
    previous = path;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w <= 0)
            std::abort();
        done += std::size_t(w);
    }
    ::close(fd);
    return QFile::decodeName(path);
}

QByteArray filePath(const char* name) {
    return directory() + '/' + name;
}

} // namespace zarn::fuzz
