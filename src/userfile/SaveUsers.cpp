#include "userfile/SaveUsers.h"

#include "userfile/FileIo.h"
#include "userfile/Operator.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <cstring>

namespace zarn {

QString backupPath(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.left(dot)) + QStringLiteral(".BAK");
}

bool saveUserFile(UserFile& state, const QString& path) {
    // Whatever reaches the file, the changes before it can no longer be taken back one by one.
    state.history.clear();
    // A failed backup does not stop the save.
    copyFile(nativePath(path), nativePath(backupPath(path)));
    writeChangedRecords(state, path);
    return state.modified == 0;
}

bool writeChangedRecords(UserFile& state, const QString& path) {
    LockedFile file;
    if (!file.open(nativePath(path)))
        return false;

    const std::size_t length = state.recordLength;
    const std::size_t count = std::min<std::size_t>(state.userCount, state.entries.size());
    bool failed = false;
    // Runs of adjacent changed records go out in one write each.
    for (std::size_t i = 0; i < count && !failed;) {
        if (!state.entries[i].changed) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < count && state.entries[end].changed)
            ++end;
        const char* data = state.image.constData() + i * length;
        if (file.writeAt(std::int64_t(i * length), data, std::int64_t((end - i) * length))) {
            for (std::size_t k = i; k < end; ++k)
                state.entries[k].changed = 0;
        } else {
            failed = true; // this run and everything after it stay outstanding
        }
        i = end;
    }
    file.close();
    if (failed)
        return false;
    state.modified = 0;
    return true;
}

void saveUserFileCommand(UserFile& state, const QString& path) {
    saveUserFile(state, path);
    if (state.modified && state.ui)
        state.ui->showMessage(MessageIcon::Error,
                              QStringLiteral("Zarn/PM - Error saving user file!"),
                              QStringLiteral("An error occurred while saving the user file."));
}

void revertUserFile(UserFile& state, const QString& path) {
    reloadUserFile(state, path);
    state.modified = 0;
}

void toggleDelFlag(UserFile& state) {
    if (!state.ui)
        return;
    std::vector<std::uint32_t> users = state.ui->selectedRows();
    std::erase_if(users,
                  [&](std::uint32_t i) { return !state.hasUser(i) || i >= state.entries.size(); });
    if (users.empty())
        return;
    // Several users all get the same flag: set, unless every one of them has it already.
    const bool flag = std::any_of(users.begin(), users.end(),
                                  [&](std::uint32_t i) { return !state.record(i).isDeleted(); });
    ChangeRecorder recorder(state, QStringLiteral("Toggle DEL Flag"));
    std::vector<std::uint32_t> changed;
    for (const std::uint32_t i : users) {
        const UserRecord rec = state.record(i);
        if (rec.isDeleted() == flag)
            continue;
        recorder.touch(i);
        rec.setBits(field::flags, bit::del, flag);
        state.setDelMark(i, flag);
        state.entries[i].changed = 1;
        changed.push_back(i);
    }
    redrawUserRows(state, changed);
    state.modified = 1;
    recorder.commit();
}

} // namespace zarn
