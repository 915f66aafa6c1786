#include "rexx/MacroRunner.h"

#include "rexx/InterpreterThread.h"
#include "rexx/MacroContext.h"
#include "rexx/MacroFunctions.h"
#include "rexx/MacroStreams.h"
#include "rexx/RexxInterpreter.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace zarn {
namespace {

// The signals the interpreter turns into a halt.
constexpr auto kHaltSignals = rexx::kInterpreterSignals;

std::mutex g_oneRunAtATime;

// Set only on the thread of the running macro, and only while RexxStart runs.
thread_local volatile std::sig_atomic_t t_accepting = 0;
thread_local volatile std::sig_atomic_t t_haltsRaised = 0;

// The running macro's thread, for a halt signal that the process got on another thread.
std::atomic<bool> g_runActive{false};
std::atomic<pthread_t> g_macroThread{};
std::atomic<int> g_forwarding{0};

// While a run whose input ends on a halt runs: /dev/null, put in place of handle 0 on a halt.
// A read that waits for input goes on waiting after the signal, and would keep the macro from
// its next clause.
thread_local volatile std::sig_atomic_t t_nullInput = -1;

void onHaltSignal(int signal) {
    const int savedErrno = errno;
    if (t_accepting) {
        t_haltsRaised = t_haltsRaised + 1;
        rexx::haltCallingThread();
        if (t_nullInput >= 0)
            ::dup2(t_nullInput, 0);
    } else {
        g_forwarding.fetch_add(1);
        if (g_runActive.load() && !pthread_equal(g_macroThread.load(), pthread_self()))
            pthread_kill(g_macroThread.load(), signal);
        g_forwarding.fetch_sub(1);
    }
    errno = savedErrno;
}

sigset_t haltSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kHaltSignals)
        sigaddset(&set, s);
    return set;
}

// Takes every halt signal still pending for this thread (they are blocked here), so none can
// reach the dispositions that are restored next.
void discardPendingHaltSignals(const sigset_t& set) {
    const timespec zero{0, 0};
    while (sigtimedwait(&set, nullptr, &zero) > 0) {
    }
}

// A halt that reached the interpreter after the macro's last clause (or a second one after the
// first had stopped it) would stop the next macro on this thread at once; a macro that traps
// it takes it away quietly. Run after every run that raised a halt.
void clearLeftOverHalt() {
    rexx::startMacroSource("ZARNCLEARHALT",
                           QByteArrayLiteral("signal on halt\nexit 0\nhalt: exit 0\n"));
}

// The thread's signal mask and the halt signals' dispositions as they were before the run; the
// dispositions go back first, so that no halt unblocked by the mask reaches the run's handler.
class SignalGuard {
public:
    // After the interpreter has set up its own handlers for this thread.
    void install() {
        struct sigaction action {};
        action.sa_handler = onHaltSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: a halt also ends a PULL that waits for input
        for (int s : kHaltSignals)
            sigaction(s, &action, nullptr);
    }

private:
    struct KeptMask {
        KeptMask() { pthread_sigmask(SIG_SETMASK, nullptr, &saved); }
        ~KeptMask() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
        sigset_t saved{};
    };
    // Destroyed in reverse order: the dispositions go back before the mask.
    KeptMask m_mask;
    rexx::KeptSignalDispositions m_dispositions;
};

} // namespace

void MacroRun::haltMacro() {
    const std::lock_guard lock(m_lock);
    if (!m_running)
        return;
    m_haltRequested.store(true);
    pthread_kill(m_thread, SIGINT);
}

bool MacroRun::isRunning() const {
    const std::lock_guard lock(m_lock);
    return m_running;
}

MacroOutcome runMacro(MacroRun& run, MacroContext& context, const QString& path,
                      const QByteArray* argument) {
    const std::lock_guard oneRun(g_oneRunAtATime);
    const QByteArray absolutePath = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    MacroOutcome outcome;
    rexx::onInterpreterThread([&] {
        const sigset_t haltSet = haltSignalSet();
        SignalGuard signals;
        pthread_sigmask(SIG_BLOCK, &haltSet, nullptr);

        registerMacroFunctions();
        signals.install();
        run.m_haltRequested.store(false);
        {
            const std::lock_guard lock(run.m_lock);
            run.m_running = true;
            run.m_thread = pthread_self();
        }
        g_macroThread.store(pthread_self());
        g_runActive.store(true);

        rexx::StartResult started;
        const UniqueFd nullInput(run.m_inputEndsOnHalt.load()
                                     ? ::open("/dev/null", O_RDONLY | O_CLOEXEC)
                                     : -1);
        t_nullInput = nullInput.get();
        {
            const MacroContextScope scope(context);
            t_haltsRaised = 0;
            t_accepting = 1;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (run.m_haltRequested.load()) {
                t_haltsRaised = 1;
                rexx::haltCallingThread();
            }
            pthread_sigmask(SIG_UNBLOCK, &haltSet, nullptr);
            started = rexx::startMacroFile(absolutePath, argument);
            pthread_sigmask(SIG_BLOCK, &haltSet, nullptr);
            t_accepting = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        t_nullInput = -1;
        // Stopped for using too much stack: an error of the macro, whatever it made of the halt.
        const bool stackFull = rexx::stackBoundReached();
        if (stackFull)
            t_haltsRaised = t_haltsRaised + 1;

        {
            const std::lock_guard lock(run.m_lock);
            run.m_running = false;
        }
        g_runActive.store(false);
        while (g_forwarding.load() != 0)
            sched_yield();
        discardPendingHaltSignals(haltSet);
        if (t_haltsRaised)
            clearLeftOverHalt();
        deregisterMacroFunctions();

        outcome.code = started.code;
        outcome.result = std::move(started.result);
        if (stackFull) {
            outcome.code = kMacroStackFull;
            outcome.result.reset();
            const QByteArray line = "Error 11 running \"" + absolutePath +
                                    "\": Control stack full: its calls nested deeper than the " +
                                    QByteArray::number(qulonglong(rexx::kMacroStackBytes >> 20)) +
                                    " MB of stack a macro may use, so it was stopped\n";
            std::fflush(stderr);
            writeWhole(2, line.constData(), line.size());
        }
    });
    return outcome;
}

std::optional<QString> macroOutcomeMessage(const MacroOutcome& outcome) {
    if (outcome.normal())
        return std::nullopt;
    if (outcome.halted())
        return QStringLiteral("REXX Macro halted.");
    return QStringLiteral("REXX Error!\nRexxStart return code = %1.\n\nThe file REXX.ERR contains "
                          "the error cause.\n\n")
        .arg(outcome.code < 0 ? -outcome.code : outcome.code);
}

MacroErrorFile::MacroErrorFile(QString path) : m_path(std::move(path)) {}

MacroErrorFile::~MacroErrorFile() = default;

bool MacroErrorFile::open() {
    QFile::remove(m_path);
    m_fd.reset(::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                      0644));
    return m_fd.isOpen();
}

QString MacroErrorFile::text() const {
    if (!m_fd.isOpen())
        return {};
    constexpr qsizetype kMost = 64 * 1024;
    QByteArray bytes(kMost, Qt::Uninitialized);
    const ssize_t got = ::pread(m_fd.get(), bytes.data(), std::size_t(kMost), 0);
    bytes.resize(got > 0 ? qsizetype(got) : 0);
    return QString::fromLocal8Bit(bytes);
}

void MacroErrorFile::finish(const MacroOutcome& outcome) {
    if (!m_fd.isOpen())
        return;
    m_fd.reset();
    if (!outcome.failed())
        QFile::remove(m_path);
}

} // namespace zarn
