/*
 * Loads the user file into the list, keeps entries in step with their records, and supplies the
 * list view with rows. loadUserFile reads the whole image and builds one entry per record, then
 * hands over to fillUserView. After an edit to a record, refreshEntries updates the entry and
 * notes its row as stale, and redrawChangedUserRows later sends the noted rows to the view in one
 * go. Undo takes a different path, through buildEntry and redrawUserRows, because it restores the
 * change flags itself. Row numbers from the view are checked against the list before they are used
 * as user indexes.
 */
#include "userfile/UserList.h"

#include "userfile/Cp437.h"
#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/ImageBuffer.h"
#include "userfile/RecordCheck.h"
#include "userfile/Recovery.h"
#include "userfile/UserFile.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

const QString kLoadErrorTitle = QStringLiteral("Zarn/PM - Oops, error loading user file!");

// Leaves the list empty and answers false; `text` is shown unless it is empty, and `reason` is
// kept in lastStore.error after the file's path.
bool loadError(UserFile& state, const QString& path, const QString& text, const QString& reason) {
    // Everything a partial load may have filled is emptied again, so a failed load leaves no users
    // rather than the first part of a file.
    state.entries.clear();
    state.entries.shrink_to_fit();
    state.image.clear();
    state.image.squeeze();
    state.recordLength = 0;
    state.userCount = 0;
    state.base.forget();
    state.modified = 0;
    state.setDeletedCount(0);
    state.staleRows.clear();
    state.lastStore.error = path + QStringLiteral(": ") + reason;
    if (state.ui && !text.isEmpty())
        state.ui->showMessage(MessageIcon::Error, kLoadErrorTitle, text);
    return false;
}

} // namespace

void describeEntry(UserEntry& entry, const UserRecordView& rec) {
    // The keys must be set first: describe copies the working key set into the label, and would
    // otherwise take the previous one.
    entry.keys = rec.get(field::keys);
    entry.describe(rec.get(field::priv));
}

bool loadUserFile(UserFile& state, const QString& path) {
    // Undo steps hold offsets into the records of the old image and would put old bytes into the
    // new one.
    state.history.clear();
    state.modified = 0;
    state.setDeletedCount(0);
    state.staleRows.clear();
    state.entries.clear();
    state.image.clear();
    state.recordLength = 0;
    state.userCount = 0;
    state.base.forget();
    state.loaded = LoadedFile{};
    // A save cut short that could not be completed, or whose journal was damaged, may have left
    // the file torn: the sysop hears of it before anything else.
    for (const QString& notice : recoverUserFile(path))
        if (state.ui)
            state.ui->showMessage(MessageIcon::Error, kRecoveryNoticeTitle, notice);

    ReadableFile opened = openRegularFileForReading(nativePath(path));
    const UniqueFd file = std::move(opened.fd);
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.get(), &st) != 0) {
        return loadError(state, path,
                         QStringLiteral("An error occurred while opening the user file."),
                         !file.isOpen() ? opened.error : qt_error_string(errno));
    }
    const qint64 size = st.st_size;
    try {
        state.image = freshImageBuffer(qsizetype(size));
    } catch (const std::bad_alloc&) {
        return loadError(state, path, QStringLiteral("An error occurred allocating memory."),
                         QStringLiteral("not enough memory"));
    }
    // The image is read in pieces, and each piece's entries are built while it is still in the
    // cache: a second pass over the whole image costs as much as the read itself.
    constexpr qint64 kPiece = 256 * 1024;
    // The first piece is read on its own because the record length is worked out from it, and the
    // user count and entries depend on that length. A file smaller than a piece is read whole
    // here.
    qint64 done = std::min(kPiece, size);
    if (const std::int64_t got = readFully(file.get(), state.image.data(), done); got != done) {
        return loadError(state, path,
                         QStringLiteral("An error occurred while reading the user file."),
                         readFailureText(got));
    }
    const std::uint16_t recordLength = recordLengthOf(state.image.first(done));
    // The division drops a remainder: were records 200 bytes long, a file of 1050 bytes would give
    // 5 users, and the last 50 bytes would stay in the image without an entry.
    const qint64 count = size / recordLength;
    if (count > qint64(kMaxUsers)) {
        // A wrapped 16-bit count would make a later pack drop every user past it.
        const QString text =
            QStringLiteral("The user file holds %1 users; Zarn/PM can edit at most "
                           "65535. The file was not loaded.")
                .arg(count);
        return loadError(state, path, text, text);
    }
    try {
        // Room for all entries is made here, where running out of memory is handled; the
        // emplace_back calls below then never have to grow the vector.
        state.entries.reserve(std::size_t(count));
    } catch (const std::bad_alloc&) {
        return loadError(state, path, QStringLiteral("An error occurred allocating memory."),
                         QStringLiteral("not enough memory"));
    }
    auto* base = reinterpret_cast<std::uint8_t*>(state.image.data());
    std::uint32_t deleted = 0;
    const auto buildReadEntries = [&] {
        // Counts the records that have arrived completely; one cut by the end of a piece waits for
        // the next call. With 200-byte records the first 262144 bytes hold 1310 whole ones, and
        // the 144 bytes left over belong to the next. The loop resumes at entries.size(), so no
        // record is built twice.
        const auto whole = std::min(std::size_t(count), std::size_t(done / recordLength));
        for (std::size_t i = state.entries.size(); i < whole; ++i) {
            // The fields read lie in the record's last two cache lines; asking for them a few
            // records ahead keeps the pass from waiting on memory.
            if (i + 8 < whole) {
                __builtin_prefetch(base + (i + 8) * recordLength + 128);
                __builtin_prefetch(base + (i + 8) * recordLength + 192);
            }
            UserEntry& entry = state.entries.emplace_back();
            const UserRecordView rec(base + i * recordLength, recordLength);
            describeEntry(entry, rec);
            entry.markedDeleted = rec.isDeleted();
            deleted += entry.markedDeleted ? 1 : 0;
        }
    };
    buildReadEntries();
    while (done < size) {
        // Asked once per piece, so a long read can be stopped between two pieces. The list is
        // emptied as after an error, and the empty text keeps the message box away.
        if (haltSignalPending()) {
            // The runner is asked to stop: it says so itself.
            return loadError(state, path, {}, QStringLiteral("stopped by a halt signal"));
        }
        const qint64 piece = std::min(kPiece, size - done);
        if (const std::int64_t got = readFully(file.get(), state.image.data() + done, piece);
            got != piece) {
            return loadError(state, path,
                             QStringLiteral("An error occurred while reading the user file."),
                             readFailureText(got));
        }
        done += piece;
        buildReadEntries();
    }
    // Length and count are published only now that every byte is read; until then hasUser is false
    // for every index.
    state.recordLength = recordLength;
    // Cannot wrap, because a count above kMaxUsers was refused before any entry was built.
    state.userCount = std::uint16_t(state.entries.size());
    state.setDeletedCount(deleted);
    // The base copy is set before the view is filled; the rows are made through readRecord, which
    // keeps the two sharing one buffer.
    state.base.reset(state.image);
    rememberLoadedFile(state, file.get());
    fillUserView(state);
    // Only a warning: the list stays loaded and the load still counts as successful.
    if (const QString why = implausibleRecords(state.image); !why.isEmpty() && state.ui)
        state.ui->showMessage(
            MessageIcon::Error, QStringLiteral("Zarn/PM - User file damaged?"),
            implausibleRecordsText(path, why,
                                   QStringLiteral("Pack & Save, Sort Users and Append Record "
                                                  "refuse to run on it")));
    return true;
}

// Rebuilds what the entry derives from its record: working keys, label and Del mark. It leaves
// `changed`, `modified` and the stale rows alone, so a caller that edits a record sets those
// itself or uses refreshEntries.
void buildEntry(UserFile& state, std::size_t i) {
    const UserRecordView rec = state.readRecord(i);
    describeEntry(state.entries[i], rec);
    state.setDelMark(i, rec.isDeleted());
}

std::optional<std::size_t> selectedUser(UserFile& state) {
    if (!state.ui)
        return std::nullopt;
    const std::optional<std::uint32_t> row = state.ui->firstSelectedRow();
    // The view's row number is not taken on trust: it must lie within both the user count and the
    // entries, which are empty after a failed load.
    if (!row || !state.hasUser(*row) || *row >= state.entries.size())
        return std::nullopt;
    return *row;
}

std::vector<std::uint32_t> selectedUsers(UserFile& state) {
    if (!state.ui)
        return {};
    std::vector<std::uint32_t> users = state.ui->selectedRows();
    // Filters in place, so the remaining users keep the order in which the view gave them.
    std::erase_if(users,
                  [&](std::uint32_t i) { return !state.hasUser(i) || i >= state.entries.size(); });
    return users;
}

QString countText(std::size_t n) {
    QLocale locale;
    // Clearing the omit option turns digit grouping on, so 12345 reads as 12,345 in an English
    // locale.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qulonglong(n));
}

// Says nothing when the filter hides no selected user. With 3 users acted on and 2 hidden, the
// text after the command is "3 users; 2 selected users hidden by the filter were left as they
// were"; with none acted on it is "nothing done, the filter hides all 2 selected users".
void noteHiddenSelection(UserFile& state, const QString& command, std::size_t acted) {
    const std::size_t hidden = state.ui ? state.ui->hiddenSelectedCount() : 0;
    if (hidden == 0)
        return;
    const QString users =
        hidden == 1 ? QStringLiteral("1 selected user") : countText(hidden) + " selected users";
    if (acted == 0)
        state.ui->showStatusMessage(
            QStringLiteral("%1: nothing done, the filter hides %2")
                .arg(command, hidden == 1 ? QStringLiteral("the selected user")
                                          : QStringLiteral("all ") + users));
    else
        state.ui->showStatusMessage(QStringLiteral("%1: %2 %3; %4 hidden by the filter %5")
                                        .arg(command, countText(acted),
                                             acted == 1 ? QStringLiteral("user")
                                                        : QStringLiteral("users"),
                                             users,
                                             hidden == 1
                                                 ? QStringLiteral("was left as it was")
                                                 : QStringLiteral("were left as they were")));
}

void mergeKeysFromText(UserFile& state, std::size_t index, QByteArrayView text) {
    UserEntry& entry = state.entries[index];
    // Keys are only ever added, since the sets are joined with OR. Entry and record get the same
    // result, but the label and the change flags stay as they were until refreshEntry is called.
    entry.keys |= keysFromText(text);
    state.record(index).set(field::keys, entry.keys);
}

void refreshEntry(UserFile& state, std::size_t i) {
    refreshEntries(state, {std::uint32_t(i)});
}

// To be called after the records were edited. The label is built from the entry's working keys,
// not from the record's, so both must already agree, as mergeKeysFromText leaves them. Rows are
// only noted as stale here; redrawChangedUserRows shows them.
void refreshEntries(UserFile& state, const std::vector<std::uint32_t>& users) {
    for (const std::uint32_t i : users) {
        if (!state.hasUser(i))
            continue;
        UserEntry& entry = state.entries[i];
        const UserRecordView rec = state.readRecord(i);
        entry.changed = 1;
        entry.describe(rec.get(field::priv));
        state.setDelMark(i, rec.isDeleted());
        state.markRowStale(i);
    }
    state.modified = 1;
}

EditorStatus editorStatus(UserFile& state) {
    EditorStatus status;
    status.users = state.userCount;
    status.flagged = state.deletedCount;
    status.modified = state.modified != 0;
    status.undoLabel = state.history.undoLabel();
    status.redoLabel = state.history.redoLabel();
    return status;
}

void reloadUserFile(UserFile& state, const QString& path) {
    // The view is emptied before the list, so it shows no rows of users that are gone; after a
    // failed load it stays empty.
    if (state.ui)
        state.ui->removeAllRows();
    state.entries.clear();
    state.entries.shrink_to_fit();
    // Lets go of the old image before the load allocates a new one; loadUserFile makes the base
    // copy forget its bytes too, so the two files need not be in memory together.
    state.image = QByteArray();
    loadUserFile(state, path);
}

void appendUserRow(UserRows& rows, UserFile& state, std::size_t i) {
    const UserEntry& entry = state.entries[i];
    const UserRecordView rec = state.readRecord(i);
    const PackedStamp lastCall = rec.stamp(field::lastCall);
    // Privilege, keys and Del mark come from the entry and the rest from the record, so a row is
    // right only once the entry has been refreshed after an edit.
    rows.append({std::uint32_t(i), entry.labelKeys, entry.labelPriv, rec.get(field::timesCalled),
                 lastCall.date, lastCall.time, entry.markedDeleted},
                {rec.textView(field::name), rec.textView(field::alias), rec.textView(field::phone),
                 rec.textView(field::location)});
}

void fillUserView(UserFile& state) {
    // All rows are about to be made anew, so none is stale any more. This comes before the check
    // for a view, so a run without one does not carry old notes along.
    for (std::uint32_t i : state.staleRows)
        if (i < state.entries.size())
            state.entries[i].rowStale = false;
    state.staleRows.clear();
    if (!state.ui || !state.ui->hasListView())
        return;
    UserRows rows;
    bool made = true;
    try {
        // About 40 bytes of text a row on a typical board; the store grows past that as needed.
        rows.reserve(state.userCount, std::size_t(state.userCount) * 40);
        for (std::size_t i = 0; i < state.userCount; ++i)
            appendUserRow(rows, state, i);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    // When making the rows ran out of memory, fillRows is not called at all, so a partly built set
    // never reaches the view; both failures show the same message.
    if (!made || !state.ui->fillRows(std::move(rows)))
        state.ui->showMessage(MessageIcon::Error,
                              QStringLiteral("Zarn/PM - Oops, error stuffing user container!"),
                              QStringLiteral("An error occurred allocating memory."));
}

void redrawUserRow(UserFile& state, std::size_t i) {
    if (!state.ui || !state.ui->hasListView() || !state.hasUser(i))
        return;
    UserRows row;
    appendUserRow(row, state, i);
    state.ui->redrawRows(std::move(row));
}

void redrawChangedUserRows(UserFile& state) {
    std::vector<std::uint32_t> stale;
    // Takes the notes out and clears each flag, so that a later change can mark the user again;
    // markRowStale skips an entry whose flag is still set. The notes are dropped even when there
    // is no view to redraw.
    stale.swap(state.staleRows);
    for (std::uint32_t i : stale)
        if (i < state.entries.size())
            state.entries[i].rowStale = false;
    if (!state.ui || !state.ui->hasListView() || stale.empty())
        return;
    // Users were noted in the order they changed; sorting hands the rows over in list order.
    std::sort(stale.begin(), stale.end());
    UserRows rows;
    rows.reserve(stale.size(), stale.size() * 40);
    for (std::uint32_t i : stale)
        if (state.hasUser(i))
            appendUserRow(rows, state, i);
    state.ui->redrawRows(std::move(rows));
}

// Redraws just the users named and leaves the stale notes alone, so a user that was also noted is
// drawn again by the next redrawChangedUserRows. Indexes beyond the list are skipped.
void redrawUserRows(UserFile& state, const std::vector<std::uint32_t>& users) {
    if (!state.ui || !state.ui->hasListView() || users.empty())
        return;
    UserRows rows;
    rows.reserve(users.size(), users.size() * 40);
    for (const std::uint32_t i : users)
        if (state.hasUser(i))
            appendUserRow(rows, state, i);
    state.ui->redrawRows(std::move(rows));
}

} // namespace zarn
