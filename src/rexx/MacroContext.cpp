/*
 * Keeps one current macro context per thread, which MacroContextScope sets and findEditorState
 * reads.
 */
#include "rexx/MacroContext.h"

namespace zarn {
namespace {

thread_local MacroContext* t_context = nullptr;

} // namespace

EditorState* findEditorState() {
    return t_context ? t_context->editorState() : nullptr;
}

MacroContext* currentMacroContext() {
    return t_context;
}

MacroContextScope::MacroContextScope(MacroContext& context) : m_previous(t_context) {
    t_context = &context;
}

MacroContextScope::~MacroContextScope() {
    // Restoring the previous context lets scopes nest.
    t_context = m_previous;
}

} // namespace zarn
