#pragma once

#include <QString>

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

} // namespace zarn
