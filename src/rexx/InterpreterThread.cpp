#include "rexx/InterpreterThread.h"

#include "rexx/RexxInterpreter.h"
#include "userfile/FaultSignal.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zarn::rexx {
namespace {

// On the interpreter's thread: the page of its stack below which a job may not go, kept
// unreadable while the job runs, so that the first touch of it lands in onStackFault.
thread_local volatile std::sig_atomic_t t_interpreterThread = 0;
thread_local std::uintptr_t t_wire = 0;
thread_local volatile std::sig_atomic_t t_wireArmed = 0;
thread_local volatile std::sig_atomic_t t_boundReached = 0;
std::size_t g_page = 0;

struct sigaction g_previousSegv {};

void onStackFault(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (t_interpreterThread && t_wireArmed && address >= t_wire && address < t_wire + g_page) {
        // The rest of the stack stays usable for the way out; the macro stops at its next
        // clause.
        ::mprotect(reinterpret_cast<void*>(t_wire), g_page, PROT_READ | PROT_WRITE);
        t_wireArmed = 0;
        t_boundReached = 1;
        haltCallingThread();
        return;
    }
    passFaultOn(g_previousSegv, signal, info, context);
}

void takeStackFaults() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_page = std::size_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onStackFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGSEGV, &action, &g_previousSegv);
    });
}

// The page kMacroStackBytes below the top of the calling thread's stack, or 0.
std::uintptr_t wirePage() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!known || size <= kMacroStackBytes)
        return 0;
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(low) + size;
    return (top - kMacroStackBytes) & ~(std::uintptr_t(g_page) - 1);
}

struct Job {
    const std::function<void()>* run = nullptr;
    std::exception_ptr failure;
};

void* serve(void* argument) {
    Job& job = *static_cast<Job*>(argument);
    t_interpreterThread = 1;
    // The fault handler needs a stack of its own: the thread's is what ran out.
    static constexpr std::size_t kSignalStack = 128 * 1024;
    void* signalStack = std::malloc(kSignalStack);
    stack_t alternate{};
    alternate.ss_sp = signalStack;
    alternate.ss_size = kSignalStack;
    if (signalStack && ::sigaltstack(&alternate, nullptr) == 0) {
        t_wire = wirePage();
        if (t_wire && ::mprotect(reinterpret_cast<void*>(t_wire), g_page, PROT_NONE) == 0)
            t_wireArmed = 1;
    }
    try {
        (*job.run)();
    } catch (...) {
        job.failure = std::current_exception();
    }
    // The stack may serve another thread next: it goes back whole.
    if (t_wireArmed) {
        t_wireArmed = 0;
        ::mprotect(reinterpret_cast<void*>(t_wire), g_page, PROT_READ | PROT_WRITE);
    }
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    std::free(signalStack);
    return nullptr;
}

std::mutex g_turns; // one job at a time

} // namespace

void onInterpreterThread(const std::function<void()>& run) {
    if (t_interpreterThread) {
        run();
        return;
    }
    takeStackFaults();
    const std::lock_guard turn(g_turns);
    Job job;
    job.run = &run;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kInterpreterStackBytes);
    // The thread starts with the caller's signal mask.
    pthread_t thread;
    const int created = pthread_create(&thread, &attr, serve, &job);
    pthread_attr_destroy(&attr);
    if (created != 0) {
        run(); // no thread to be had: the job runs here, without the bound
        return;
    }
    pthread_join(thread, nullptr);
    if (job.failure)
        std::rethrow_exception(job.failure);
}

bool isInterpreterThread() {
    return t_interpreterThread != 0;
}

bool stackBoundReached() {
    return t_interpreterThread && t_boundReached;
}

} // namespace zarn::rexx
