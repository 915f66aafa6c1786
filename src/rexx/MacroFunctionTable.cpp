/*
 * Expands one function list into a table of names and handlers and an array of entry points, so
 * that slot i of both is the same function when registerMacroFunctions pairs them.
 */
#include "rexx/MacroFunctions.h"

#include "rexx/RexxSaa.h"

#include <utility>

namespace zarn {

#define ZARN_MACRO_TABLE_ENTRY(name) MacroFunction{"ZRN_" #name, macro::ZRN_##name},
const std::array<MacroFunction, kMacroFunctionCount> MacroFunctionTable = {
    {ZARN_MACRO_FUNCTIONS(ZARN_MACRO_TABLE_ENTRY)}};
#undef ZARN_MACRO_TABLE_ENTRY

namespace {

using EntryPoint = APIRET(APIENTRY*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

#define ZARN_MACRO_ENTRY_POINT(name) rexx::entryPoint<macro::ZRN_##name>,
constexpr std::array<EntryPoint, kMacroFunctionCount> kEntryPoints = {
    {ZARN_MACRO_FUNCTIONS(ZARN_MACRO_ENTRY_POINT)}};
#undef ZARN_MACRO_ENTRY_POINT

} // namespace

void registerMacroFunctions() {
    for (std::size_t i = 0; i < kMacroFunctionCount; ++i)
        RexxRegisterFunctionExe(MacroFunctionTable[i].name, kEntryPoints[i]);
}

void deregisterMacroFunctions() {
    // The test runs before the decrement, so the unsigned index covers the last slot down to 0
    // without wrapping.
    for (std::size_t i = kMacroFunctionCount; i-- > 0;)
        RexxDeregisterFunction(MacroFunctionTable[i].name);
}

} // namespace zarn
