/*
 * Moves the settings between the profile and a Settings value, and checks paths before they are
 * accepted. The stored version doubles as the mark of confirmed settings: writeSettings() puts the
 * current one there, while the default "0.00" does not match it. A profile without a version
 * therefore makes readSettings() answer false.
 */
#include "config/Settings.h"

#include "config/Profile.h"

#include <QFileInfo>

namespace zarn {

Settings Settings::defaults() {
    return {QStringLiteral("0.00"), QStringLiteral("D:\\MAX"), QStringLiteral("D:\\MAX\\USER.BBS"),
            QStringLiteral("D:\\MAX\\AREA.DAT"), QStringLiteral("D:\\MAX\\AREA.DAT")};
}

bool Settings::isConfirmed() const {
    return version.compare(QLatin1String(kCurrentSettingsVersion), Qt::CaseInsensitive) == 0;
}

bool readSettings(const Profile& profile, bool settingsMode, Settings& settings) {
    const QFileInfo file(profile.path());
    // A missing profile passes this test and yields the defaults; an unreadable one returns before
    // a field is touched.
    if (file.exists() && !file.isReadable())
        return false;
    const Settings d = Settings::defaults();
    settings.version = profile.text(QStringLiteral("Version"), d.version);
    settings.maxDir = profile.text(QStringLiteral("MaxDir"), d.maxDir);
    settings.userBbs = profile.text(QStringLiteral("UserBBS"), d.userBbs);
    settings.fileAreas = profile.text(QStringLiteral("FileAreas"), d.fileAreas);
    settings.msgAreas = profile.text(QStringLiteral("MsgAreas"), d.msgAreas);
    // The fields are filled by now even when the answer is false, as in settings mode.
    return settings.isConfirmed() && !settingsMode;
}

bool writeSettings(Profile& profile, const Settings& settings) {
    // The version in `settings` is not used.
    return profile.setText(QStringLiteral("Version"), QLatin1String(kCurrentSettingsVersion)) &&
           profile.setText(QStringLiteral("MaxDir"), settings.maxDir) &&
           profile.setText(QStringLiteral("UserBBS"), settings.userBbs) &&
           profile.setText(QStringLiteral("FileAreas"), settings.fileAreas) &&
           profile.setText(QStringLiteral("MsgAreas"), settings.msgAreas);
}

// An empty entry counts as missing and is returned as an empty text, so callers must test the
// optional and not the string.
std::optional<QString> firstMissingSettingsPath(const Settings& entered) {
    if (!QFileInfo(entered.maxDir).isDir())
        return entered.maxDir;
    for (const QString* path : {&entered.userBbs, &entered.fileAreas, &entered.msgAreas})
        if (!QFileInfo::exists(*path))
            return *path;
    return std::nullopt;
}

QString missingPathMessage(const QString& path) {
    return QStringLiteral("%1 doesn't exist").arg(path);
}

} // namespace zarn
