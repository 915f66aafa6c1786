#include "userfile/AppendUser.h"

#include "config/Settings.h"
#include "userfile/BoardActivity.h"
#include "userfile/FileIo.h"
#include "userfile/FileUserCount.h"
#include "userfile/Journal.h"
#include "userfile/Operator.h"
#include "userfile/RecordCheck.h"
#include "userfile/SaveUsers.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"
#include "userfile/WriteTransaction.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <new>

namespace zarn {
namespace {

const QString kTitle = QStringLiteral("Zarn/PM - Append User Record");

void showError(UserFile& state, const QString& text) {
    if (state.ui)
        state.ui->showMessage(MessageIcon::Error, kTitle, text);
}

// The largest lastread slot among the records from whose start a whole 240-byte block can be
// read, DEL-flagged ones included; nullopt when there is no such record. False when the file
// could not be read: a slot taken from part of it could be one a user has.
bool findLargestSlot(const LockedFile& file, std::int64_t size, std::uint16_t recordLength,
                     std::optional<std::uint16_t>& largest) {
    largest.reset();
    QByteArray chunk;
    // Read many records per call; only whole 240-byte blocks from a record's start count.
    constexpr std::int64_t kRecordsPerRead = 4096;
    for (std::int64_t first = 0; first * recordLength + kFullRecordLength <= size;
         first += kRecordsPerRead) {
        const std::int64_t start = first * recordLength;
        const std::int64_t want =
            std::min(size - start, kRecordsPerRead * recordLength + kFullRecordLength);
        chunk.resize(qsizetype(want));
        const std::int64_t got = file.readAt(start, chunk.data(), want);
        if (got < 0)
            return false;
        for (std::int64_t k = 0; k < kRecordsPerRead; ++k) {
            const std::int64_t at = k * recordLength;
            if (at + kFullRecordLength > got)
                break;
            const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.constData() + at);
            const std::uint16_t slot = std::uint16_t(p[field::lastReadPtr.offset] |
                                                     (p[field::lastReadPtr.offset + 1] << 8));
            if (!largest || slot > *largest)
                largest = slot;
        }
        if (got < want)
            break;
    }
    return true;
}

// The record length the file's first record gives, for a list that holds none (no load has
// succeeded): a blank of another length would misalign every record appended after it.
std::uint16_t fileRecordLength(const QString& path) {
    QFile file(path);
    return recordLengthOf(file.open(QIODevice::ReadOnly) ? file.read(kFullRecordLength)
                                                         : QByteArray());
}

} // namespace

void appendUserRecord(UserFile& state, const Settings& settings,
                      const std::function<void()>& editSelectedUser) {
    if (!confirmBoardIdle(state.ui, settings))
        return;
    // A record appended after records cut at the wrong places would not be a user either.
    if (const QString why = implausibleRecords(state.image); !why.isEmpty()) {
        showError(state, implausibleRecordsText(settings.userBbs, why,
                                                QStringLiteral("no record was appended")));
        return;
    }
    const std::optional<std::int64_t> users = usersInFile(settings.userBbs);
    if (!users)
        return; // the write open below would fail the same way
    if (*users >= std::int64_t(kMaxUsers)) {
        // One more record would make a file the editor refuses to load.
        showError(state, QStringLiteral("The user file already holds 65535 users, the most "
                                        "Zarn/PM can edit. No record was appended."));
        return;
    }
    if (!sizeUnchangedOrConfirmed(state, settings.userBbs, kTitle,
                                  QStringLiteral("User file size has changed, append record "
                                                 "anyway?")))
        return;
    if (state.modified && !saveUserFile(state, settings.userBbs)) {
        showStoreReport(state, kTitle,
                        QStringLiteral("An error occurred while saving the user file."), true);
        return;
    }
    const std::uint16_t length =
        state.recordLength ? state.recordLength : fileRecordLength(settings.userBbs);
    QByteArray blank;
    try {
        blank = QByteArray(length, '\0');
    } catch (const std::bad_alloc&) {
        showError(state, QStringLiteral("An error occurred allocating memory."));
        return;
    }

    // The list is about to be loaded anew, but the file must still be the one it shows.
    state.lastStore.clear();
    WriteTransaction write;
    if (!write.begin(state, settings.userBbs, QStringLiteral("no record was appended"),
                     MergeCheck::EveryUser, WriteTransaction::Unloaded::Allow)) {
        showError(state, write.errorString());
        return;
    }
    LockedFile& file = write.file();
    const QByteArray path = nativePath(settings.userBbs);
    const std::int64_t size = file.size();
    std::optional<std::uint16_t> largest;
    if (size < 0 || !findLargestSlot(file, size, length, largest)) {
        showError(state, unreadableText(settings.userBbs, file.errorString(),
                                        QStringLiteral("no record was appended")));
        return;
    }
    // A slot already in use would share that user's lastread pointers. 65535 has no slot above
    // it; the record then takes the largest slot itself.
    const std::uint16_t slot = !largest ? 0 : *largest == 0xFFFF ? 0xFFFF : *largest + 1;
    UserRecord(reinterpret_cast<std::uint8_t*>(blank.data()), length).set(field::lastReadPtr, slot);
    // The record goes to the journal first, meant for the file as the append leaves it: a power
    // cut once the journal is on disk has the next start complete the record, whatever part of
    // it (and of the longer size) reached the disk.
    Journal journal;
    std::optional<FileIdentity> grown = file.identity();
    if (!grown) {
        showError(state,
                  QStringLiteral("Error writing to user file.\n\n") + systemErrorText(errno));
        return;
    }
    grown->size = size + length;
    // No backup copy is made for the record: the one there holds an older file.
    if (!journal.writeSave(path, *grown, {{size, length, blank.constData()}}) ||
        !journal.seal(false)) {
        showError(state, QStringLiteral("Error writing to user file.\n\nThe save journal beside "
                                        "%1 could not be written: %2.")
                             .arg(QDir::toNativeSeparators(settings.userBbs),
                                  journal.errorString()));
        return;
    }
    bool written = file.writeAt(size, blank.constData(), length) && file.sync();
    QString why = file.errorString();
    if (!written) {
        // Take back the part of the record that did get out; the journal then no longer fits.
        if (file.truncate(size) && file.sync())
            journal.remove();
        else
            journal.keep();
    } else if (!journal.remove()) {
        written = false;
        why = QStringLiteral("The save journal beside %1 could not be removed: %2.")
                  .arg(QDir::toNativeSeparators(settings.userBbs), journal.errorString());
    }
    written = file.close() && written;
    if (!written) {
        showError(state, QStringLiteral("Error writing to user file.\n\n") +
                             (why.isEmpty() ? file.errorString() : why));
        return;
    }

    reloadUserFile(state, settings.userBbs);
    state.modified = 1;
    if (state.userCount > 0 && state.ui) {
        state.ui->revealAndSelectUser(state.userCount - 1u);
        if (editSelectedUser)
            editSelectedUser();
    }
}

} // namespace zarn
