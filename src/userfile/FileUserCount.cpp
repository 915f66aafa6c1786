#include "userfile/FileUserCount.h"

#include "userfile/UserRecord.h"

#include <QFile>

namespace zarn {

std::optional<std::int64_t> usersInFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kFullRecordLength);
    const qint64 size = file.size();
    if (size < 0 || (head.isEmpty() && size > 0))
        return std::nullopt;
    return size / recordLengthOf(head); // never 0: at least 20
}

} // namespace zarn
