#pragma once

#include "edit/EditorState.h"
#include "rexx/MacroCall.h"
#include "rexx/MacroContext.h"
#include "userfile/UserList.h"

#include <cstdint>

// What every ZRN_ function shares: the argument count check, the "ERROR" default, the search
// for the live state and the user index.
namespace zarn::macro {

inline constexpr QByteArrayView kError = "ERROR";
inline constexpr QByteArrayView kOk = "OK";

// The valid user index the text names, or -1.
std::int64_t userIndex(const EditorState& state, QByteArrayView text);

// Runs `work(state, index)` for a function of `Count` arguments whose first one is a user
// index; the answer stays "ERROR" without a state or a valid index.
template <std::size_t Count, typename Work>
int onUser(const MacroArgs& args, MacroResult& result, Work work) {
    if (args.count() != Count)
        return 1;
    result.set(kError);
    EditorState* state = findEditorState();
    if (!state)
        return 0;
    const std::int64_t index = userIndex(*state, args[0]);
    if (index < 0)
        return 0;
    work(*state, std::size_t(index));
    return 0;
}

// A query of one argument: `read(record, entry, result)` writes the value.
template <typename Read> int query(const MacroArgs& args, MacroResult& result, Read read) {
    return onUser<1>(args, result, [&](EditorState& state, std::size_t i) {
        result.set({});
        read(state.readRecord(i), state.entries[i], result);
    });
}

// A set function: `store(state, index)` changes the record and answers whether the value was
// understood ("OK"); the entry is refreshed either way.
template <std::size_t Count, typename Store>
int set(const MacroArgs& args, MacroResult& result, Store store) {
    return onUser<Count>(args, result, [&](EditorState& state, std::size_t i) {
        if (store(state, i))
            result.set(kOk);
        refreshEntry(state, i);
    });
}

} // namespace zarn::macro
