#include "rexx/OutputPipeReader.h"

#include "rexx/MacroStreams.h"

#include <array>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zarn {

OutputPipeReader::OutputPipeReader(int fd, Sink sink) : m_fd(fd), m_sink(std::move(sink)) {
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_thread = startWithoutSignals([this] { run(); });
}

OutputPipeReader::~OutputPipeReader() {
    stop();
}

void OutputPipeReader::drain() {
    request(false);
}

void OutputPipeReader::stop() {
    if (!m_thread.joinable())
        return;
    request(true);
    m_thread.join();
}

void OutputPipeReader::request(bool stop) {
    std::unique_lock lock(m_lock);
    if (!m_thread.joinable())
        return;
    const std::uint64_t ticket = ++m_asked;
    m_stopAsked = m_stopAsked || stop;
    const std::uint64_t one = 1;
    (void)!::write(m_wake.get(), &one, sizeof one);
    m_answered.wait(lock, [&] { return m_done >= ticket; });
}

bool OutputPipeReader::readAvailable() {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n > 0) {
            m_sink(QByteArrayView(buffer.data(), n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void OutputPipeReader::run() {
    bool open = true;
    std::uint64_t answered = 0;
    for (;;) {
        pollfd fds[2] = {{open ? m_fd : -1, POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        // Without the event, requests are looked for every few milliseconds.
        if (::poll(fds, 2, m_wake.isOpen() ? -1 : 10) < 0 && errno != EINTR)
            open = false; // cannot wait on the pipe: only answer requests from now on
        if (open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            open = readAvailable();
            // A macro writes a line at a time: let some lines gather before the next read
            // rather than waking for each one.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(m_wake.get(), &count, sizeof count);
        }
        std::unique_lock lock(m_lock);
        const std::uint64_t asked = m_asked;
        const bool stopping = m_stopAsked;
        if (asked == answered)
            continue;
        lock.unlock();
        // Everything written before the request is in the pipe now.
        if (open)
            open = readAvailable();
        answered = asked;
        lock.lock();
        m_done = asked;
        m_answered.notify_all();
        if (stopping)
            return;
    }
}

} // namespace zarn
