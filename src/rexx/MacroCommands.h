#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// The whole-list operations the macro commands run, reached through this one seam: saving and
// packing belong to the file store, sorting and templates to the user editing subsystem.
namespace zarn {

struct EditorState;

// Sort keys of ZRN_SortUsers: 101 to 107 primary, 108 to 114 secondary, 0 none.
struct MacroSortKeys {
    bool ascending = false;
    std::uint16_t primary = 0;
    std::uint16_t secondary = 0;
};

// saveUserFile with no question; true when the list is no longer marked modified.
bool saveUsersForMacro(EditorState& state);
// The unattended pack; true when the packed file was written and the list reloaded.
bool packUsersForMacro(EditorState& state);
// Refuses while the board is active; true when the list was sorted and re-indexed.
bool sortUsersForMacro(EditorState& state, const MacroSortKeys& keys);
// Marks user `index` changed and applies the template section named by its whole header line
// from ZARNPM.TPL in the current directory; true for every valid index.
bool applyTemplateForMacro(EditorState& state, std::size_t index, QByteArrayView section);

// Fills the file and message area name lists (warnings go to the operator).
void loadAreasForMacroRun(EditorState& state);

} // namespace zarn
