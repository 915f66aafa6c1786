#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>

namespace zarn {

// The macro output read from the pipe and not yet shown: the pipe reader appends, the output
// window takes. It grows as far as the macro writes ahead of the window, so nothing is lost.
class PendingOutput {
public:
    void append(QByteArrayView bytes) {
        const std::lock_guard lock(m_lock);
        m_bytes.append(bytes);
    }
    QByteArray takeAll() {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_bytes, QByteArray());
    }
    void discard() { takeAll(); }

private:
    std::mutex m_lock;
    QByteArray m_bytes;
};

} // namespace zarn
