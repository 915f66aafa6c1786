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

// The deletion mark of the list's Del column: hyphen, code page 437 check mark, hyphen.
inline constexpr char DEL_MARK[] = "\x2D\xFB\x2D";

// What the list shows of one user beside the record's own fields, and Save's bookkeeping.
// The record itself is UserFile::record(i): entries never copy it.
//
// The Priv label is kept as the privilege and key set it was last built from, not as text: a
// load builds one for every user, and the text is only needed when a row is shown.
struct UserEntry {
    std::int32_t changed = 0;
    KeySet keys = 0; // working copy of the record's key set
    KeySet labelKeys = 0;
    std::int16_t labelPriv = 0;
    bool markedDeleted = false;

    // Rebuilds the label from `priv` and the working key set, and the Del mark.
    void describe(std::int16_t priv, bool deleted) {
        labelPriv = priv;
        labelKeys = keys;
        markedDeleted = deleted;
    }
    void setDelMark(bool deleted) { markedDeleted = deleted; }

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
    std::atomic<int> anyDeleted{0};

    std::vector<UserEntry> entries;
    QByteArray image; // every byte of the user file, trailing bytes too
    std::uint16_t recordLength = 0;
    std::uint16_t userCount = 0;
    BaseCopy base;         // the file as last read or written
    LoadedFile loaded;     // which file the list was loaded from
    StoreReport lastStore; // how the last save, pack or append went

    UndoHistory history; // the changes since the last load, save, sort or macro run

    UserRecord record(std::size_t i) {
        return UserRecord(reinterpret_cast<std::uint8_t*>(image.data()) + i * recordLength,
                          recordLength);
    }
    bool hasUser(std::size_t i) const { return i < userCount; }
};

} // namespace zarn
