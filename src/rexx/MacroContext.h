#pragma once

namespace zarn {

struct EditorState;

// What the macro functions reach while a macro runs. The caller of runMacro supplies it and
// decides when the editor state is reachable: the headless runner for the whole run, the
// editor only while its macro output window exists.
class MacroContext {
public:
    virtual ~MacroContext() = default;

    // The live editor state, or nullptr while the functions must not reach it.
    virtual EditorState* editorState() = 0;
    // Empties the output window's pane (ZRN_ClearWindow); false when there is none.
    virtual bool clearOutputWindow() { return false; }
};

// A context whose state is reachable for the whole run and which has no output window.
class WholeRunContext : public MacroContext {
public:
    explicit WholeRunContext(EditorState& state) : m_state(state) {}
    EditorState* editorState() override { return &m_state; }

private:
    EditorState& m_state;
};

// The state the macro running on the calling thread may reach, or nullptr outside a run.
EditorState* findEditorState();
// The context of the macro running on the calling thread, or nullptr.
MacroContext* currentMacroContext();

// Makes `context` the calling thread's context for the lifetime of the scope.
class MacroContextScope {
public:
    explicit MacroContextScope(MacroContext& context);
    ~MacroContextScope();
    MacroContextScope(const MacroContextScope&) = delete;
    MacroContextScope& operator=(const MacroContextScope&) = delete;

private:
    MacroContext* m_previous;
};

} // namespace zarn
