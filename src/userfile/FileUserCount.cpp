#include "userfile/FileUserCount.h"

#include "userfile/Operator.h"
#include "userfile/UserFile.h"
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

bool sizeUnchangedOrConfirmed(const UserFile& state, const QString& path, const QString& title,
                              const QString& question) {
    const std::optional<std::int64_t> users = usersInFile(path);
    if (!users || *users == state.userCount)
        return true; // a file that cannot be read is refused with its reason by the write
    return state.ui && state.ui->ask(MessageIcon::Question, title, question, false) == Answer::Yes;
}

} // namespace zarn
