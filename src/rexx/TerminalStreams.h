#pragma once

#include "rexx/MacroStreams.h"
#include "rexx/MacroText.h"
#include "rexx/OutputPipeReader.h"

#include <atomic>
#include <memory>

namespace zarn {

class InputForwarder;

// A macro run from a terminal or a cron job: while it lives, what the macro writes reaches the
// process's standard output, and what arrives on standard input reaches the macro, through
// pipes of this program, so that a failed write is seen. With `Conversion::Locale` the output
// is in the locale's character set and the input reaches the macro in code page 437; with
// `Conversion::None` the bytes pass as they are. Call finish() when the macro has ended.
class TerminalStreams {
public:
    enum class Conversion { Locale, None };

    explicit TerminalStreams(Conversion conversion = Conversion::Locale);
    ~TerminalStreams();
    TerminalStreams(const TerminalStreams&) = delete;
    TerminalStreams& operator=(const TerminalStreams&) = delete;

    // False when the pipes could not be made: the macro then uses the handles unconverted.
    bool isOpen() const { return m_streams.isOpen(); }
    // Writes out the rest of the macro's output and puts the handles back.
    void finish();

    // After finish(): the errno of the first write to standard output that failed (what the
    // macro wrote from then on was dropped), 0 when every write succeeded.
    int outputError() const { return m_outputError; }
    // After finish(): how many characters of the input the code page cannot hold reached the
    // macro as "?".
    qsizetype replacedInput() const { return m_replacedInput; }

private:
    MacroStreams m_streams;
    Conversion m_conversion;
    macrotext::ToLocale m_toLocale;
    std::unique_ptr<OutputPipeReader> m_reader;
    std::unique_ptr<InputForwarder> m_forwarder;
    std::atomic<int> m_outputError{0};
    qsizetype m_replacedInput = 0;
};

} // namespace zarn
