/*
 * Keeps the external functions in one list and derives the rest by passing different macros as X:
 * a prototype per name, the number of names and, where the table is defined, its rows and the
 * entry points. A name added to the list also needs a definition of macro::ZRN_ plus that name, or
 * linking fails. The spelling in the list is the spelling registered, so changing it changes the
 * name macros have to call. The list is a single preprocessor line: each item but the last ends in
 * a backslash, and a // comment inside it would swallow the items after it.
 */
#pragma once

#include "rexx/MacroCall.h"

#include <array>

// The external functions a macro calls, in the order they are registered; their number is
// kMacroFunctionCount.
#define ZARN_MACRO_FUNCTIONS(X)                                                                    \
    X(ClearWindow)                                                                                 \
    X(QueryIndex)                                                                                  \
    X(QueryName)                                                                                   \
    X(QueryAlias)                                                                                  \
    X(QueryLocation)                                                                               \
    X(QueryPhone)                                                                                  \
    X(QueryLastRead)                                                                               \
    X(QueryPassword)                                                                               \
    X(QuerySysCalls)                                                                               \
    X(QueryHelpLevel)                                                                              \
    X(QueryVideo)                                                                                  \
    X(QueryNulls)                                                                                  \
    X(QueryBits)                                                                                   \
    X(QueryBits2)                                                                                  \
    X(QueryPriviledge)                                                                             \
    X(QueryTimeToday)                                                                              \
    X(QueryFlags)                                                                                  \
    X(QueryScreen)                                                                                 \
    X(QueryCredit)                                                                                 \
    X(QueryDebit)                                                                                  \
    X(QueryExpiryInfo)                                                                             \
    X(QueryLastCallDate)                                                                           \
    X(QueryKeys)                                                                                   \
    X(QueryLanguage)                                                                               \
    X(QueryProtocol)                                                                               \
    X(QueryUploads)                                                                                \
    X(QueryDownloads)                                                                              \
    X(QueryDownloadsToday)                                                                         \
    X(QueryLastMsgArea)                                                                            \
    X(QueryLastFileArea)                                                                           \
    X(QueryCompressor)                                                                             \
    X(QueryExtra)                                                                                  \
    X(QueryUserCount)                                                                              \
    X(QuerySelectedUser)                                                                           \
    X(SetName)                                                                                     \
    X(SetAlias)                                                                                    \
    X(SetLocation)                                                                                 \
    X(SetPhone)                                                                                    \
    X(SetLastRead)                                                                                 \
    X(SetPassword)                                                                                 \
    X(SetSysCalls)                                                                                 \
    X(SetHelpLevel)                                                                                \
    X(SetVideo)                                                                                    \
    X(SetNulls)                                                                                    \
    X(SetBits)                                                                                     \
    X(SetBits2)                                                                                    \
    X(SetPriviledge)                                                                               \
    X(SetTimeToday)                                                                                \
    X(SetFlags)                                                                                    \
    X(SetScreen)                                                                                   \
    X(SetCredit)                                                                                   \
    X(SetDebit)                                                                                    \
    X(SetExpiryInfo)                                                                               \
    X(SetLastCallDate)                                                                             \
    X(SetKeys)                                                                                     \
    X(SetLanguage)                                                                                 \
    X(SetProtocol)                                                                                 \
    X(SetUploads)                                                                                  \
    X(SetDownloads)                                                                                \
    X(SetDownloadsToday)                                                                           \
    X(SetLastMsgArea)                                                                              \
    X(SetLastFileArea)                                                                             \
    X(SetCompressor)                                                                               \
    X(SetExtra)                                                                                    \
    X(ApplyTemplate)                                                                               \
    X(SaveUsers)                                                                                   \
    X(SortUsers)                                                                                   \
    X(PackUsers)

namespace zarn {

namespace macro {
// One prototype per list item: X(ClearWindow) becomes int ZRN_ClearWindow(const MacroArgs&,
// MacroResult&). The call's arguments come in through the first parameter and the answer goes out
// through the second. A function built on onUser returns 1 for a wrong number of arguments and 0
// otherwise; a missing editor state or an invalid index also returns 0, with "ERROR" as the
// answer.
#define ZARN_DECLARE_MACRO_FUNCTION(name) int ZRN_##name(const MacroArgs&, MacroResult&);
// The semicolon belongs to the helper macro, so none follows here. The helper is undefined right
// after its use, which keeps it out of the files that include this header.
ZARN_MACRO_FUNCTIONS(ZARN_DECLARE_MACRO_FUNCTION)
#undef ZARN_DECLARE_MACRO_FUNCTION
} // namespace macro

// One row of the table. The rows are brace initialised in member order, name first, so reordering
// the members means changing the macro that writes the rows as well.
struct MacroFunction {
    // Points to a string literal joined from "ZRN_" and the list item, such as "ZRN_QueryName". It
    // lives as long as the program and nothing has to free it. Registration and removal both go by
    // this name.
    const char* name;
    // The C++ function itself, which is not what the interpreter is given: registration passes the
    // entry point of the same slot, instantiated from this same handler.
    MacroHandler handler;
};

// Each item turns into +1 whatever its name, so a list of three names would read 0 +1 +1 +1 and
// give 3. The leading 0 gives even an empty list a valid value.
#define ZARN_COUNT_MACRO_FUNCTION(name) +1
// Has to be a compile-time constant because it sizes both arrays. Taken from the list, it stays in
// step with them: a number kept by hand would fail to compile when too small and leave empty rows
// at the end when too large.
inline constexpr std::size_t kMacroFunctionCount =
    0 ZARN_MACRO_FUNCTIONS(ZARN_COUNT_MACRO_FUNCTION);
#undef ZARN_COUNT_MACRO_FUNCTION

// Name and handler of every function, in registration order.
extern const std::array<MacroFunction, kMacroFunctionCount> MacroFunctionTable;

// Registers all of them for macros started afterwards on the calling thread, and removes them.
void registerMacroFunctions();
// Removes by name alone, last row first, the reverse of registration. It walks the whole table
// each time, so it does not depend on how far an earlier registration got.
void deregisterMacroFunctions();

} // namespace zarn
