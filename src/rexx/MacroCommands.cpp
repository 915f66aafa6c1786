/*
 * Runs the list-wide macro operations on the editor state by calling the store, sort, template and
 * area code. Save and sort pass store warnings on through warnStoreReport.
 */
#include "rexx/MacroCommands.h"

#include "areas/AreaFile.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/Sort.h"
#include "edit/Templates.h"
#include "userfile/BoardActivity.h"
#include "userfile/PackUsers.h"
#include "userfile/SaveUsers.h"
#include "userfile/StoreMerge.h"

namespace zarn {

bool saveUsersForMacro(EditorState& state) {
    saveUserFile(state);
    // A list still marked modified after the save counts as a failure, both for the warning and
    // for the answer.
    warnStoreReport(state, state.modified != 0);
    return !state.modified;
}

bool packUsersForMacro(EditorState& state) {
    return packUsersQuiet(state);
}

bool sortUsersForMacro(EditorState& state, const MacroSortKeys& keys) {
    if (boardActive(state.settings))
        return false;
    // The sort starts from the file as it is now, so that the save after it undoes nothing the
    // board did meanwhile.
    state.lastStore.clear();
    if (!mergeFileAsItIsNow(state, state.settings.userBbs, QStringLiteral("the users were not sorted"),
                            MergeCheck::EveryUser)) {
        warnStoreReport(state, true);
        return false;
    }
    // Checked after the merge, so that records just taken in from the file are covered too; a
    // refusal leaves the list unsorted.
    if (refuseImplausibleRecords(state)) {
        warnStoreReport(state, true);
        return false;
    }
    SortSpec sortSpec;
    sortSpec.ascending = keys.ascending ? 1 : 0;
    sortSpec.primary = keys.primary;
    sortSpec.secondary = keys.secondary;
    return sortUsersBy(state, sortSpec);
}

bool applyTemplateForMacro(EditorState& state, std::size_t index, QByteArrayView section) {
    // The index is not checked here, so it must be valid. The user is marked changed whatever the
    // template then does.
    state.entries[index].changed = 1;
    applyTemplate(state, index, section, state.programFile(QLatin1String(kTemplateFileName)));
    return true;
}

void loadAreasForMacroRun(EditorState& state) {
    loadFileAreas(state);
    loadMsgAreas(state);
}

} // namespace zarn
