#include "userfile/PackUsers.h"

#include "userfile/BoardActivity.h"
#include "userfile/EditorState.h"
#include "userfile/FileIo.h"
#include "userfile/FileUserCount.h"
#include "userfile/LastRead.h"
#include "userfile/LongOperation.h"
#include "userfile/Operator.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"

namespace zarn {
namespace {

enum class PackResult { Packed, NotOpened, WriteFailed };

// Writes the packed file beside the user file and swaps it in; the removed users' slots are
// cleared only once the new file is in place.
PackResult writePackedFile(EditorState& state) {
    const QByteArray path = nativePath(state.settings.userBbs);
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
        const char* image = state.image.constData();
        std::size_t runStart = 0, runEnd = 0; // kept records waiting to be written together
        for (std::size_t i = 0; i < state.userCount && ok; ++i) {
            const UserRecord rec = state.record(i);
            if (rec.isDeleted()) {
                removedSlots.push_back(rec.get(field::lastReadPtr));
                continue;
            }
            if (i != runEnd) {
                ok = packed.write(image + runStart * length,
                                  std::int64_t((runEnd - runStart) * length));
                runStart = i;
            }
            runEnd = i + 1;
        }
        if (ok && runEnd > runStart)
            ok =
                packed.write(image + runStart * length, std::int64_t((runEnd - runStart) * length));
        ok = ok && packed.commit();
    }
    current.close();
    if (!ok)
        return PackResult::WriteFailed;
    clearLastReadSlots(state.settings.msgAreas, std::move(removedSlots));
    return PackResult::Packed;
}

} // namespace

void packUsers(EditorState& state) {
    if (!confirmBoardIdle(state))
        return;
    const std::optional<std::int64_t> users = usersInFile(state.settings.userBbs);
    if (!users)
        return; // nothing to pack into: the file cannot even be read
    if (*users != state.userCount &&
        (!state.ui || state.ui->ask(MessageIcon::Question, QStringLiteral("Zarn/PM - Pack & Save"),
                                    QStringLiteral("User file size has changed, pack anyway?"),
                                    false) != Answer::Yes))
        return;
    copyFile(nativePath(state.settings.userBbs), nativePath(backupPath(state.settings.userBbs)));
    switch (writePackedFile(state)) {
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
        reloadUserFile(state);
        return;
    }
}

bool packUsersQuiet(EditorState& state) {
    if (boardActive(state.settings))
        return false;
    const std::optional<std::int64_t> users = usersInFile(state.settings.userBbs);
    if (!users || *users != state.userCount)
        return false;
    copyFile(nativePath(state.settings.userBbs), nativePath(backupPath(state.settings.userBbs)));
    if (writePackedFile(state) != PackResult::Packed)
        return false;
    reloadUserFile(state);
    return true;
}

} // namespace zarn
