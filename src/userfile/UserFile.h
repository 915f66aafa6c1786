#pragma once

#include "userfile/BaseCopy.h"
#include "userfile/LoadedFile.h"
#include "userfile/StoreReport.h"
#include "userfile/UndoHistory.h"
#include "userfile/UserRecord.h"
#include "userfile/Vocabulary.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <vector>

namespace zarn {

class Operator;

// What the list shows of one user beside the record's own fields, and Save's bookkeeping.
// The record itself is UserFile::record(i): entries never copy it.
//
// The Priv label is kept as the privilege and key set it was last built from, not as text: a
// load builds one for every user, and the text is only needed when a row is shown. The Del
// mark is set through UserFile::setDelMark, which keeps the count of marked users.
struct UserEntry {
    std::int32_t changed = 0;
    KeySet keys = 0; // working copy of the record's key set
    KeySet labelKeys = 0;
    std::int16_t labelPriv = 0;
    bool markedDeleted = false;
    bool rowStale = false; // the list view's row may show older texts (UserFile::staleRows)

    // Rebuilds the label from `priv` and the working key set.
    void describe(std::int16_t priv) {
        labelPriv = priv;
        labelKeys = keys;
    }

    // The list's Priv column: privilege name, "/", key characters.
    QByteArray privKeysLabel() const { return formatPrivKeysLabel(labelPriv, labelKeys); }
    // The list's Del column: DEL_MARK or nothing.
    QByteArrayView delMark() const {
        return markedDeleted ? QByteArrayView(DEL_MARK) : QByteArrayView();
    }
};

// The user file as loaded: every byte of it, one entry per user, and whether anything changed
// since the last save. Only the worker thread writes it; the GUI thread may read `modified` and
// `anyDeleted`.
struct UserFile {
    UserFile() = default;
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    Operator* ui = nullptr; // message boxes and the list view

    std::atomic<int> modified{0};
    std::atomic<int> anyDeleted{0}; // deletedCount > 0
    std::uint32_t deletedCount = 0;  // entries with the Del mark

    std::vector<UserEntry> entries;
    QByteArray image; // every byte of the user file, trailing bytes too
    std::uint16_t recordLength = 0;
    std::uint16_t userCount = 0;
    BaseCopy base;         // the file as last read or written
    LoadedFile loaded;     // which file the list was loaded from
    StoreReport lastStore; // how the last load, save, pack or append went

    // Users whose list row may show older texts than their entry and record: changes made
    // without a redraw (macro functions, templates) until the next redraw of changed rows.
    std::vector<std::uint32_t> staleRows;
    UndoHistory history; // the changes since the last load, save, sort or macro run

    UserRecord record(std::size_t i) {
        return UserRecord(reinterpret_cast<std::uint8_t*>(image.data()) + i * recordLength,
                          recordLength);
    }
    bool hasUser(std::size_t i) const { return i < userCount; }
    // Record i to read only. Unlike record(), it leaves the image shared with the base copy,
    // so making the list's rows after a load copies nothing.
    UserRecordView readRecord(std::size_t i) const {
        return UserRecordView(reinterpret_cast<const std::uint8_t*>(image.constData()) +
                                  i * recordLength,
                              recordLength);
    }

    // Sets entry i's Del mark; the count of marked users and anyDeleted follow it.
    void setDelMark(std::size_t i, bool deleted) {
        UserEntry& entry = entries[i];
        if (entry.markedDeleted == deleted)
            return;
        entry.markedDeleted = deleted;
        setDeletedCount(deleted ? deletedCount + 1 : deletedCount - 1);
    }
    // For a list whose entries were made anew: the number of them with the Del mark.
    void setDeletedCount(std::uint32_t count) {
        deletedCount = count;
        anyDeleted = count ? 1 : 0;
    }
    // Notes that user i's row no longer shows what entry and record hold.
    void markRowStale(std::size_t i) {
        if (!entries[i].rowStale) {
            entries[i].rowStale = true;
            staleRows.push_back(std::uint32_t(i));
        }
    }
};

} // namespace zarn
