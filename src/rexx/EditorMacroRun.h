#pragma once

#include "rexx/MacroRunner.h"

#include <optional>

namespace zarn {

struct EditorState;
class MacroContext;

// The editor's run of one macro file, short of the output window: a missing file is reported;
// otherwise REXX.ERR (state.programFile) is made anew and receives standard error while
// the macro runs, the outcome is reported through the operator (nothing after a normal end),
// and REXX.ERR stays only after an error. Standard input and output are left to the caller.
// Nothing when the file does not exist.
std::optional<MacroOutcome> runEditorMacro(EditorState& state, MacroRun& run, MacroContext& context,
                                           const QString& path);

} // namespace zarn
