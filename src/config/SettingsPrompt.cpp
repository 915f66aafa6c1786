/*
 * Takes over the paths the operator confirms and marks them current; a cancel leaves settings and
 * profile unchanged.
 */
#include "config/SettingsPrompt.h"

#include "config/Profile.h"

namespace zarn {

void runSettingsDialog(Settings& settings, SettingsPrompt& prompt, Profile& profile) {
    const std::optional<Settings> entered = prompt.editSettings(settings);
    if (!entered)
        return;
    settings.maxDir = entered->maxDir;
    settings.userBbs = entered->userBbs;
    settings.fileAreas = entered->fileAreas;
    settings.msgAreas = entered->msgAreas;
    settings.version = QLatin1String(kCurrentSettingsVersion);
    // `settings` keeps the new paths even when the profile cannot be written.
    writeSettings(profile, settings);
}

} // namespace zarn
