/*
 * Brings the user file's present bytes into the list, through the writer's open handle or a read
 * of its own, and puts the result into the store report. Both entry points end in mergeRead, which
 * does the merge and updates the rows. Nothing is written to disk here: a caller about to write
 * goes on only after true, and `outcome` ends the sentence that explains a refusal.
 */
#include "userfile/StoreMerge.h"

#include "userfile/DiskMerge.h"
#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/LiveRefresh.h"
#include "userfile/LoadedFile.h"
#include "userfile/UserFile.h"

#include <QDir>

#include <new>

namespace zarn {
namespace {

bool mergeRead(UserFile& state, QByteArray disk, const QString& userFile, const QString& outcome,
               MergeCheck check) {
    StoreReport& report = state.lastStore;
    // Taken before the merge, which can add users, so that showMergedRows can tell the old rows
    // from the new ones.
    const std::size_t before = state.userCount;
    const DiskMerge merge = mergeDiskIntoList(state, std::move(disk), check);
    if (!merge.merged()) {
        report.fileChanged = true;
        report.error = reorganisedText(merge, QDir::toNativeSeparators(userFile), outcome);
        return false;
    }
    report.merged = conflictText(merge);
    showMergedRows(state, merge, before);
    return true;
}

} // namespace

QString unreadableText(const QString& userFile, const QString& why, const QString& outcome) {
    return QStringLiteral("The user file %1 could not be read (%2), so %3.")
        .arg(QDir::toNativeSeparators(userFile), why, outcome);
}

bool mergeFileAsItIsNow(UserFile& state, const QString& userFile, const QString& outcome,
                        MergeCheck check) {
    if (!state.base.known)
        return true; // nothing loaded, nothing to keep
    WholeFile disk = readWholeFile(nativePath(userFile));
    if (!disk.bytes) {
        state.lastStore.error = unreadableText(userFile, disk.error, outcome);
        return false;
    }
    return mergeRead(state, std::move(*disk.bytes), userFile, outcome, check);
}

bool mergeBeforeWrite(UserFile& state, const LockedFile& file, const QString& userFile,
                      const QString& outcome, MergeCheck check) {
    StoreReport& report = state.lastStore;
    if (!state.base.known) {
        // No load succeeded: nothing of the list may land in a file it never saw.
        if (stillLoadedFile(file, state, 0, state.userCount))
            return true;
        report.fileChanged = true;
        report.error = fileChangedText(userFile, outcome);
        return false;
    }
    const std::int64_t size = file.size();
    QByteArray disk;
    try {
        // Left uninitialised because the read below fills it. When the allocation fails, the merge
        // has not started and the list is as it was.
        disk = QByteArray(qsizetype(std::max<std::int64_t>(size, 0)), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        report.error = QStringLiteral("An error occurred allocating memory.");
        return false;
    }
    const std::int64_t got = size < 0 ? -1 : file.readAt(0, disk.data(), size);
    if (got != size) {
        // Shorter than its size only when a program that takes no lock cut it meanwhile.
        report.error =
            unreadableText(userFile, got < 0 ? file.errorString() : readFailureText(got), outcome);
        return false;
    }
    if (!mergeRead(state, std::move(disk), userFile, outcome, check))
        return false;
    // The list now includes what this file holds, so it counts as loaded from it. The identity is
    // taken only after a successful merge; a refused one leaves the old identity in place.
    if (const std::optional<FileIdentity> identity = file.identity()) {
        state.loaded.identity = *identity;
        state.loaded.known = true;
    }
    return true;
}

} // namespace zarn
