#include "userfile/UserList.h"

#include "userfile/Cp437.h"
#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/Recovery.h"
#include "userfile/UserFile.h"

#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

const QString kLoadErrorTitle = QStringLiteral("Zarn/PM - Oops, error loading user file!");

// Leaves the list empty; `text` is shown unless it is empty.
void loadError(UserFile& state, const QString& text) {
    state.entries.clear();
    state.entries.shrink_to_fit();
    state.image.clear();
    state.image.squeeze();
    state.recordLength = 0;
    state.userCount = 0;
    state.base.forget();
    state.modified = 0;
    state.anyDeleted = 0;
    if (state.ui && !text.isEmpty())
        state.ui->showMessage(MessageIcon::Error, kLoadErrorTitle, text);
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Key copy, label and mark of one entry; answers whether the record has DEL.
bool describe(UserEntry& entry, const UserRecord& rec) {
    entry.keys = rec.get(field::keys);
    const bool deleted = rec.isDeleted();
    entry.describe(rec.get(field::priv), deleted);
    return deleted;
}

} // namespace

void loadUserFile(UserFile& state, const QString& path) {
    state.history.clear();
    state.modified = 0;
    state.anyDeleted = 0;
    state.entries.clear();
    state.image.clear();
    state.recordLength = 0;
    state.userCount = 0;
    state.base.forget();
    state.loaded = LoadedFile{};
    recoverUserFile(path);

    const FdCloser file{openRegularFileForReading(nativePath(path))};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        loadError(state, QStringLiteral("An error occurred while opening the user file."));
        return;
    }
    const qint64 size = st.st_size;
    try {
        state.image = QByteArray(qsizetype(size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        loadError(state, QStringLiteral("An error occurred allocating memory."));
        return;
    }
    // The image is read in pieces, and each piece's entries are built while it is still in the
    // cache: a second pass over the whole image costs as much as the read itself.
    constexpr qint64 kPiece = 256 * 1024;
    qint64 done = std::min(kPiece, size);
    if (readFully(file.fd, state.image.data(), done) != done) {
        loadError(state, QStringLiteral("An error occurred while reading the user file."));
        return;
    }
    const std::uint16_t recordLength = recordLengthOf(state.image.first(done));
    const qint64 count = size / recordLength;
    if (count > qint64(kMaxUsers)) {
        // A wrapped 16-bit count would make a later pack drop every user past it.
        loadError(state, QStringLiteral("The user file holds %1 users; Zarn/PM can edit at most "
                                        "65535. The file was not loaded.")
                             .arg(count));
        return;
    }
    try {
        state.entries.reserve(std::size_t(count));
    } catch (const std::bad_alloc&) {
        loadError(state, QStringLiteral("An error occurred allocating memory."));
        return;
    }
    auto* base = reinterpret_cast<std::uint8_t*>(state.image.data());
    bool anyDeleted = false;
    const auto buildReadEntries = [&] {
        const auto whole = std::min(std::size_t(count), std::size_t(done / recordLength));
        for (std::size_t i = state.entries.size(); i < whole; ++i) {
            // The fields read lie in the record's last two cache lines; asking for them a few
            // records ahead keeps the pass from waiting on memory.
            if (i + 8 < whole) {
                __builtin_prefetch(base + (i + 8) * recordLength + 128);
                __builtin_prefetch(base + (i + 8) * recordLength + 192);
            }
            UserEntry& entry = state.entries.emplace_back();
            anyDeleted |= describe(entry, UserRecord(base + i * recordLength, recordLength));
        }
    };
    buildReadEntries();
    while (done < size) {
        if (haltSignalPending()) {
            loadError(state, {}); // the runner is asked to stop: it says so itself
            return;
        }
        const qint64 piece = std::min(kPiece, size - done);
        if (readFully(file.fd, state.image.data() + done, piece) != piece) {
            loadError(state, QStringLiteral("An error occurred while reading the user file."));
            return;
        }
        done += piece;
        buildReadEntries();
    }
    state.recordLength = recordLength;
    state.userCount = std::uint16_t(state.entries.size());
    state.anyDeleted = anyDeleted ? 1 : 0;
    state.base.reset(state.image);
    rememberLoadedFile(state, file.fd);
    fillUserView(state);
}

void buildEntry(UserFile& state, std::size_t i) {
    if (describe(state.entries[i], state.record(i)))
        state.anyDeleted = 1;
}

std::optional<std::size_t> selectedUser(UserFile& state) {
    if (!state.ui)
        return std::nullopt;
    const std::optional<std::uint32_t> row = state.ui->firstSelectedRow();
    if (!row || !state.hasUser(*row) || *row >= state.entries.size())
        return std::nullopt;
    return *row;
}

std::vector<std::uint32_t> selectedUsers(UserFile& state) {
    if (!state.ui)
        return {};
    std::vector<std::uint32_t> users = state.ui->selectedRows();
    std::erase_if(users,
                  [&](std::uint32_t i) { return !state.hasUser(i) || i >= state.entries.size(); });
    return users;
}

void recomputeAnyDeleted(UserFile& state) {
    int any = 0;
    for (std::size_t i = 0; i < state.userCount && !any; ++i)
        any = state.record(i).isDeleted() ? 1 : 0;
    state.anyDeleted = any;
}

void refreshEntry(UserFile& state, std::size_t i) {
    refreshEntries(state, {std::uint32_t(i)});
}

void refreshEntries(UserFile& state, const std::vector<std::uint32_t>& users) {
    for (const std::uint32_t i : users) {
        if (!state.hasUser(i))
            continue;
        UserEntry& entry = state.entries[i];
        const UserRecord rec = state.record(i);
        entry.changed = 1;
        entry.describe(rec.get(field::priv), rec.isDeleted());
    }
    recomputeAnyDeleted(state);
    state.modified = 1;
}

EditorStatus editorStatus(UserFile& state) {
    EditorStatus status;
    status.users = state.userCount;
    for (std::size_t i = 0; i < state.userCount; ++i)
        status.flagged += state.record(i).isDeleted() ? 1 : 0;
    status.modified = state.modified != 0;
    status.undoLabel = state.history.undoLabel();
    status.redoLabel = state.history.redoLabel();
    return status;
}

void reloadUserFile(UserFile& state, const QString& path) {
    if (state.ui)
        state.ui->removeAllRows();
    state.entries.clear();
    state.entries.shrink_to_fit();
    state.image = QByteArray();
    loadUserFile(state, path);
}

QString privKeysText(const UserEntry& entry) {
    char label[kMaxPrivKeysLabel];
    return cp437::toUnicode(QByteArrayView(
        label, qsizetype(writePrivKeysLabel(label, entry.labelPriv, entry.labelKeys))));
}

RowTexts rowTexts(UserFile& state, std::size_t i) {
    static const QString kDelMark = cp437::toUnicode(QByteArrayView(DEL_MARK));
    const UserEntry& entry = state.entries[i];
    const UserRecord rec = state.record(i);
    return {entry.markedDeleted ? kDelMark : QString(),
            cp437::toUnicode(rec.textView(field::name)),
            cp437::toUnicode(rec.textView(field::alias)),
            cp437::toUnicode(rec.textView(field::phone)),
            cp437::toUnicode(rec.textView(field::location)),
            privKeysText(entry)};
}

UserRow userRow(UserFile& state, std::size_t i) {
    const UserRecord rec = state.record(i);
    const PackedStamp lastCall = rec.stamp(field::lastCall);
    return {std::uint32_t(i), rowTexts(state, i), rec.get(field::timesCalled), lastCall.date,
            lastCall.time};
}

void fillUserView(UserFile& state) {
    if (!state.ui || !state.ui->hasListView())
        return;
    std::vector<UserRow> rows;
    bool made = true;
    try {
        rows.reserve(state.userCount);
        for (std::size_t i = 0; i < state.userCount; ++i)
            rows.push_back(userRow(state, i));
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made || !state.ui->fillRows(std::move(rows)))
        state.ui->showMessage(MessageIcon::Error,
                              QStringLiteral("Zarn/PM - Oops, error stuffing user container!"),
                              QStringLiteral("An error occurred allocating memory."));
}

void redrawUserRow(UserFile& state, std::size_t i) {
    if (state.ui && state.ui->hasListView() && state.hasUser(i))
        state.ui->redrawRow(std::uint32_t(i), rowTexts(state, i));
}

void redrawAllUserRows(UserFile& state) {
    if (!state.ui || !state.ui->hasListView())
        return;
    std::vector<RowTexts> texts;
    texts.reserve(state.userCount);
    for (std::size_t i = 0; i < state.userCount; ++i)
        texts.push_back(rowTexts(state, i));
    state.ui->redrawAllRows(std::move(texts));
}

void redrawUserRows(UserFile& state, const std::vector<std::uint32_t>& users) {
    // One call per row costs a round trip to the view each; past a point one call for all rows
    // is quicker.
    if (users.size() > std::size_t(state.userCount) / 16) {
        redrawAllUserRows(state);
        return;
    }
    for (const std::uint32_t user : users)
        redrawUserRow(state, user);
}

} // namespace zarn
