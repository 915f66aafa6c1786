#pragma once

#include "config/SettingsPrompt.h"
#include "rexx/EditorMacroRun.h"
#include "rexx/MacroList.h"

#include <QString>

#include <optional>

namespace zarn {

// What the worker asks of the main window beside the operator's boxes and list rows.
class ShellView : public SettingsPrompt, public MacroOutputView {
public:
    // Title over the list ("Using: " + the user file) and the split bar position in pixels.
    virtual void setUpUserView(const QString& title, int splitBar) = 0;
    // While a macro runs: the Close item, the tool bar and the menu bar are disabled.
    virtual void lockCommands() = 0;
    virtual void unlockCommands() = 0;
    // The file dialog for "REXX Macro...": the chosen macro file, or nothing.
    virtual std::optional<QString> chooseMacroFile() = 0;
};

} // namespace zarn
