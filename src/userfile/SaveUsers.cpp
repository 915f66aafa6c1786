#include "userfile/SaveUsers.h"

#include "userfile/FileIo.h"
#include "userfile/Journal.h"
#include "userfile/LoadedFile.h"
#include "userfile/Operator.h"
#include "userfile/Recovery.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"
#include "userfile/WriteTransaction.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <thread>

namespace zarn {

namespace {

// The changed records as runs of adjacent ones: one run per stretch, in file order.
struct RecordRun {
    std::size_t first;
    std::size_t end;
};
std::vector<RecordRun> changedRecordRuns(const UserFile& state) {
    std::vector<RecordRun> runs;
    const std::size_t count = std::min<std::size_t>(state.userCount, state.entries.size());
    for (std::size_t i = 0; i < count;) {
        if (!state.entries[i].changed) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < count && state.entries[end].changed)
            ++end;
        runs.push_back({i, end});
        i = end;
    }
    return runs;
}

QString backupFailedText(const QString& userFile, const QString& why) {
    return QStringLiteral("The backup copy %1 could not be made (%2); it still holds an older "
                          "version of the user file.")
        .arg(QDir::toNativeSeparators(backupPath(userFile)), why);
}

} // namespace

bool makeBackup(UserFile& state, const QString& path) {
    const FileOutcome copied =
        copyFile(nativePath(path), nativePath(backupPath(path)), ReplacementFile::Flush::ToDisk);
    if (copied.ok)
        return true;
    state.lastStore.warning = backupFailedText(path, copied.error);
    return false;
}

bool saveUserFile(UserFile& state, const QString& path) {
    // Whatever reaches the file, the changes before it can no longer be taken back one by one.
    state.history.clear();
    state.lastStore.clear();
    writeChangedRecords(state, path, true);
    return state.modified == 0;
}

bool writeChangedRecords(UserFile& state, const QString& userFile, bool withBackup) {
    StoreReport& report = state.lastStore;
    const QByteArray path = nativePath(userFile);
    // The board's changes since the load join the list first, so that no record written
    // undoes one of them.
    WriteTransaction write;
    if (!write.begin(state, userFile, QStringLiteral("nothing was saved"),
                     MergeCheck::ChangedUsers))
        return false;
    LockedFile& file = write.file();
    const auto failed = [&](const QString& why) {
        report.error = why;
        return false;
    };
    const std::vector<RecordRun> records = changedRecordRuns(state);
    const std::size_t length = state.recordLength;
    std::vector<ByteRun> runs;
    runs.reserve(records.size());
    for (const RecordRun& r : records)
        runs.push_back({std::int64_t(r.first * length), std::int64_t((r.end - r.first) * length),
                        state.image.constData() + r.first * length});

    // What is about to be written goes to the journal first, while the backup is copied; both
    // are on disk before the first record is written in place. The journal becomes one that a
    // crash leaves to be completed only once the backup copy is in place: the backup then
    // always holds the file as it was before the save that the next start completes.
    Journal journal;
    bool journaled = true;
    bool backupMade = false;
    {
        std::jthread backup;
        if (withBackup)
            backup = std::jthread([&] { backupMade = makeBackup(state, userFile); });
        if (!runs.empty())
            journaled = journal.writeSave(path, file.identity().value_or(FileIdentity{}), runs);
    }
    journaled = journaled && (runs.empty() || journal.seal(backupMade));
    if (!journaled)
        return failed(QStringLiteral("The save journal beside %1 could not be written: %2.")
                          .arg(QDir::toNativeSeparators(userFile), journal.errorString()));
    if (!runs.empty()) {
        if (!file.writeRuns(runs) || !file.sync()) {
            // The journal stays: the next load or save completes what was begun.
            journal.keep();
            return failed(QStringLiteral("Writing %1 failed: %2.")
                              .arg(QDir::toNativeSeparators(userFile), file.errorString()));
        }
        if (!journal.remove())
            return failed(QStringLiteral("The save journal beside %1 could not be removed: %2.")
                              .arg(QDir::toNativeSeparators(userFile), journal.errorString()));
    }
    if (!file.close())
        return failed(QStringLiteral("Closing %1 failed: %2.")
                          .arg(QDir::toNativeSeparators(userFile), file.errorString()));
    for (const RecordRun& r : records) {
        for (std::size_t k = r.first; k < r.end; ++k)
            state.entries[k].changed = 0;
        rememberWrittenUsers(state, r.first, r.end);
    }
    state.modified = 0;
    return true;
}

void showStoreReport(UserFile& state, const QString& errorTitle, const QString& errorText,
                     bool failed) {
    if (!state.ui)
        return;
    const StoreReport& report = state.lastStore;
    if (failed) {
        const QString text = report.fileChanged || errorText.isEmpty() ? report.error
                             : report.error.isEmpty()
                                 ? errorText
                                 : errorText + QStringLiteral("\n\n") + report.error;
        if (!text.isEmpty())
            state.ui->showMessage(MessageIcon::Error, errorTitle, text);
    }
    if (!report.warning.isEmpty())
        state.ui->showMessage(MessageIcon::Error, QStringLiteral("Zarn/PM - Backup copy failed"),
                              report.warning);
    if (!report.merged.isEmpty())
        state.ui->showMessage(MessageIcon::Information,
                              QStringLiteral("Zarn/PM - Changes by the board merged"),
                              report.merged);
}

void warnStoreReport(UserFile& state, bool failed) {
    if (!state.ui)
        return;
    if (failed && !state.lastStore.error.isEmpty())
        state.ui->warn(state.lastStore.error);
    if (!state.lastStore.warning.isEmpty())
        state.ui->warn(state.lastStore.warning);
    if (!state.lastStore.merged.isEmpty())
        state.ui->warn(state.lastStore.merged);
}

void saveUserFileCommand(UserFile& state, const QString& path) {
    saveUserFile(state, path);
    showStoreReport(state, QStringLiteral("Zarn/PM - Error saving user file!"),
                    QStringLiteral("An error occurred while saving the user file."),
                    state.modified != 0);
}

void revertUserFile(UserFile& state, const QString& path) {
    reloadUserFile(state, path);
    state.modified = 0;
}

void toggleDelFlag(UserFile& state) {
    const std::vector<std::uint32_t> users = selectedUsers(state);
    noteHiddenSelection(state, QStringLiteral("Toggle DEL Flag"), users.size());
    if (users.empty())
        return;
    // Several users all get the same flag: set, unless every one of them has it already.
    const bool flag = std::any_of(users.begin(), users.end(),
                                  [&](std::uint32_t i) { return !state.record(i).isDeleted(); });
    ChangeRecorder recorder(state, QStringLiteral("Toggle DEL Flag"));
    std::vector<std::uint32_t> changed;
    for (const std::uint32_t i : users) {
        UserRecord rec = state.record(i);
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
