#include "rexx/MacroCommands.h"

#include "userfile/EditorState.h"

// PENDING ADAPTER: the file store (save, pack, board activity, area lists) and the user
// editing subsystem (sort by keys, apply template) are not in this tree yet. Until they are,
// the four commands answer failure, so a macro sees "ERROR" rather than a silent success, and
// the runner starts without area names.
namespace zarn {

bool saveUsersForMacro(EditorState&) {
    return false;
}

bool packUsersForMacro(EditorState&) {
    return false;
}

bool sortUsersForMacro(EditorState&, const MacroSortKeys&) {
    return false;
}

bool applyTemplateForMacro(EditorState&, std::size_t, QByteArrayView) {
    return false;
}

void loadAreasForMacroRun(EditorState&) {}

} // namespace zarn
