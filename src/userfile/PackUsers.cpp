#include "userfile/PackUsers.h"

#include "config/Settings.h"
#include "userfile/BoardActivity.h"
#include "userfile/FileIo.h"
#include "userfile/FileUserCount.h"
#include "userfile/Journal.h"
#include "userfile/LastRead.h"
#include "userfile/LongOperation.h"
#include "userfile/Operator.h"
#include "userfile/RecordCheck.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"
#include "userfile/WriteTransaction.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <thread>

namespace zarn {

namespace {

QString attributesLostText(const QString& userFile, const QString& lost) {
    return QStringLiteral("The packed file would not keep %1 of the user file %2: only its "
                          "owner or root can give them, and the board may then no longer be "
                          "able to use the file.")
        .arg(lost, QDir::toNativeSeparators(userFile));
}

} // namespace

QString attributesAPackLoses(const QString& userFile) {
    ReplacementFile probe;
    if (!probe.open(nativePath(userFile)))
        return {};
    return probe.attributesLost();
}

PackResult writePackedFile(UserFile& state, const QString& userFile,
                           const std::vector<LastReadFile>& lastReads, AttributeLoss loss) {
    StoreReport& report = state.lastStore;
    report.clear();
    const QByteArray path = nativePath(userFile);
    // The pack starts from the file as it is now: the board's changes and the users it added
    // since the load are packed with the sysop's. The lock keeps other lockers out of the old
    // file until it is replaced.
    WriteTransaction write;
    if (!write.begin(state, userFile, QStringLiteral("it was not packed"), MergeCheck::EveryUser))
        return PackResult::NotOpened;
    LockedFile& current = write.file();
    // Records cut at the wrong places would be packed as users: every user would be torn.
    if (const QString why = implausibleRecords(state.image); !why.isEmpty()) {
        report.error = implausibleRecordsText(userFile, why, QStringLiteral("it was not packed"));
        return PackResult::NotOpened;
    }
    ReplacementFile packed;
    if (!packed.open(path)) {
        report.error = QStringLiteral("The packed user file could not be made beside %1: %2.")
                           .arg(QDir::toNativeSeparators(userFile), packed.errorString());
        return PackResult::NotOpened;
    }
    if (loss == AttributeLoss::Refuse && !packed.attributesLost().isEmpty()) {
        report.error = attributesLostText(userFile, packed.attributesLost()) +
                       QStringLiteral(" The user file was not packed.");
        return PackResult::NotOpened;
    }
    // The backup copy is made while the packed file is written (the old file does not change
    // meanwhile) and is on disk before the new file takes the old one's place. A backup that
    // cannot be made does not stop the pack.
    std::jthread backup([&] { makeBackup(state, userFile); });

    std::vector<std::uint16_t> removedSlots;
    bool ok = true;
    Journal journal;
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
            const UserRecordView rec(image + i * length, length);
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
        // Which slots to clear where, on disk before the packed file replaces the user file:
        // once it has, the removed users are gone and nothing else could tell.
        std::vector<LastReadFile> files;
        if (ok && !removedSlots.empty()) {
            removedSlots = sortedSlots(std::move(removedSlots));
            files = lastReads;
            if (!files.empty() &&
                !journal.writeLastRead(path, packed.identity().value_or(FileIdentity{}), files,
                                       removedSlots)) {
                ok = false;
                report.error = QStringLiteral("The pack journal beside %1 could not be written: "
                                              "%2.")
                                   .arg(QDir::toNativeSeparators(userFile), journal.errorString());
            }
        }
        backup.join();
        const std::optional<FileIdentity> packedIdentity = packed.identity();
        // The packed file stays locked once it is the user file, until its journal is done
        // with: another program's save or recovery waits for it instead of taking the journal.
        LockedFile packedLock;
        if (ok && !packed.commit(ReplacementFile::Flush::ToDisk, &packedLock)) {
            // The rename may have happened and only its flush failed: the packed file is then
            // the user file, and the slots must be cleared all the same.
            struct stat now {};
            const bool replaced = packedIdentity && ::stat(path.constData(), &now) == 0 &&
                                  std::uint64_t(now.st_ino) == packedIdentity->inode &&
                                  std::uint64_t(now.st_dev) == packedIdentity->device;
            if (replaced)
                report.warning = QStringLiteral("The packed user file %1 is in place, but it could "
                                                "not be flushed to disk: %2.")
                                     .arg(QDir::toNativeSeparators(userFile), packed.errorString());
            else
                ok = false;
        }
        if (!ok && report.error.isEmpty())
            report.error = QStringLiteral("The packed user file could not be written beside %1: "
                                          "%2.")
                               .arg(QDir::toNativeSeparators(userFile), packed.errorString());
        current.close();
        if (!ok)
            return PackResult::WriteFailed;
        if (const FileOutcome cleared = clearSlotsInFiles(files, removedSlots); !cleared.ok) {
            // The journal stays: the next start clears what is left.
            journal.keep();
            report.warning = QStringLiteral("Not every lastread slot of the removed users could "
                                            "be cleared yet (%1); the next start of Zarn/PM "
                                            "clears the rest.")
                                 .arg(cleared.error);
        } else if (!journal.remove() && report.warning.isEmpty()) {
            report.warning = QStringLiteral("The pack journal beside %1 could not be removed: %2.")
                                 .arg(QDir::toNativeSeparators(userFile), journal.errorString());
        }
    }
    return PackResult::Packed;
}

void packUsers(UserFile& state, const Settings& settings,
               const std::vector<LastReadFile>& lastReads) {
    if (!confirmBoardIdle(state.ui, settings))
        return;
    if (!sizeUnchangedOrConfirmed(state, settings.userBbs, QStringLiteral("Zarn/PM - Pack & Save"),
                                  QStringLiteral("User file size has changed, pack anyway?")))
        return;
    // Asked before the file is locked: the board waits for no answer.
    const QString lost = attributesAPackLoses(settings.userBbs);
    if (!lost.isEmpty() &&
        (!state.ui || state.ui->ask(MessageIcon::Question, QStringLiteral("Zarn/PM - Pack & Save"),
                                    attributesLostText(settings.userBbs, lost) +
                                        QStringLiteral("\n\nPack anyway?"),
                                    false) != Answer::Yes))
        return;
    const PackResult result = writePackedFile(
        state, settings.userBbs, lastReads, lost.isEmpty() ? AttributeLoss::Refuse : AttributeLoss::Accept);
    if (result == PackResult::Packed) {
        if (state.ui) {
            // The users that stay keep their order, each moving up by the removed before it.
            std::vector<std::int32_t> places(state.userCount, -1);
            std::int32_t next = 0;
            for (std::size_t i = 0; i < state.userCount; ++i)
                if (!state.readRecord(i).isDeleted())
                    places[i] = next++;
            state.ui->usersMoved(places);
        }
        reloadUserFile(state, settings.userBbs);
    }
    const QString title = QStringLiteral("Zarn/PM - Pack & Save, Oops!");
    showStoreReport(state, title,
                    result == PackResult::WriteFailed
                        ? QStringLiteral("Error writing user file! Old user file restored.")
                        : QString(),
                    result != PackResult::Packed);
}

bool packUsersQuiet(UserFile& state, const Settings& settings,
                    const std::vector<LastReadFile>& lastReads) {
    if (boardActive(settings)) {
        state.lastStore.clear();
        state.lastStore.error =
            QStringLiteral("the board is active (a node flag ACTIVE??.BBS is in %1); the user "
                           "file was not packed")
                .arg(settings.maxDir);
        warnStoreReport(state, true);
        return false;
    }
    const PackResult result = writePackedFile(state, settings.userBbs, lastReads);
    warnStoreReport(state, result != PackResult::Packed);
    if (result != PackResult::Packed)
        return false;
    reloadUserFile(state, settings.userBbs);
    return true;
}

} // namespace zarn
