#pragma once

#include <QString>

#include <optional>

namespace zarn {

inline constexpr const char* kCurrentSettingsVersion = "1.02B";
inline constexpr const char* kProfileApplication = "ZARNPM";
inline constexpr const char* kProfileFileName = "ZARNPM.INI";

// Where the board's files are, as the Settings dialog stores them.
struct Settings {
    QString version;   // "Version"
    QString maxDir;    // "MaxDir": the Maximus directory (node activity flags)
    QString userBbs;   // "UserBBS": the user file
    QString fileAreas; // "FileAreas": area data file read for the file area names
    QString msgAreas;  // "MsgAreas": area data file read for the message areas and lastread files

    static Settings defaults();
    // Confirmed when the stored version is the current one, ignoring case.
    bool isConfirmed() const;
};

class Profile;

// Reads the five keys, each with its default. Answers true when the program is configured: the
// stored version is the current one and the Settings dialog was not asked for on the command
// line. A profile that cannot be read leaves `settings` as it is and answers false.
bool readSettings(const Profile& profile, bool settingsMode, Settings& settings);
// Stores the current version and the four paths; a profile that cannot be written stores nothing.
bool writeSettings(Profile& profile, const Settings& settings);

inline constexpr const char* kSettingsErrorTitle = "Zarn/PM Professional - Configuration Error";
// The first of the four paths (directory, user file, file areas, message areas) that does not
// exist, or nothing when all four do. The directory must be a directory.
std::optional<QString> firstMissingSettingsPath(const Settings& entered);
QString missingPathMessage(const QString& path);

} // namespace zarn
