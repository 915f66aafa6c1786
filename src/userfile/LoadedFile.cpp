/*
 * Ties the list to the file it was read from, so that a write can be refused once that file is no
 * longer the same. A load stores the file's identity in the state, and each write in place then
 * brings the base copy up to the records just written, which the next check compares with the
 * disk. That check goes from cheap to costly: identity first, then the users in the range, read in
 * pieces. The remaining functions word the refusals.
 */
#include "userfile/LoadedFile.h"

#include "userfile/RecordMerge.h"
#include "userfile/UserFile.h"

#include <QDir>

#include <cstring>

namespace zarn {

void rememberLoadedFile(UserFile& state, int fd) {
    state.loaded = LoadedFile{};
    if (const std::optional<FileIdentity> identity = identityOf(fd)) {
        state.loaded.identity = *identity;
        state.loaded.identity.size = state.image.size(); // what was read, should it grow since
        state.loaded.known = true;
    }
}

void rememberWrittenUsers(UserFile& state, std::size_t first, std::size_t end) {
    BaseCopy& base = state.base;
    if (!base.known)
        return;
    if (!base.origin.empty()) {
        // Reordered: every record was written, so the file now is the image.
        base.reset(state.image);
        return;
    }
    const std::size_t length = state.recordLength;
    // Users past the base's last record have no base copy to update: with 100 base records, the
    // range 90 to 120 copies only records 90 to 99. A range wholly past the base ends up with
    // first at or above end, and the test below keeps the unsigned length from wrapping.
    end = std::min(end, std::size_t(base.image.size()) / length);
    if (first < end)
        std::memcpy(base.image.data() + first * length, state.image.constData() + first * length,
                    (end - first) * length);
}

bool stillLoadedFile(const LockedFile& file, const UserFile& state, std::size_t first,
                     std::size_t end) {
    const std::optional<FileIdentity> now = file.identity();
    if (!now)
        return false;
    if (!state.loaded.known || !state.base.known)
        return now->size < 20; // not even a record of the shortest length
    // A zero record length has to be turned away here, before the division below.
    if (!(*now == state.loaded.identity) || state.recordLength == 0)
        return false;
    const std::size_t length = state.recordLength;
    end = std::min(end, std::size_t(state.base.image.size()) / length);
    const auto* base = reinterpret_cast<const std::uint8_t*>(state.base.image.constData());
    constexpr std::size_t kRecordsPerRead = 4096;
    QByteArray chunk;
    // 10000 records are read in three pieces of 4096, 4096 and 1808; a short read counts as a
    // changed file.
    for (std::size_t at = first; at < end; at += kRecordsPerRead) {
        const std::size_t count = std::min(kRecordsPerRead, end - at);
        chunk.resize(qsizetype(count * length));
        if (file.readAt(std::int64_t(at * length), chunk.data(), chunk.size()) != chunk.size())
            return false;
        const auto* disk = reinterpret_cast<const std::uint8_t*>(chunk.constData());
        for (std::size_t k = 0; k < count; ++k)
            if (!sameUser(disk + k * length, base + (at + k) * length, std::uint16_t(length)))
                return false;
    }
    return true;
}

QString fileChangedText(const QString& userFile, const QString& outcome) {
    return QStringLiteral("The user file %1 was changed by another program after Zarn/PM loaded "
                          "it, so %2: the users in memory no longer match the records on disk. "
                          "Choose Revert to load the file as it is now; changes that were not "
                          "saved are then lost.")
        .arg(QDir::toNativeSeparators(userFile), outcome);
}

QString openFailedText(const QString& userFile, const LockedFile& file) {
    // The wait is counted in milliseconds, so 2500 is shown as 2.5.
    if (file.lockedByOther())
        return QStringLiteral("The user file %1 is locked by another program; Zarn/PM waited "
                              "%2 seconds for it.")
            .arg(QDir::toNativeSeparators(userFile))
            .arg(double(lockWait().count()) / 1000.0);
    return QStringLiteral("The user file %1 could not be opened for writing: %2.")
        .arg(QDir::toNativeSeparators(userFile), file.errorString());
}

} // namespace zarn
