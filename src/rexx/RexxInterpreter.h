#pragma once

#include "rexx/MacroCall.h"

#include <QByteArray>

#include <array>
#include <csignal>
#include <optional>

// The calls into the REXX interpreter (Regina). Every run happens on an interpreter thread of
// its own (InterpreterThread.h), whichever thread calls. Regina keeps registrations per thread
// (a function registered on one thread is unknown to a macro started on another), so the
// functions registered here are registered again on each run's thread. Halts act on the
// calling thread.
namespace zarn::rexx {

// The signals the interpreter takes: it installs handlers of its own for them on its first call
// on a thread, leaves them there, and turns them into a halt.
inline constexpr std::array<int, 3> kInterpreterSignals = {SIGINT, SIGTERM, SIGHUP};

// Keeps the dispositions of the interpreter's signals as they are when it is made and puts
// them back when it goes.
class KeptSignalDispositions {
public:
    KeptSignalDispositions();
    ~KeptSignalDispositions();
    KeptSignalDispositions(const KeptSignalDispositions&) = delete;
    KeptSignalDispositions& operator=(const KeptSignalDispositions&) = delete;

private:
    std::array<struct sigaction, kInterpreterSignals.size()> m_saved{};
};

// What RexxStart gave back: 0 after a normal end, -4 when halted, otherwise minus the REXX
// error number. `result` is the macro's EXIT or RETURN value, when it gave one.
struct StartResult {
    long code = 0;
    short returnCode = 0;
    std::optional<QByteArray> result;
};

// Runs the macro file at `absolutePath` (in the file system's encoding) as a command with the
// environment "CMD", with one argument string when `argument` is given.
StartResult startMacroFile(const QByteArray& absolutePath, const QByteArray* argument);

// Runs a macro given as source text, as startMacroFile does, and leaves the signal
// dispositions as they were.
StartResult startMacroSource(const char* name, const QByteArray& source);

// Sets the halt condition of the interpreter on the calling thread: the macro running on it
// stops at its next clause, or the next one started on it stops at once. Safe to call from a
// signal handler running on the macro's thread.
void haltCallingThread();

// Registers a function of the program's own under `name` for the macros run from now on (at
// once when called on an interpreter thread); at most four such functions at a time. False
// when there is no free place or the interpreter refused it. Both leave the signal
// dispositions as they were.
bool registerExtraFunction(const char* name, MacroHandler handler);
void deregisterExtraFunction(const char* name);

} // namespace zarn::rexx
