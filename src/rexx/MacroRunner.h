#pragma once

#include <QByteArray>
#include <QString>

#include "userfile/UniqueFd.h"

#include <atomic>
#include <mutex>
#include <optional>

#include <pthread.h>

namespace zarn {

class MacroContext;

inline constexpr long kMacroHalted = -4;
// REXX error 11, "Control stack full": the macro's calls nested deeper than the interpreter's
// stack allows, and it was stopped.
inline constexpr long kMacroStackFull = -11;

// How a macro ended: 0 normally, kMacroHalted when halted, otherwise minus the REXX error
// number (a wrong argument count to a ZRN_ function is error 40).
struct MacroOutcome {
    long code = 0;
    std::optional<QByteArray> result; // the value of the macro's EXIT or RETURN

    bool normal() const { return code == 0; }
    bool halted() const { return code == kMacroHalted; }
    bool failed() const { return !normal() && !halted(); }
};

// The handle of one macro run, through which another thread halts it.
class MacroRun {
public:
    // Stops the macro running under this handle, also one looping without calling any function.
    // Callable from any thread; does nothing when no macro runs under this handle.
    void haltMacro();
    bool isRunning() const;
    // With true, a halt also ends the macro's standard input (the editor's pipe from the output
    // window): a macro waiting in PULL then reads an end of file and stops at its next clause.
    void setInputEndsOnHalt(bool ends) { m_inputEndsOnHalt.store(ends); }

private:
    friend MacroOutcome runMacro(MacroRun&, MacroContext&, const QString&, const QByteArray*);

    mutable std::mutex m_lock;
    bool m_running = false;
    pthread_t m_thread{};
    std::atomic<bool> m_haltRequested{false};
    std::atomic<bool> m_inputEndsOnHalt{false};
};

// Runs the macro file `path` on the interpreter's thread and returns when it has ended. The ZRN_
// functions are registered for this run only and reach the editor through `context`; the
// macro gets `argument` as its argument string when one is given. SAY, PULL and the
// interpreter's error messages use the process's standard handles as they are. The signal
// dispositions are as before afterwards, and the macro runs with the calling thread's signal
// mask. One macro runs at a time in the process; a second caller waits.
MacroOutcome runMacro(MacroRun& run, MacroContext& context, const QString& path,
                      const QByteArray* argument = nullptr);

// The editor's message for an outcome; none after a normal end.
std::optional<QString> macroOutcomeMessage(const MacroOutcome& outcome);
inline const char* const kMacroMissingText = "The specified REXX Macro does not exist!";
inline const char* const kMacroOutcomeTitle = "Zarn/PM Professional";

// REXX.ERR, the file that receives a macro's error output in the editor: created anew for each
// run, removed again after a normal or halted end, kept after an error.
inline constexpr const char* kMacroErrorFileName = "REXX.ERR";

class MacroErrorFile {
public:
    explicit MacroErrorFile(QString path = QLatin1String(kMacroErrorFileName));
    ~MacroErrorFile();
    MacroErrorFile(const MacroErrorFile&) = delete;
    MacroErrorFile& operator=(const MacroErrorFile&) = delete;

    // Removes an old file and creates an empty one; false when it cannot be created, and the
    // run then goes on without it.
    bool open();
    int descriptor() const { return m_fd.get(); }
    // What has been written into the file so far (its first 64 KiB), as the locale's text.
    QString text() const;
    // Closes the file, and removes it unless the macro failed.
    void finish(const MacroOutcome& outcome);

private:
    QString m_path;
    UniqueFd m_fd;
};

} // namespace zarn
