#include "rexx/MacroStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace zarn {
namespace {

constexpr int kOutputPipeSize = 1 << 20;

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

MacroStreams::MacroStreams() {
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    std::fflush(stdout);
    m_savedOut = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    m_savedIn = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    // dup2 leaves handles 0 and 1 inheritable, so the macro's commands use the pipes too.
    if (m_savedOut < 0 || m_savedIn < 0 || ::dup2(out[1], 1) < 0 || ::dup2(in[0], 0) < 0) {
        if (m_savedOut >= 0)
            ::dup2(m_savedOut, 1);
        if (m_savedIn >= 0)
            ::dup2(m_savedIn, 0);
        closeIfOpen(m_savedOut);
        closeIfOpen(m_savedIn);
        for (int fd : {out[0], out[1], in[0], in[1]})
            ::close(fd);
        return;
    }
    ::close(out[1]);
    ::close(in[0]);
    // Room for a burst of output while the reader waits for more lines to gather.
    ::fcntl(out[0], F_SETPIPE_SZ, kOutputPipeSize);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    m_outputRead = out[0];
    m_inputWrite = in[1];
}

MacroStreams::~MacroStreams() {
    if (!isOpen())
        return;
    std::fflush(stdout);
    ::dup2(m_savedOut, 1);
    ::dup2(m_savedIn, 0);
    closeIfOpen(m_savedOut);
    closeIfOpen(m_savedIn);
    closeIfOpen(m_outputRead);
    closeIfOpen(m_inputWrite);
}

std::thread startWithoutSignals(std::function<void()> run) {
    sigset_t all, previous;
    sigfillset(&all);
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
