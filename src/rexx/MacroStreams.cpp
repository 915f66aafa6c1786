/*
 * Replaces the process's handles 0 and 1 with pipes for the lifetime of a MacroStreams, and helps
 * with starting threads and writing whole buffers. The constructor works on local descriptors and
 * moves the two outer ends into members last, so isOpen() holds only after full success, and the
 * destructor restores the handles only then.
 */
#include "rexx/MacroStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace zarn {
namespace {

constexpr int kOutputPipeSize = 1 << 20;

} // namespace

MacroStreams::MacroStreams() {
    int outEnds[2] = {-1, -1};
    if (::pipe2(outEnds, O_CLOEXEC) != 0)
        return;
    UniqueFd outRead(outEnds[0]), outWrite(outEnds[1]);
    int inEnds[2] = {-1, -1};
    if (::pipe2(inEnds, O_CLOEXEC) != 0)
        return;
    UniqueFd inRead(inEnds[0]), inWrite(inEnds[1]);
    // Text buffered before the switch belongs to the old output and would otherwise end up in the
    // pipe.
    std::fflush(stdout);
    // The lower bound of 3 keeps the saved copies off the standard handles.
    m_savedOut.reset(::fcntl(1, F_DUPFD_CLOEXEC, 3));
    m_savedIn.reset(::fcntl(0, F_DUPFD_CLOEXEC, 3));
    // dup2 leaves handles 0 and 1 inheritable, so the macro's commands use the pipes too.
    if (!m_savedOut.isOpen() || !m_savedIn.isOpen() || ::dup2(outWrite.get(), 1) < 0 ||
        ::dup2(inRead.get(), 0) < 0) {
        if (m_savedOut.isOpen())
            ::dup2(m_savedOut.get(), 1);
        if (m_savedIn.isOpen())
            ::dup2(m_savedIn.get(), 0);
        m_savedOut.reset();
        m_savedIn.reset();
        return;
    }
    // Handle 1 now holds this end; a second copy left open would keep the reader from seeing an
    // end of file.
    outWrite.reset();
    inRead.reset();
    // Room for a burst of output while the reader waits for more lines to gather.
    ::fcntl(outRead.get(), F_SETPIPE_SZ, kOutputPipeSize);
    ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
    m_outputRead = std::move(outRead);
    m_inputWrite = std::move(inWrite);
}

MacroStreams::~MacroStreams() {
    if (!isOpen())
        return;
    std::fflush(stdout);
    ::dup2(m_savedOut.get(), 1);
    ::dup2(m_savedIn.get(), 0);
    m_savedOut.reset();
    m_savedIn.reset();
    m_outputRead.reset();
    m_inputWrite.reset();
}

std::thread startWithoutSignals(std::function<void()> run) {
    sigset_t all, previous;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so blocking first leaves no moment in which a
    // signal could reach it.
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread thread(std::move(run));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

bool writeWhole(int fd, const char* data, long size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace zarn
