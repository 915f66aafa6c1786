#include "config/SettingsPrompt.h"

#include "config/Profile.h"
#include "userfile/EditorState.h"

namespace zarn {

void runSettingsDialog(EditorState& state, SettingsPrompt& prompt, Profile& profile) {
    const std::optional<Settings> entered = prompt.editSettings(state.settings);
    if (!entered)
        return;
    state.settings.maxDir = entered->maxDir;
    state.settings.userBbs = entered->userBbs;
    state.settings.fileAreas = entered->fileAreas;
    state.settings.msgAreas = entered->msgAreas;
    state.settings.version = QLatin1String(kCurrentSettingsVersion);
    writeSettings(profile, state.settings);
}

} // namespace zarn
