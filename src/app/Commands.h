#pragma once

#include <QEvent>
#include <QVariant>

namespace zarn {

// The one message type between the main window and the worker, in both directions.
inline constexpr int UM_COMMAND = 4097;

// Codes the worker accepts.
enum WorkerCommand : int {
    CMD_EXIT = 102,
    CMD_INIT = 103,
    CMD_SAVE = 104,
    CMD_REVERT = 105,
    CMD_EDIT = 106,
    CMD_TOGGLE_DEL = 107,
    CMD_PACK = 108,
    CMD_FIND = 109,
    CMD_TEMPLATE = 110,
    CMD_APPEND = 111,
    CMD_SORT = 112,
    CMD_RUN_MACRO = 113,
    CMD_HALT_MACRO = 115,
    CMD_MARK_INACTIVE = 116,
    CMD_UNDO = 117,
    CMD_REDO = 118,
    CMD_EXPORT_LIST = 119,
};

// Codes the main window accepts.
enum MainNotice : int {
    NOTE_WORKER_READY = 100,
    NOTE_WORKER_ENDED = 102,
    NOTE_HALT_MACRO = 115,
};

// A command or notice with its argument. Only the low 16 bits of the code count.
class CommandEvent : public QEvent {
public:
    static QEvent::Type eventType() { return QEvent::Type(UM_COMMAND); }

    explicit CommandEvent(int code, QVariant argument = {})
        : QEvent(eventType()), m_code(code & 0xFFFF), m_argument(std::move(argument)) {}

    int code() const { return m_code; }
    const QVariant& argument() const { return m_argument; }

private:
    int m_code;
    QVariant m_argument;
};

} // namespace zarn
