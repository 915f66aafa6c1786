#pragma once

#include "rexx/MacroStreams.h"
#include "rexx/MacroText.h"
#include "rexx/OutputPipeReader.h"

#include <memory>

namespace zarn {

class InputForwarder;

// A macro run from a terminal or a cron job: while it lives, what the macro writes reaches the
// process's standard output in the locale's character set, and what arrives on standard input
// reaches the macro in code page 437. Call finish() when the macro has ended.
class TerminalStreams {
public:
    TerminalStreams();
    ~TerminalStreams();
    TerminalStreams(const TerminalStreams&) = delete;
    TerminalStreams& operator=(const TerminalStreams&) = delete;

    // False when the pipes could not be made: the macro then uses the handles unconverted.
    bool isOpen() const { return m_streams.isOpen(); }
    // Writes out the rest of the macro's output and puts the handles back.
    void finish();

private:
    MacroStreams m_streams;
    macrotext::ToLocale m_toLocale;
    std::unique_ptr<OutputPipeReader> m_reader;
    std::unique_ptr<InputForwarder> m_forwarder;
};

} // namespace zarn
