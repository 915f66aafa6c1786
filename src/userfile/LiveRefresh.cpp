#include "userfile/LiveRefresh.h"

#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/Operator.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <algorithm>

#include <unistd.h>

namespace zarn {

namespace {

// Reads the user file at `path` through a small buffer that stays in the cache, comparing each
// piece with the base as it comes: only the records that differ are kept. Reading the whole file
// into a fresh image and comparing the two afterwards costs twice as much.
std::optional<DiskChanges> readChanges(const QByteArray& path, const UserFile& state) {
    const UniqueFd fd = std::move(openRegularFileForReading(path).fd);
    if (!fd.isOpen())
        return std::nullopt;
    const std::size_t length = state.recordLength;
    const std::size_t baseRecords = std::size_t(state.base.image.size()) / length;
    const std::size_t perPiece = std::max<std::size_t>(1, (256 * 1024) / length);
    DiskChanges changes;
    QByteArray piece(qsizetype(perPiece * length), Qt::Uninitialized);
    std::size_t record = 0;
    bool ok = true;
    while (record < baseRecords) {
        const std::size_t count = std::min(perPiece, baseRecords - record);
        const std::int64_t got = readFully(fd.get(), piece.data(), std::int64_t(count * length));
        if (got < 0) {
            ok = false;
            break;
        }
        if (record == 0)
            changes.recordLength = recordLengthOf(piece.first(qsizetype(got)));
        const std::size_t whole = std::size_t(got) / length;
        changes.compare(piece.constData(), state.base.image.constData() + record * length,
                        record, record + whole, length);
        changes.size += got;
        if (whole < count) { // the file ends inside the base's records
            changes.tail = piece.first(qsizetype(got)).mid(qsizetype(whole * length));
            break;
        }
        record += whole;
    }
    while (ok && record >= baseRecords) {
        // Past the base: the users the board added and the trailing bytes.
        const qsizetype at = changes.tail.size();
        changes.tail.resize(at + 64 * 1024);
        const std::int64_t got = readFully(fd.get(), changes.tail.data() + at, 64 * 1024);
        if (got < 0)
            ok = false;
        changes.tail.resize(at + qsizetype(std::max<std::int64_t>(got, 0)));
        changes.size += std::max<std::int64_t>(got, 0);
        if (got < 64 * 1024)
            break;
    }
    if (ok && baseRecords == 0)
        changes.recordLength = recordLengthOf(changes.tail);
    if (!ok)
        return std::nullopt;
    return changes;
}

} // namespace

DiskMerge refreshFromDisk(UserFile& state, const QString& path) {
    DiskMerge merge;
    if (!state.base.known)
        return merge; // a failed load: the sysop loads the file with Revert
    const std::optional<DiskChanges> changes = readChanges(nativePath(path), state);
    if (!changes) {
        merge.refusal = DiskMerge::Refusal::Unreadable; // gone for a moment while it is replaced
        return merge;
    }
    const std::size_t before = state.userCount;
    merge = mergeDiskChanges(state, *changes);
    Operator* ui = state.ui;
    if (!merge.merged()) {
        if (!state.modified) {
            reloadUserFile(state, path);
            if (ui)
                ui->showStatusMessage(QStringLiteral("User file reloaded: another program "
                                                     "rewrote it"));
        } else if (ui) {
            ui->showStatusMessage(QStringLiteral("Another program rewrote the user file: Save "
                                                 "is refused until you Revert"));
        }
        return merge;
    }
    showMergedRows(state, merge, before);
    if (!ui)
        return merge;
    if (!merge.conflicts.empty())
        ui->showMessage(MessageIcon::Information,
                        QStringLiteral("Zarn/PM - Changes by the board merged"),
                        conflictText(merge));
    return merge;
}

void showMergedRows(UserFile& state, const DiskMerge& merge, std::size_t usersBefore) {
    Operator* ui = state.ui;
    if (!ui)
        return;
    if (!merge.updated.empty() && ui->hasListView()) {
        UserRows rows;
        for (std::uint32_t i : merge.updated)
            appendUserRow(rows, state, i);
        ui->updateRows(std::move(rows));
    }
    if (merge.appended && ui->hasListView()) {
        UserRows rows;
        for (std::size_t i = usersBefore; i < state.userCount; ++i)
            appendUserRow(rows, state, i);
        if (!ui->appendRows(std::move(rows))) {
            ui->removeAllRows();
            fillUserView(state);
        }
    }
    if (const QString text = boardChangesText(merge); !text.isEmpty())
        ui->showStatusMessage(text);
}

} // namespace zarn
