#pragma once

#include "config/Settings.h"

#include <optional>

namespace zarn {

class Profile;

// Shows the Settings dialog with `current` in its fields. Answers the four paths when the
// operator confirmed them (after they were checked), nothing when the dialog was cancelled.
class SettingsPrompt {
public:
    virtual ~SettingsPrompt() = default;
    virtual std::optional<Settings> editSettings(const Settings& current) = 0;
};

// The dialog on `settings`; on OK the paths are taken and written to the profile with the
// current version.
void runSettingsDialog(Settings& settings, SettingsPrompt& prompt, Profile& profile);

} // namespace zarn
