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
    QString filesDirectory; // where the profile, ZARNPM.TPL, ZARNPM.RXD and REXX.ERR are
    QString profilePath;    // ZARNPM.INI in filesDirectory

    enum class Exit { None, Help, Version } exitWith = Exit::None;
};

// `arguments` without the program name. The program's files are in `filesDirectory`, or in the
// start directory when it is empty (see programFilesDirectory).
StartOptions parseCommandLine(const QStringList& arguments, const QString& startDirectory,
                              const QString& filesDirectory = {});
QString usageText();
QString versionText();

} // namespace zarn
