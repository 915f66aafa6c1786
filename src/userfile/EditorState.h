#pragma once

#include "config/Settings.h"
#include "edit/Vocabulary.h"
#include "userfile/UserRecord.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarn {

class Operator;

// The deletion mark of the list's Del column: hyphen, code page 437 check mark, hyphen.
inline constexpr char DEL_MARK[] = "\x2D\xFB\x2D";

// What the list shows of one user beside the record's own fields, and Save's bookkeeping.
// The record itself is EditorState::record(i): entries never copy it.
struct UserEntry {
    char privKeysLabel[kPrivKeysLabelSize] = {};
    char delMark[5] = {};
    std::int32_t changed = 0;
    KeySet keys = 0; // working copy of the record's key set

    QByteArrayView label() const {
        return QByteArrayView(privKeysLabel, qstrnlen(privKeysLabel, sizeof privKeysLabel));
    }
    QByteArrayView mark() const { return QByteArrayView(delMark, qstrnlen(delMark, 5)); }
};

// The one state record every command works on. Only the worker thread writes it; the GUI
// thread may read `modified` and `anyDeleted`.
struct EditorState {
    EditorState() = default;
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    Operator* ui = nullptr; // message boxes and the list view
    Settings settings;

    QString containerTitle; // "Using: " + the user file path
    std::atomic<int> modified{0};
    std::atomic<int> anyDeleted{0};
    std::uint32_t busy = 0;

    std::vector<UserEntry> entries;
    QByteArray image; // every byte of the user file, trailing bytes too
    std::uint16_t recordLength = 0;
    std::uint16_t userCount = 0;

    std::vector<QByteArray> fileAreas;
    std::vector<QByteArray> msgAreas;

    std::optional<std::uint32_t> editRecord; // user whose Edit User dialog is open
    QByteArray templateName;                 // section line chosen in Select User Template

    UserRecord record(std::size_t i) {
        return UserRecord(reinterpret_cast<std::uint8_t*>(image.data()) + i * recordLength,
                          recordLength);
    }
    bool hasUser(std::size_t i) const { return i < userCount; }
};

} // namespace zarn
