#include "userfile/PackUsers.h"

#include "config/Settings.h"
#include "userfile/BoardActivity.h"
#include "userfile/FileIo.h"
#include "userfile/FileUserCount.h"
#include "userfile/LastRead.h"
#include "userfile/LongOperation.h"
#include "userfile/Operator.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <thread>

namespace zarn {

PackResult writePackedFile(UserFile& state, const QString& userFilePath,
                           const std::vector<LastReadFile>& lastReads) {
    const QByteArray path = nativePath(userFilePath);
    // The backup copy is made while the packed file is written (the old file does not change
    // meanwhile) and is complete before the new file takes the old one's place. Its result is
    // not looked at: the old file stays untouched until then either way.
    std::jthread backup([&] { copyFile(path, nativePath(backupPath(userFilePath))); });
    LockedFile current; // keeps other lockers out of the old file until it is replaced
    if (!current.open(path))
        return PackResult::NotOpened;
    ReplacementFile packed;
    if (!packed.open(path))
        return PackResult::NotOpened;

    std::vector<std::uint16_t> removedSlots;
    bool ok = true;
    {
        LongOperationScope wait;
        const std::size_t length = state.recordLength;
        auto* image = reinterpret_cast<std::uint8_t*>(state.image.data());
        // Kept records go out through a small staging buffer in large writes.
        constexpr qsizetype kStaging = 1 << 20;
        QByteArray staging;
        staging.reserve(kStaging + qsizetype(length));
        bool lengthKept = false;
        for (std::size_t i = 0; i < state.userCount && ok; ++i) {
            const UserRecord rec(image + i * length, length);
            if (rec.isDeleted()) {
                removedSlots.push_back(rec.get(field::lastReadPtr));
                continue;
            }
            staging.append(reinterpret_cast<const char*>(rec.data()), qsizetype(length));
            // The record that now comes first may not carry the length byte.
            if (!lengthKept && staging.size() > field::structLen.offset) {
                keepRecordLength(reinterpret_cast<std::uint8_t*>(staging.data()),
                                 std::size_t(staging.size()), state.recordLength);
                lengthKept = true;
            }
            if (staging.size() >= kStaging) {
                ok = packed.write(staging.constData(), staging.size());
                staging.resize(0);
            }
        }
        if (ok && !staging.isEmpty())
            ok = packed.write(staging.constData(), staging.size());
        ok = ok && packed.sync();
        backup.join();
        ok = ok && packed.commit();
    }
    current.close();
    if (!ok)
        return PackResult::WriteFailed;
    clearLastReadSlots(lastReads, std::move(removedSlots));
    return PackResult::Packed;
}

void packUsers(UserFile& state, const Settings& settings,
               const std::vector<LastReadFile>& lastReads) {
    if (!confirmBoardIdle(state.ui, settings))
        return;
    const std::optional<std::int64_t> users = usersInFile(settings.userBbs);
    if (!users)
        return; // nothing to pack into: the file cannot even be read
    if (*users != state.userCount &&
        (!state.ui || state.ui->ask(MessageIcon::Question, QStringLiteral("Zarn/PM - Pack & Save"),
                                    QStringLiteral("User file size has changed, pack anyway?"),
                                    false) != Answer::Yes))
        return;
    switch (writePackedFile(state, settings.userBbs, lastReads)) {
    case PackResult::NotOpened:
        return;
    case PackResult::WriteFailed:
        if (state.ui)
            state.ui->showMessage(MessageIcon::Error,
                                  QStringLiteral("Zarn/PM - Pack & Save, Oops!"),
                                  QStringLiteral("Error writing user file! Old user file "
                                                 "restored."));
        return;
    case PackResult::Packed:
        reloadUserFile(state, settings.userBbs);
        return;
    }
}

bool packUsersQuiet(UserFile& state, const Settings& settings,
                    const std::vector<LastReadFile>& lastReads) {
    if (boardActive(settings))
        return false;
    const std::optional<std::int64_t> users = usersInFile(settings.userBbs);
    if (!users || *users != state.userCount)
        return false;
    if (writePackedFile(state, settings.userBbs, lastReads) != PackResult::Packed)
        return false;
    reloadUserFile(state, settings.userBbs);
    return true;
}

} // namespace zarn
