#include "userfile/FileAttributes.h"

#include <QStringList>

#include <optional>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zarn {
namespace {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names of the extended attributes of `path`, NUL-separated; empty when it has none or the
// file system keeps none.
QByteArray attributeNames(const QByteArray& path) {
    for (;;) {
        const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray names(qsizetype(size), '\0');
        const ssize_t got = ::listxattr(path.constData(), names.data(), std::size_t(size));
        if (got >= 0) {
            names.truncate(got);
            return names;
        }
        if (errno != ERANGE) // it grew meanwhile: ask again
            return {};
    }
}

// The value of attribute `name` of `fd`, or of `path` when fd is -1.
std::optional<QByteArray> attributeValue(const QByteArray& path, int fd, const char* name) {
    for (;;) {
        const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0)
                                     : ::getxattr(path.constData(), name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(qsizetype(size), '\0');
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name, value.data(), std::size_t(size))
                                    : ::getxattr(path.constData(), name, value.data(),
                                                 std::size_t(size));
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

} // namespace

QString takeOwnerAndMode(int fd, const struct stat& like) {
    // Not permitted unless we own the file or run as root: the new file then stays ours.
    if (::fchown(fd, like.st_uid, like.st_gid) != 0 && ::fchown(fd, -1, like.st_gid) != 0) {
    }
    struct stat now {};
    mode_t mode = like.st_mode & 07777;
    if (::fstat(fd, &now) != 0 || now.st_gid != like.st_gid)
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    ::fchmod(fd, mode);

    QStringList lost;
    if (::fstat(fd, &now) != 0)
        return QStringLiteral("its owner and permissions (%1)").arg(errorText(errno));
    if (now.st_uid != like.st_uid)
        lost << QStringLiteral("the owner %1").arg(like.st_uid);
    if (now.st_gid != like.st_gid)
        lost << QStringLiteral("the group %1").arg(like.st_gid);
    if ((now.st_mode & 07777) != (like.st_mode & 07777))
        lost << QStringLiteral("the permissions %1").arg(like.st_mode & 07777, 4, 8, QChar('0'));
    return lost.join(QStringLiteral(", "));
}

QString takeExtendedAttributes(int fd, const QByteArray& from) {
    const QByteArray names = attributeNames(from);
    QStringList lost;
    for (qsizetype at = 0; at < names.size();) {
        const char* name = names.constData() + at;
        at += qsizetype(std::strlen(name)) + 1;
        const std::optional<QByteArray> value = attributeValue(from, -1, name);
        if (!value)
            continue; // gone meanwhile
        // Some the system gives every new file (a security label): already as they should be.
        if (attributeValue({}, fd, name) == value)
            continue;
        if (::fsetxattr(fd, name, value->constData(), std::size_t(value->size()), 0) != 0)
            lost << QStringLiteral("the extended attribute %1 (%2)")
                        .arg(QString::fromLocal8Bit(name), errorText(errno));
    }
    return lost.join(QStringLiteral(", "));
}

} // namespace zarn
