/*
 * Sorts the command line into one of a few ways to start and holds the texts that --help and
 * --version show. The paths are filled in before the argument is looked at, so every return
 * carries them.
 */
#include "app/CommandLine.h"

#include "config/Settings.h"

#include <QDir>

namespace zarn {

StartOptions parseCommandLine(const QStringList& arguments, const QString& startDirectory,
                              const QString& filesDirectory) {
    StartOptions options;
    options.startDirectory = startDirectory;
    options.filesDirectory = filesDirectory.isEmpty() ? startDirectory : filesDirectory;
    options.profilePath = QDir(options.filesDirectory).filePath(QLatin1String(kProfileFileName));
    // Two or more arguments start the program as none would, even when SETTINGS is among them.
    if (arguments.size() != 1)
        return options;
    const QString& arg = arguments.front();
    if (arg == u"--help" || arg == u"-h")
        options.exitWith = StartOptions::Exit::Help;
    else if (arg == u"--version")
        options.exitWith = StartOptions::Exit::Version;
    else if (arg.compare(u"SETTINGS", Qt::CaseInsensitive) == 0)
        options.settingsMode = true;
    else {
        // Whatever matched nothing above is taken as a macro name, "--HELP" included, since only
        // SETTINGS is compared without regard to case.
        options.macroMode = true;
        options.commandLineMacro = arg;
    }
    return options;
}

QString usageText() {
    return QStringLiteral(
        "Usage: zarnpm [SETTINGS | MACRO]\n"
        "Edits the user file of a Maximus board.\n"
        "\n"
        "  SETTINGS   show the Settings dialog at start, also when the settings are complete\n"
        "  MACRO      run this REXX macro after the user file is loaded, then end\n"
        "  --help     show this text\n"
        "  --version  show the program's version\n"
        "\n"
        "The profile ZARNPM.INI is kept in the directory the program is started from; started\n"
        "in the home directory without one there, in $XDG_CONFIG_HOME/zarnpm "
        "(~/.config/zarnpm),\n"
        "where the first start copies the sample templates and macros.\n");
}

QString versionText() {
    // ZARN_VERSION must be a string literal, as it is joined to its neighbours when compiled.
    return QStringLiteral("Zarn/PM Professional v1.02B (build " ZARN_VERSION ")\n");
}

} // namespace zarn
