// The profile reader: the five settings, the sort keys, the window position and the split
// bar, as the editor and the headless runner read them.

#include "FuzzInput.h"

#include "app/WindowPos.h"
#include "config/Profile.h"
#include "config/Settings.h"
#include "edit/Sort.h"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::writeInput("ZARNPM.INI", data, size);
    const Profile profile(path);
    Settings settings = Settings::defaults();
    readSettings(profile, false, settings);
    (void)loadSortSpec(path);
    (void)WindowPos::fromBytes(profile.bytes(QStringLiteral("WindowPos")).value_or(QByteArray()));
    (void)splitBarFromProfile(profile.integer(QStringLiteral("xVertBar"), 0));
    return 0;
}
