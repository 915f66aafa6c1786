#include "userfile/LiveRefresh.h"

#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/Operator.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

namespace zarn {

DiskMerge refreshFromDisk(UserFile& state, const QString& path) {
    std::optional<QByteArray> disk = readWholeFile(nativePath(path));
    DiskMerge merge;
    if (!disk) {
        merge.refusal = DiskMerge::Refusal::Unreadable; // gone for a moment while it is replaced
        return merge;
    }
    if (!state.base.known)
        return merge; // a failed load: the sysop loads the file with Revert
    const std::size_t before = state.userCount;
    merge = mergeDiskIntoList(state, std::move(*disk));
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
