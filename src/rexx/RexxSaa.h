#pragma once

// The interpreter's SAA API. Only the macro host's own files include this header.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "rexx/MacroCall.h"

namespace zarn::rexx {

// Runs `handler` for one call from the interpreter: converts the arguments, and writes the
// answer into the interpreter's result buffer (a larger block when it would not fit).
APIRET callHandler(MacroHandler handler, ULONG argc, PRXSTRING argv, PRXSTRING result);

// One entry point per handler, as the interpreter calls it.
template <MacroHandler H>
APIRET APIENTRY entryPoint(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    return callHandler(H, argc, argv, result);
}

} // namespace zarn::rexx
