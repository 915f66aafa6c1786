/*
 * Turns macro calls that act on the user list into the matching ...ForMacro operations and answers
 * through `result`. In the save, sort and pack functions a failed operation still returns 0, with
 * kError as its answer; 1 is kept for a wrong argument count.
 */
#include "rexx/MacroCommands.h"
#include "rexx/MacroFrame.h"
#include "rexx/MacroFunctions.h"

#include "edit/Sort.h"
#include "userfile/Vocabulary.h"

namespace zarn::macro {
namespace {

// The key code of a sort word, or 0 for an unknown word.
std::uint16_t sortKey(QByteArrayView word, bool secondary) {
    return sortKeyFromWord(word, secondary).value_or(0);
}

} // namespace

int ZRN_ApplyTemplate(const MacroArgs& args, MacroResult& result) {
    return onUser<2>(args, result, [&](EditorState& state, std::size_t i) {
        if (applyTemplateForMacro(state, i, args[1]))
            result.set(kOk);
    });
}

int ZRN_SaveUsers(const MacroArgs&, MacroResult& result) {
    // Set first, so that every way out without success, such as no reachable editor state, already
    // answers an error.
    result.set(kError);
    if (EditorState* state = findEditorState()) {
        if (saveUsersForMacro(*state))
            result.set(kOk);
    }
    return 0;
}

int ZRN_SortUsers(const MacroArgs& args, MacroResult& result) {
    if (args.count() < 2)
        return 1;
    result.set(kError);
    MacroSortKeys keys;
    // Any word other than ASCENDING, in whatever case, leaves this false.
    keys.ascending = equalsIgnoringCase(args[0], "ASCENDING");
    keys.primary = sortKey(args[1], false);
    if (args.count() >= 3)
        keys.secondary = sortKey(args[2], true);
    // An unknown primary word ends the call with kError, while an unknown secondary word only
    // becomes 0, meaning no secondary key.
    if (!keys.primary)
        return 0;
    EditorState* state = findEditorState();
    if (state && sortUsersForMacro(*state, keys))
        result.set(kOk);
    return 0;
}

int ZRN_PackUsers(const MacroArgs& args, MacroResult& result) {
    if (args.count() != 0)
        return 1;
    result.set(kError);
    if (EditorState* state = findEditorState()) {
        if (packUsersForMacro(*state))
            result.set(kOk);
    }
    return 0;
}

} // namespace zarn::macro
