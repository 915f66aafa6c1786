#pragma once

#include <QString>
#include <QStringList>

namespace zarn {

// What the command line asks for. Only a single argument is looked at: "SETTINGS" in any case
// reopens the Settings dialog, anything else names a macro to run after start-up.
struct StartOptions {
    bool settingsMode = false;
    bool macroMode = false;
    QString commandLineMacro;
    QString startDirectory; // the directory current at start
    QString profilePath;    // ZARNPM.INI in the start directory

    enum class Exit { None, Help, Version } exitWith = Exit::None;
};

// `arguments` without the program name.
StartOptions parseCommandLine(const QStringList& arguments, const QString& startDirectory);
QString usageText();
QString versionText();

} // namespace zarn
