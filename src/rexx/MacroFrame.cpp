/*
 * Checks a user index given as text against userCount, answering -1 when it lies outside.
 */
#include "rexx/MacroFrame.h"

#include "userfile/Vocabulary.h"

namespace zarn::macro {

std::int64_t userIndex(const EditorState& state, QByteArrayView text) {
    const std::int64_t index = decimalNumber(text);
    return index >= 0 && index < state.userCount ? index : -1;
}

} // namespace zarn::macro
