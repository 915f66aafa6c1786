#include "userfile/RestoreKeptChanges.h"

#include "userfile/KeptChanges.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zarn {

KeptFor keptFor(const KeptChanges& kept, const UserFile& state, const QByteArray& userFile) {
    if (kept.userFile != userFile)
        return KeptFor::OtherFile;
    if (!state.loaded.known || kept.identity.inode != state.loaded.identity.inode)
        return KeptFor::ReplacedFile;
    return KeptFor::ThisFile;
}

DiskMerge restoreKeptChanges(UserFile& state, const KeptChanges& kept) {
    DiskMerge refused;
    if (!state.base.known) {
        refused.refusal = DiskMerge::Refusal::NotLoaded;
        return refused;
    }
    if (kept.recordLength != state.recordLength) {
        refused.refusal = DiskMerge::Refusal::RecordLength;
        return refused;
    }
    const std::size_t length = kept.recordLength;
    const std::size_t count = kept.userCount;
    const auto recordOf = [&](std::size_t user) {
        return kept.origin.empty() ? user : std::size_t(kept.origin[user]);
    };

    // The list as the session left it: its base is the file as it is now, but for the records
    // of the users it changed, which are as the session last read them. Records the file no
    // longer has stay empty, and the merge refuses the shorter file.
    const QByteArray disk = state.base.image;
    QByteArray base(qsizetype(count * length), '\0');
    std::memcpy(base.data(), disk.constData(),
                std::min<std::size_t>(count, std::size_t(disk.size()) / length) * length);
    for (std::size_t k = 0; k < kept.size(); ++k)
        std::memcpy(base.data() + recordOf(kept.users[k]) * length, kept.baseRecord(k), length);
    QByteArray work(qsizetype(count * length), Qt::Uninitialized);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(work.data() + i * length, base.constData() + recordOf(i) * length, length);
    for (std::size_t k = 0; k < kept.size(); ++k)
        std::memcpy(work.data() + kept.users[k] * length, kept.workRecord(k), length);

    QByteArray loadedImage = std::exchange(state.image, work);
    BaseCopy loadedBase = std::exchange(state.base, BaseCopy{});
    std::vector<UserEntry> loadedEntries = std::exchange(state.entries, {});
    const std::uint16_t loadedCount = state.userCount;
    const std::uint32_t loadedDeleted = state.deletedCount;
    state.base.known = true;
    state.base.image = base;
    state.base.origin = kept.origin;
    state.entries.assign(count, UserEntry{});
    for (std::size_t k = 0; k < kept.size(); ++k)
        state.entries[kept.users[k]].changed = kept.changed[k] ? kept.changed[k] : 1;
    state.userCount = std::uint16_t(count);
    state.setDeletedCount(0);

    DiskMerge merge = mergeDiskIntoList(state, disk, MergeCheck::ChangedUsers);
    if (!merge.merged()) {
        state.image = std::move(loadedImage);
        state.base = std::move(loadedBase);
        state.entries = std::move(loadedEntries);
        state.userCount = loadedCount;
        state.setDeletedCount(loadedDeleted);
        return merge;
    }
    // The merge built the entries of the users it changed; the count of Del marks follows.
    for (std::size_t i = 0; i < state.userCount; ++i)
        buildEntry(state, i);
    state.history.clear();
    state.staleRows.clear();
    state.modified = 1;
    return merge;
}

} // namespace zarn
