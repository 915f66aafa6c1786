/*
 * Connects a macro's standard streams with the terminal, converting text in both directions when
 * asked. An OutputPipeReader takes what the macro prints and writes it to the original output,
 * while an InputForwarder copies the original input into the macro's input pipe, each on its own
 * thread. finish() ends both in a fixed order and keeps the input's replacement count.
 */
#include "rexx/TerminalStreams.h"

#include "userfile/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zarn {

// Copies the terminal's input into the macro's input pipe, converted when asked, until the input
// ends (the macro then reads an end of file) or stop() is called.
class InputForwarder {
public:
    InputForwarder(int source, int pipe, bool convert)
        : m_source(source), m_pipe(pipe), m_convert(convert) {
        // The event must exist before the thread starts, because run() waits on it from its first
        // step. The thread is started in the body, once the other members are ready.
        m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        m_thread = startWithoutSignals([this] { run(); });
    }
    ~InputForwarder() { stop(); }
    // Can be called again, as the destructor does: after the join the thread is no longer
    // joinable. The event is never read back, so once signalled it ends every later wait too.
    void stop() {
        if (!m_thread.joinable())
            return;
        const std::uint64_t one = 1;
        (void)!::write(m_wake.get(), &one, sizeof one);
        m_thread.join();
    }
    // After stop(): the characters that became "?".
    qsizetype replaced() const { return m_fromLocale.replaced(); }

private:
    // Waits until `fd` is ready for `events`; false when stop() was called meanwhile.
    bool waitFor(int fd, short events) {
        for (;;) {
            pollfd fds[2] = {{fd, events, 0}, {m_wake.get(), POLLIN, 0}};
            if (::poll(fds, 2, m_wake.isOpen() ? -1 : 50) < 0 && errno != EINTR)
                return false;
            // Tested before the descriptor itself, so a stop wins over input that is still
            // waiting.
            if (fds[1].revents & POLLIN)
                return false;
            // Accepts any event, hang-up and error included, and leaves it to the following read
            // or write to find out which.
            if (fds[0].revents)
                return true;
        }
    }
    void run() {
        std::array<char, 4096> buffer;
        while (waitFor(m_source, POLLIN)) {
            const ssize_t n = ::read(m_source, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break; // the input has ended
            const QByteArrayView read(buffer.data(), n);
            const QByteArray bytes = m_convert ? m_fromLocale.convert(read) : read.toByteArray();
            if (!writeAll(bytes))
                break;
        }
        m_pipe.reset();
    }
    // Continues after a partial write: if 1000 of 4096 bytes went in, the next write starts at
    // byte 1000. A full pipe is waited for through waitFor, so stop() also works while the macro
    // is not reading.
    bool writeAll(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_pipe.get(), bytes.constData() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno == EAGAIN) {
                if (!waitFor(m_pipe.get(), POLLOUT))
                    return false;
            } else if (!(n < 0 && errno == EINTR)) {
                return false;
            }
        }
        return true;
    }

    int m_source;
    UniqueFd m_pipe;
    bool m_convert;
    UniqueFd m_wake;
    macrotext::FromLocale m_fromLocale;
    std::thread m_thread;
};

TerminalStreams::TerminalStreams(Conversion conversion) : m_conversion(conversion) {
    if (!m_streams.isOpen())
        return;
    const int terminal = m_streams.originalOutputFd();
    m_reader = std::make_unique<OutputPipeReader>(
        m_streams.outputFd(), [this, terminal](QByteArrayView b) {
            if (m_outputError != 0)
                return; // the output is lost already; the rest is read and dropped
            bool written = false;
            // Cleared so that a failure which sets no errno can be told apart and recorded as EIO;
            // m_outputError must not stay 0 after a loss.
            errno = 0;
            if (m_conversion == Conversion::Locale) {
                const QByteArray text = m_toLocale.convert(b);
                written = writeWhole(terminal, text.constData(), text.size());
            } else {
                written = writeWhole(terminal, b.data(), b.size());
            }
            if (!written)
                m_outputError = errno != 0 ? errno : EIO;
        });
    m_forwarder = std::make_unique<InputForwarder>(
        m_streams.originalInputFd(), m_streams.releaseInput(), conversion == Conversion::Locale);
}

TerminalStreams::~TerminalStreams() {
    finish();
}

// The flush comes first, so text still buffered in stdout enters the pipe before the reader drains
// it for the last time. The replacement count is read only after the forwarder's thread has been
// joined. A second call finds both pointers null and keeps that count.
void TerminalStreams::finish() {
    std::fflush(stdout);
    if (m_reader)
        m_reader->stop();
    if (m_forwarder) {
        m_forwarder->stop();
        m_replacedInput = m_forwarder->replaced();
    }
    m_reader.reset();
    m_forwarder.reset();
}

} // namespace zarn
