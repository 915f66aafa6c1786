#pragma once

#include "userfile/UniqueFd.h"

#include <functional>
#include <thread>
#include <utility>

namespace zarn {

// While it lives, the process's standard input and output are two pipes: what the macro writes
// to handle 1 arrives at outputFd(), and what is written to inputFd() is what it reads from
// handle 0. Afterwards both handles are as they were and every pipe end is closed. The two ends
// kept here are not inherited by commands the macro starts.
class MacroStreams {
public:
    MacroStreams();
    ~MacroStreams();
    MacroStreams(const MacroStreams&) = delete;
    MacroStreams& operator=(const MacroStreams&) = delete;

    // False when the pipes could not be made; the handles are then left alone.
    bool isOpen() const { return m_outputRead.isOpen(); }
    int outputFd() const { return m_outputRead.get(); }
    // Never blocks: a write the macro does not take while the pipe is full fails.
    int inputFd() const { return m_inputWrite.get(); }
    // The handles 1 and 0 as they were before.
    int originalOutputFd() const { return m_savedOut.get(); }
    int originalInputFd() const { return m_savedIn.get(); }
    // Hands the input end over to the caller, who closes it to let the macro read an end of
    // file.
    int releaseInput() { return m_inputWrite.release(); }

private:
    UniqueFd m_outputRead;
    UniqueFd m_inputWrite;
    UniqueFd m_savedIn;
    UniqueFd m_savedOut;
};

// Starts `run` on a thread that never takes a signal, so that the signals which halt a macro
// reach the macro's own thread.
std::thread startWithoutSignals(std::function<void()> run);

// Writes all of `size` bytes to `fd`, going on after interruptions; false when it failed.
bool writeWhole(int fd, const char* data, long size);

} // namespace zarn
