#pragma once

#include <csignal>

namespace zarn {

// For a handler of a fault signal (SIGSEGV, SIGBUS) that takes only the faults it knows: hands
// any other fault on as the program would have had it, to `previous` (the disposition the
// handler replaced). With no handler before, the default comes back, and the fault, repeated on
// return, ends the process.
inline void passFaultOn(const struct sigaction& previous, int signal, siginfo_t* info,
                        void* context) {
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
    } else {
        ::signal(signal, SIG_DFL);
    }
}

} // namespace zarn
