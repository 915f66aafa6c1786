#pragma once

#include "rexx/MacroRunner.h"

#include <QString>

#include <optional>

namespace zarn {

struct EditorState;
class PendingOutput;

// The output window of a macro run, as the run sees it. Every call comes from the thread that
// runs the macro.
class MacroOutputView {
public:
    virtual ~MacroOutputView() = default;
    // Shows the window on `output`; SEND writes to the non-blocking `inputFd`, F3 halts the
    // macro. Returns once the window exists; false when it could not be shown.
    virtual bool openOutput(PendingOutput& output, int inputFd) = 0;
    // Empties the pane (ZRN_ClearWindow), together with what is waiting to be shown.
    virtual bool clearOutput() = 0;
    // Shows everything still waiting, keeps the text and `outcome` as the last output, and
    // closes the window; returns when it is gone.
    virtual void closeOutput(const QString& outcome) = 0;
};

// The editor's run of one macro file: a missing file is reported; otherwise REXX.ERR
// (state.programFile) is made anew and receives standard error, standard output and input are
// pipes to and from the output window of `view` while the macro runs, the outcome is reported
// through the operator (nothing after a normal end), and REXX.ERR stays only after an error.
// Nothing when the file does not exist.
std::optional<MacroOutcome> runEditorMacro(EditorState& state, MacroRun& run, MacroOutputView& view,
                                           const QString& path);

// The line that ends a run's kept output.
QString macroOutcomeLine(const MacroOutcome& outcome);

} // namespace zarn
