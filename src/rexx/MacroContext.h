#pragma once

#include <atomic>
#include <functional>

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

// A context for a run with an output window: the state is reachable only while the window
// says it exists (setWindowOpen, from any thread), and ZRN_ClearWindow empties its pane
// through `clearPane`, which answers false when there is no pane.
class OutputWindowContext : public MacroContext {
public:
    OutputWindowContext(EditorState& state, std::function<bool()> clearPane)
        : m_state(state), m_clearPane(std::move(clearPane)) {}

    void setWindowOpen(bool open) { m_open.store(open); }
    EditorState* editorState() override { return m_open.load() ? &m_state : nullptr; }
    bool clearOutputWindow() override { return m_open.load() && m_clearPane && m_clearPane(); }

private:
    EditorState& m_state;
    std::function<bool()> m_clearPane;
    std::atomic<bool> m_open{false};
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
