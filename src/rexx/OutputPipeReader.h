#pragma once

#include <QByteArrayView>

#include "userfile/UniqueFd.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zarn {

// Reads a macro's output pipe on a thread of its own and hands every chunk to `sink`, on that
// thread, in order. The read end must not block; the sink may (a slow terminal then holds the
// macro back once the pipe is full).
class OutputPipeReader {
public:
    using Sink = std::function<void(QByteArrayView bytes)>;

    OutputPipeReader(int fd, Sink sink);
    ~OutputPipeReader();
    OutputPipeReader(const OutputPipeReader&) = delete;
    OutputPipeReader& operator=(const OutputPipeReader&) = delete;

    // Returns once every byte written into the pipe before the call has gone to the sink.
    void drain();
    // drain(), and the thread ends; nothing is read afterwards.
    void stop();

private:
    void run();
    // Reads what the pipe holds now; false at its end.
    bool readAvailable();
    void request(bool stop);

    int m_fd;
    UniqueFd m_wake; // an event the thread waits on beside the pipe
    Sink m_sink;
    std::mutex m_lock;
    std::condition_variable m_answered;
    std::uint64_t m_asked = 0;
    std::uint64_t m_done = 0;
    bool m_stopAsked = false;
    std::thread m_thread;
};

} // namespace zarn
