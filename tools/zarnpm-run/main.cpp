// zarnpm-run: runs one REXX macro against a board's user file, without a window.

#include "StderrOperator.h"

#include "config/Profile.h"
#include "config/ProgramFiles.h"
#include "config/Settings.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "rexx/MacroCommands.h"
#include "rexx/MacroContext.h"
#include "rexx/MacroRunner.h"
#include "rexx/TerminalStreams.h"
#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/UserList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <pthread.h>
#include <unistd.h>

namespace zarn {
namespace {

enum Status {
    kUsageError = 64,
    kCannotUse = 66,
    kMacroError = 70,
    kSaveFailed = 74,
    kHalted = 130,
};

const char kHelp[] =
    "NAME\n"
    "    zarnpm-run - run a Zarn/PM REXX macro against a Maximus user file, without a window\n"
    "\n"
    "SYNOPSIS\n"
    "    zarnpm-run [--profile FILE] [--user-file FILE] [--areas FILE] [--max-dir DIR]\n"
    "               [--save] [--raw] MACRO [ARGS...]\n"
    "    zarnpm-run --help | --version\n"
    "\n"
    "DESCRIPTION\n"
    "    Loads the user file and the area lists named by the settings, then runs the REXX\n"
    "    macro MACRO with the ZRN_ functions, exactly as the editor runs it. ARGS, joined by\n"
    "    blanks, are the macro's argument string (ARG). SAY writes to standard output, PULL\n"
    "    reads standard input, and error messages go to standard error. Macros read and\n"
    "    write code page 437, as the user file holds its texts; SAY output is converted to\n"
    "    the locale's character set and standard input from it (a character the code page\n"
    "    lacks becomes \"?\"), unless --raw is given. There is no list\n"
    "    view and no output window, so ZRN_QuerySelectedUser and ZRN_ClearWindow answer\n"
    "    ERROR.\n"
    "\n"
    "    The profile ZARNPM.INI and the templates ZARNPM.TPL are read from the current\n"
    "    directory; in the home directory without a ZARNPM.INI, from\n"
    "    $XDG_CONFIG_HOME/zarnpm (~/.config/zarnpm), where the editor keeps them when it is\n"
    "    started from the desktop.\n"
    "\n"
    "    Changes the macro makes are kept in memory. Unless the macro saves them itself\n"
    "    (ZRN_SaveUsers, ZRN_PackUsers), they are discarded at the end with a warning.\n"
    "\n"
    "    A save or pack beside a running board keeps what the board wrote since the load:\n"
    "    every field the macro did not change takes the board's value, and the callers the\n"
    "    board added are kept. A field both changed keeps the macro's value and is named on\n"
    "    standard error. A file another program packed or sorted meanwhile is not written.\n"
    "\n"
    "OPTIONS\n"
    "    --profile FILE    read the settings from FILE (default ZARNPM.INI as above;\n"
    "                      without it the built-in defaults are used)\n"
    "    --user-file FILE  the user file (setting UserBBS)\n"
    "    --areas FILE      the area data file, for file and message areas (FileAreas, MsgAreas)\n"
    "    --max-dir DIR     the Maximus directory, where the node activity flags are (MaxDir)\n"
    "    --save            save unsaved changes when the macro ended normally\n"
    "    --raw             pass the macro's input and output bytes through unconverted\n"
    "    --help            show this text\n"
    "    --version         show the version\n"
    "\n"
    "EXIT STATUS\n"
    "    0-63  the macro ended normally: its EXIT value when that is a whole number from\n"
    "          0 to 63, else 0\n"
    "    64    the command line is wrong\n"
    "    66    the macro file, the settings or the user file cannot be used\n"
    "    70    the macro ended with a REXX error\n"
    "    74    --save could not save the user file\n"
    "    130   the macro was halted by SIGINT or SIGTERM\n"
    "\n"
    "EXAMPLE\n"
    "    Every night at 03:15, expire callers from the board's directory:\n"
    "        15 3 * * *  cd /bbs/max && zarnpm-run --save nightly.cmd >>nightly.log 2>&1\n";

struct Options {
    std::optional<QString> profile;
    std::optional<QString> userFile;
    std::optional<QString> areas;
    std::optional<QString> maxDir;
    bool save = false;
    bool raw = false;
    QString macro;
    QByteArray arguments;
    bool hasArguments = false;
};

int usage(const char* problem) {
    std::fprintf(stderr, "zarnpm-run: %s\nTry 'zarnpm-run --help'.\n", problem);
    return kUsageError;
}

// nullopt with the status to end with, or the options.
std::optional<int> parse(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") {
            ++i;
            break;
        }
        if (!arg.startsWith("--"))
            break;
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zarnpm-run (Zarn/PM Professional) %s\n", ZARN_VERSION);
            return 0;
        }
        if (arg == "--save") {
            options.save = true;
            continue;
        }
        if (arg == "--raw") {
            options.raw = true;
            continue;
        }
        std::optional<QString>* target = arg.startsWith("--profile")     ? &options.profile
                                         : arg.startsWith("--user-file") ? &options.userFile
                                         : arg.startsWith("--areas")     ? &options.areas
                                         : arg.startsWith("--max-dir")   ? &options.maxDir
                                                                         : nullptr;
        const qsizetype eq = arg.indexOf('=');
        const QByteArray name = eq < 0 ? arg : arg.left(eq);
        if (!target || (name != "--profile" && name != "--user-file" && name != "--areas" &&
                        name != "--max-dir"))
            return usage(("unknown option " + arg).constData());
        if (eq >= 0) {
            *target = QFile::decodeName(arg.mid(eq + 1));
        } else if (i + 1 < argc) {
            *target = QFile::decodeName(argv[++i]);
        } else {
            return usage(("option " + arg + " needs a value").constData());
        }
    }
    if (i >= argc)
        return usage("no macro named");
    options.macro = QFile::decodeName(argv[i++]);
    for (; i < argc; ++i) {
        if (options.hasArguments)
            options.arguments += ' ';
        options.arguments += argv[i];
        options.hasArguments = true;
    }
    return std::nullopt;
}

// The settings of the profile, or of the defaults without one; nullopt when a profile exists
// (or was named) but cannot be read.
std::optional<Settings> readSettings(const Options& options, const QString& filesDirectory) {
    Settings settings = Settings::defaults();
    const QString path =
        options.profile.value_or(QDir(filesDirectory).filePath(QLatin1String(kProfileFileName)));
    if (QFileInfo::exists(path)) {
        // A FIFO in the profile's place would block the settings reader for good.
        if (!openRegularFileForReading(nativePath(path)).isOpen()) {
            const int error = errno;
            warn(QStringLiteral("cannot read the profile %1: %2")
                     .arg(path, QFileInfo(path).isFile() ? QString::fromLocal8Bit(strerror(error))
                                                         : QStringLiteral("not a regular file")));
            return std::nullopt;
        }
        if (QSettings(path, QSettings::IniFormat).status() != QSettings::NoError) {
            warn(QStringLiteral("the profile %1 is not a readable settings file").arg(path));
            return std::nullopt;
        }
        const Profile profile(path);
        settings.version = profile.text(QStringLiteral("Version"), settings.version);
        settings.maxDir = profile.text(QStringLiteral("MaxDir"), settings.maxDir);
        settings.userBbs = profile.text(QStringLiteral("UserBBS"), settings.userBbs);
        settings.fileAreas = profile.text(QStringLiteral("FileAreas"), settings.fileAreas);
        settings.msgAreas = profile.text(QStringLiteral("MsgAreas"), settings.msgAreas);
    } else if (options.profile) {
        warn(QStringLiteral("the profile %1 does not exist").arg(path));
        return std::nullopt;
    }
    if (options.userFile)
        settings.userBbs = *options.userFile;
    if (options.areas)
        settings.fileAreas = settings.msgAreas = *options.areas;
    if (options.maxDir)
        settings.maxDir = *options.maxDir;
    return settings;
}

// The macro's EXIT value as a status: a whole number from 0 to 63, anything else 0.
int exitValue(const std::optional<QByteArray>& result) {
    if (!result)
        return 0;
    bool ok = false;
    const double value = result->trimmed().toDouble(&ok);
    if (!ok || value != std::floor(value) || value < 0 || value > 63)
        return 0;
    return int(value);
}

int run(int argc, char** argv) {
    ignoreFileSizeSignal();
    // Outside the macro a halt signal waits, so that a save is never cut short; a load looks for
    // one between its steps and gives up.
    sigset_t haltSet;
    sigemptyset(&haltSet);
    sigaddset(&haltSet, SIGINT);
    sigaddset(&haltSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &haltSet, nullptr);

    Options options;
    if (const std::optional<int> status = parse(argc, argv, options))
        return *status;

    const QString filesDirectory = programFilesDirectory(QDir::currentPath());
    const std::optional<Settings> settings = readSettings(options, filesDirectory);
    if (!settings)
        return kCannotUse;

    const QFileInfo macro(options.macro);
    if (!macro.isFile() || !macro.isReadable()) {
        warn(QStringLiteral("cannot use the macro %1: %2")
                 .arg(options.macro, macro.exists() ? QStringLiteral("not a readable file")
                                                    : QStringLiteral("no such file")));
        return kCannotUse;
    }

    StderrOperator op;
    EditorState state;
    state.settings = *settings;
    state.containerTitle = QStringLiteral("Using: ") + state.settings.userBbs;
    state.ui = &op;
    state.filesDirectory = filesDirectory;
    const bool loaded = loadUserFile(state);
    if (haltSignalPending())
        return kHalted;
    if (!loaded) {
        warn(QStringLiteral("cannot load the user file %1").arg(state.lastStore.error));
        return kCannotUse;
    }
    loadAreasForMacroRun(state);

    if (haltSignalPending())
        return kHalted;

    WholeRunContext context(state);
    MacroRun macroRun;
    std::optional<TerminalStreams> converted;
    if (!options.raw)
        converted.emplace();
    const MacroOutcome outcome = runMacro(macroRun, context, macro.absoluteFilePath(),
                                          options.hasArguments ? &options.arguments : nullptr);
    converted.reset();

    int status = outcome.halted()   ? kHalted
                 : outcome.failed() ? kMacroError
                                    : exitValue(outcome.result);
    if (outcome.failed())
        warn(QStringLiteral("the macro ended with REXX error %1").arg(-outcome.code));

    if (state.modified) {
        if (options.save && outcome.normal()) {
            if (!saveUsersForMacro(state)) { // the reason was printed
                warn(QStringLiteral("could not save the user file %1").arg(state.settings.userBbs));
                status = kSaveFailed;
            }
        } else {
            warn(options.save ? QStringLiteral("the macro did not end normally; its unsaved "
                                               "changes were discarded")
                              : QStringLiteral("unsaved changes were discarded (use --save to "
                                               "keep them)"));
        }
    }
    if (status != kSaveFailed && haltSignalPending())
        status = kHalted;
    return status;
}

} // namespace
} // namespace zarn

int main(int argc, char** argv) {
    return zarn::run(argc, argv);
}
