#pragma once

#include <cstddef>
#include <functional>

// The threads the REXX interpreter runs on. Regina bounds neither the nesting of a macro's
// calls nor its own use of the stack: a macro that recurses without end runs its thread out of
// stack and the process dies of SIGSEGV. So every call into the interpreter runs on a thread of
// its own whose stack is larger than a thread's default, and a macro that uses more than
// kMacroStackBytes of it is halted at its next clause. Each call gets a new thread: a halt
// leaves Regina's state on a thread so that later macros there no longer run their commands.
namespace zarn::rexx {

// The interpreter thread's stack, and how much of it a macro may use: about 38,000 nested
// CALLs or 18,000 nested function calls (a thread's default of 8 MB ends the process at about
// 19,000 CALLs). The rest is room for the clause that is running when the bound is reached and
// for the interpreter's way out of the nesting.
inline constexpr std::size_t kInterpreterStackBytes = std::size_t(24) << 20;
inline constexpr std::size_t kMacroStackBytes = std::size_t(16) << 20;

// Runs `job` on a new interpreter thread, with the caller's signal mask, and returns when it
// has ended; called on such a thread itself, runs it at once. Callers take turns.
void onInterpreterThread(const std::function<void()>& job);
bool isInterpreterThread();

// True on an interpreter thread once its job has used more than kMacroStackBytes of stack; the
// interpreter was then told to halt.
bool stackBoundReached();

} // namespace zarn::rexx
