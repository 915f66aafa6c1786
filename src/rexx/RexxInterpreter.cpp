/*
 * Runs REXX macros through Regina and lets them call back into the program. Both start functions
 * move to an interpreter thread, where start() registers the extra functions and then calls
 * RexxStart. Calls from a macro come back through callHandler, which turns the interpreter's
 * strings into views and copies the handler's answer into the result string. The extra functions
 * live in g_extra, shared by all threads: changes are made under g_extraLock, while a running call
 * only loads the atomic handler.
 */
#include "rexx/RexxInterpreter.h"

#include "rexx/InterpreterThread.h"
#include "rexx/RexxSaa.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace zarn::rexx {
namespace {

constexpr std::size_t kInlineArgs = 8;

// A slot is in use exactly while its handler is non-null, and its name means something only then.
struct ExtraSlot {
    std::atomic<MacroHandler> handler{nullptr};
    char name[64] = {};
};
std::array<ExtraSlot, 4> g_extra;
std::mutex g_extraLock;

// The interpreter takes a plain function pointer, which cannot carry a slot number, so each slot
// gets its own instantiation. The handler is loaded once, so a deregistration between the test and
// the call cannot turn it into null; an empty slot returns 1, a failed call.
template <std::size_t K>
APIRET APIENTRY extraEntryPoint(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    const MacroHandler handler = g_extra[K].handler.load(std::memory_order_relaxed);
    return handler ? callHandler(handler, argc, argv, result) : 1;
}

using EntryPoint = APIRET(APIENTRY*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
// The order matters: element k must be the instantiation for slot k, because registration pairs
// g_extra[k] with it.
constexpr std::array<EntryPoint, 4> kExtraEntryPoints = {extraEntryPoint<0>, extraEntryPoint<1>,
                                                         extraEntryPoint<2>, extraEntryPoint<3>};

// The program's own functions, registered on the thread that is about to run a macro.
void registerExtraFunctionsHere() {
    const std::lock_guard lock(g_extraLock);
    for (std::size_t k = 0; k < g_extra.size(); ++k)
        if (g_extra[k].handler.load())
            RexxRegisterFunctionExe(g_extra[k].name, kExtraEntryPoints[k]);
}

// A null argument starts the macro with no argument at all, while an empty one counts as an
// argument of length zero. With a null instore the interpreter reads the file called name.
StartResult start(const char* name, const QByteArray* argument, PRXSTRING instore) {
    RXSTRING arg;
    LONG argc = 0;
    if (argument) {
        MAKERXSTRING(arg, const_cast<char*>(argument->constData()), ULONG(argument->size()));
        argc = 1;
    }
    registerExtraFunctionsHere();
    SHORT returnCode = 0;
    RXSTRING result;
    // Starting from a null string shows afterwards whether the macro gave a value: null leaves
    // out.result unset, and anything else is a block to be copied and then freed.
    MAKERXSTRING(result, nullptr, 0);
    StartResult out;
    out.code = long(RexxStart(argc, argc ? &arg : nullptr, name, instore, "CMD", RXCOMMAND, nullptr,
                              &returnCode, &result));
    out.returnCode = returnCode;
    if (result.strptr) {
        out.result = QByteArray(result.strptr, qsizetype(result.strlength));
        RexxFreeMemory(result.strptr);
    }
    return out;
}

} // namespace

KeptSignalDispositions::KeptSignalDispositions() {
    for (std::size_t k = 0; k < kInterpreterSignals.size(); ++k)
        sigaction(kInterpreterSignals[k], nullptr, &m_saved[k]);
}

KeptSignalDispositions::~KeptSignalDispositions() {
    for (std::size_t k = 0; k < kInterpreterSignals.size(); ++k)
        sigaction(kInterpreterSignals[k], &m_saved[k], nullptr);
}

APIRET callHandler(MacroHandler handler, ULONG argc, PRXSTRING argv, PRXSTRING result) {
    QByteArrayView inlineArgs[kInlineArgs];
    std::vector<QByteArrayView> manyArgs;
    QByteArrayView* args = inlineArgs;
    if (argc > kInlineArgs) {
        manyArgs.resize(argc);
        args = manyArgs.data();
    }
    // Each argument ends at its first NUL, even when its stated length goes on: "ab", NUL, "cd"
    // with length 5 arrives as "ab". An omitted argument becomes a null view.
    for (ULONG i = 0; i < argc; ++i) {
        const char* text = argv[i].strptr;
        args[i] = text ? QByteArrayView(text, qstrnlen(text, argv[i].strlength)) : QByteArrayView();
    }
    MacroResult answer;
    if (handler(MacroArgs(args, argc), answer) != 0)
        return 1;
    const QByteArrayView text = answer.text();
    const ULONG length = ULONG(text.size());
    // On entry strlength is the room in the buffer, and the closing NUL needs one byte more than
    // the text: 255 characters fit a 256-byte buffer, 256 need a new block. strlength itself is
    // set without the NUL.
    if (!result->strptr || result->strlength < length + 1) {
        char* block = static_cast<char*>(RexxAllocateMemory(length + 1));
        if (!block)
            return 1;
        result->strptr = block;
    }
    std::memcpy(result->strptr, text.data(), length);
    result->strptr[length] = 0;
    result->strlength = length;
    return 0;
}

StartResult startMacroFile(const QByteArray& absolutePath, const QByteArray* argument) {
    StartResult out;
    onInterpreterThread([&] { out = start(absolutePath.constData(), argument, nullptr); });
    return out;
}

StartResult startMacroSource(const char* name, const QByteArray& source) {
    StartResult out;
    onInterpreterThread([&] {
        // Declared first in the lambda, so the dispositions are saved before the interpreter can
        // install its handlers and restored after everything else here is done.
        const KeptSignalDispositions kept;
        RXSTRING instore[2];
        MAKERXSTRING(instore[0], const_cast<char*>(source.constData()), ULONG(source.size()));
        MAKERXSTRING(instore[1], nullptr, 0);
        out = start(name, nullptr, instore);
        // The interpreter hands back the tokenised image of the source in the second string; it
        // is ours to free.
        if (instore[1].strptr)
            RexxFreeMemory(instore[1].strptr);
    });
    return out;
}

void haltCallingThread() {
    RexxSetHalt(LONG(getpid()), LONG(syscall(SYS_gettid)));
}

bool registerExtraFunction(const char* name, MacroHandler handler) {
    const std::lock_guard lock(g_extraLock);
    for (std::size_t k = 0; k < g_extra.size(); ++k) {
        ExtraSlot& slot = g_extra[k];
        if (slot.handler.load() && std::strcmp(slot.name, name) != 0)
            continue;
        // The name must leave room for its NUL: 63 characters fit, 64 are refused.
        if (std::strlen(name) >= sizeof slot.name)
            return false;
        std::strcpy(slot.name, name);
        slot.handler.store(handler);
        if (!isInterpreterThread())
            return true; // registered on the thread of each macro run
        const KeptSignalDispositions kept;
        // A refusal still counts as success when the name is already known on this thread.
        return RexxRegisterFunctionExe(name, kExtraEntryPoints[k]) == RXFUNC_OK ||
               RexxQueryFunction(name) == RXFUNC_OK;
    }
    return false;
}

// Only the calling thread's registration is removed. A macro on another thread may still know the
// name; its entry point then finds the empty slot and the call fails.
void deregisterExtraFunction(const char* name) {
    if (isInterpreterThread()) {
        const KeptSignalDispositions kept;
        RexxDeregisterFunction(name);
    }
    const std::lock_guard lock(g_extraLock);
    for (ExtraSlot& slot : g_extra) {
        if (slot.handler.load() && std::strcmp(slot.name, name) == 0) {
            slot.handler.store(nullptr);
            slot.name[0] = 0;
        }
    }
}

} // namespace zarn::rexx
