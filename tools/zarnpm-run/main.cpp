// zarnpm-run: runs one REXX macro against a board's user file, without a window.

#include "StderrOperator.h"

#include "config/LocaleText.h"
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

#include <QCommandLineParser>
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

// The program's own failures start at 64 because 0 to 63 belong to the macro's EXIT value, so a
// caller can tell the two apart. 130 is the shell's 128 plus SIGINT's 2, and SIGTERM gives the
// same status here.
enum Status {
    kUsageError = 64,
    kCannotUse = 66,
    kMacroError = 70,
    kCannotWrite = 74, // --save could not save, or standard output or error could not be written
    kHalted = 130,
};

// %1: the directory of the installed sample macros.
const char kHelp[] =
    "NAME\n"
    "    zarnpm-run - run a Zarn/PM REXX macro against a Maximus user file, without a window\n"
    "\n"
    "SYNOPSIS\n"
    "    zarnpm-run [--profile FILE] [--user-file FILE] [--areas FILE] [--max-dir DIR]\n"
    "               [--save] [--raw] MACRO [ARGS...]\n"
    "    zarnpm-run -h | --help | --version\n"
    "\n"
    "DESCRIPTION\n"
    "    Loads the user file and the area lists named by the settings, then runs the REXX\n"
    "    macro MACRO with the ZRN_ functions, exactly as the editor runs it. ARGS, joined by\n"
    "    blanks, are the macro's argument string (ARG), as the bytes given: they are not\n"
    "    converted, so that file names stay as they are. SAY writes to standard output, PULL\n"
    "    reads standard input, and error messages go to standard error. Macros read and\n"
    "    write code page 437, as the user file holds its texts; unless --raw is given, SAY\n"
    "    output is converted to the character set of the locale (LC_ALL, LC_CTYPE, LANG) and\n"
    "    standard input from it. In the C or POSIX locale that set is ASCII, so accented\n"
    "    names and box characters come out as \"?\"; a character of the input that the code\n"
    "    page lacks reaches the macro as \"?\", and the run says how many on standard error.\n"
    "    There is no list view and no output window, so ZRN_QuerySelectedUser and\n"
    "    ZRN_ClearWindow answer ERROR.\n"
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
    "    -h, --help        show this text\n"
    "    --version         show the version\n"
    "\n"
    "    A value follows its option as the next word or after \"=\" (--user-file=USER.BBS).\n"
    "    The options come before MACRO: every word after it is one of ARGS.\n"
    "\n"
    "EXIT STATUS\n"
    "    0-63  the macro ended normally: its EXIT value when that is a whole number from\n"
    "          0 to 63, else 0\n"
    "    64    the command line is wrong\n"
    "    66    the macro file, the settings or the user file cannot be used\n"
    "    70    the macro ended with a REXX error\n"
    "    74    --save could not save the user file, or standard output or standard error\n"
    "          could not be written\n"
    "    130   the macro was halted by SIGINT or SIGTERM\n"
    "\n"
    "EXAMPLES\n"
    "    Count the users of the board in the current directory:\n"
    "        zarnpm-run %1/count.cmd\n"
    "    Every night at 03:15, flag the callers who have not called for a year, reset\n"
    "    today's downloads and pack the user file, from the board's directory, with a log\n"
    "    (a crontab line; the macro packs and saves by itself):\n"
    "        15 3 * * *  cd /bbs/max && zarnpm-run %1/nightly.cmd >>nightly.log 2>&1\n";

// The installed sample macros: beside this program's directory as installed, else where the
// build was configured to install them.
QString sampleMacroDirectory() {
    // The link names the running binary whatever argv[0] or the current directory says. Where it
    // cannot be read the name is empty and the path derived from it means nothing, hence the
    // isEmpty() test before beside is used.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString beside = QDir::cleanPath(QFileInfo(program).absolutePath() +
                                           QStringLiteral("/" ZARN_DATA_FROM_BIN "/macros"));
    if (!program.isEmpty() && QFileInfo(beside).isDir())
        return beside;
    return QStringLiteral(ZARN_INSTALLED_DATA_DIR "/macros");
}

// An unset optional means the option was not given, so the profile's or default value stands.
// hasArguments is kept apart from arguments because one empty word gives an empty string, which is
// not the same as no argument string.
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

int usage(const QString& problem) {
    warn(problem);
    warn(QStringLiteral("Try 'zarnpm-run --help'."));
    return kUsageError;
}

// Standard output written and flushed: 0, or the status of a write error (which is reported).
int flushStandardOutput() {
    // ferror() catches a write that failed earlier, when the flush itself has nothing left to do
    // and succeeds.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // errno can be 0 when the failure was an earlier one; EIO then stands in so that the message
    // does not read as success.
    warn(QStringLiteral("cannot write to standard output: %1")
             .arg(QString::fromLocal8Bit(strerror(errno != 0 ? errno : EIO))));
    return kCannotWrite;
}

// nullopt with the status to end with, or the options.
std::optional<int> parse(int argc, char** argv, Options& options) {
    QStringList words;
    // words keeps one entry for each argv entry, the program name included, so an index into one
    // is valid in the other. The parser reads the decoded words; the macro later gets the argv
    // bytes.
    for (int i = 0; i < argc; ++i)
        words << QFile::decodeName(argv[i]);
    QCommandLineParser parser;
    // The macro's own arguments may look like options: they are not ours.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption save(QStringLiteral("save"));
    const QCommandLineOption raw(QStringLiteral("raw"));
    const QCommandLineOption profile(QStringLiteral("profile"), {}, QStringLiteral("FILE"));
    const QCommandLineOption userFile(QStringLiteral("user-file"), {}, QStringLiteral("FILE"));
    const QCommandLineOption areas(QStringLiteral("areas"), {}, QStringLiteral("FILE"));
    const QCommandLineOption maxDir(QStringLiteral("max-dir"), {}, QStringLiteral("DIR"));
    parser.addOptions({help, version, save, raw, profile, userFile, areas, maxDir});
    if (!parser.parse(words))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(toLocaleText(QString::fromLatin1(kHelp).arg(sampleMacroDirectory())).constData(),
                   stdout);
        return flushStandardOutput();
    }
    if (parser.isSet(version)) {
        std::printf("zarnpm-run (Zarn/PM Professional) %s\n", ZARN_VERSION);
        return flushStandardOutput();
    }
    options.save = parser.isSet(save);
    options.raw = parser.isSet(raw);
    const auto take = [&parser](const QCommandLineOption& option, std::optional<QString>& to) {
        if (parser.isSet(option))
            to = parser.value(option);
    };
    take(profile, options.profile);
    take(userFile, options.userFile);
    take(areas, options.areas);
    take(maxDir, options.maxDir);

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usage(QStringLiteral("no macro named"));
    // The macro and its arguments end the command line; its arguments are passed as the
    // bytes they are.
    const int first = argc - int(positional.size());
    if (words.mid(first) != positional)
        return usage(QStringLiteral("options must come before the macro"));
    options.macro = positional.front();
    for (int i = first + 1; i < argc; ++i) {
        // Asking hasArguments rather than whether arguments is empty keeps the blank after an
        // empty first word. Words that hold blanks are not quoted, so the macro cannot tell the
        // one word "a b" from the two words a and b.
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
    // Values are layered: defaults first, the profile over them, the command line last, so a later
    // source wins.
    Settings settings = Settings::defaults();
    const QString path =
        options.profile.value_or(QDir(filesDirectory).filePath(QLatin1String(kProfileFileName)));
    if (QFileInfo::exists(path)) {
        // A FIFO in the profile's place would block the settings reader for good.
        if (!openRegularFileForReading(nativePath(path)).fd.isOpen()) {
            // Saved at once, since the file checks and string building below may change errno.
            const int error = errno;
            warn(QStringLiteral("cannot read the profile %1: %2")
                     .arg(path, QFileInfo(path).isFile() ? QString::fromLocal8Bit(strerror(error))
                                                         : QStringLiteral("not a regular file")));
            return std::nullopt;
        }
        // QSettings reports a malformed file only through its status; without this test the run
        // would go on with whatever was understood of it.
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
        // Only a profile asked for by name must exist; when the default one is missing the run
        // goes on with the defaults.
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
    // Read as a double so that other notations of a whole number count: 3.0 gives 3 and 1e1 gives
    // 10. 2.5 fails the floor() test, -1 and 64 fail the range, and each gives 0, so an EXIT value
    // cannot pass for the program's own 64.
    const double value = result->trimmed().toDouble(&ok);
    if (!ok || value != std::floor(value) || value < 0 || value > 63)
        return 0;
    return int(value);
}

// The steps build on one another: command line, settings, macro file, user file, areas, macro,
// save, output check. A failure before the macro returns at once; after it the status is only
// replaced, so that the later checks and reports still happen.
int run(int argc, char** argv) {
    ignoreFileSizeSignal();
    // Outside the macro a halt signal waits, so that a save is never cut short; a load looks for
    // one between its steps and gives up.
    sigset_t haltSet;
    // Blocked this early because threads inherit the mask of the one that starts them. A blocked
    // signal stays pending instead of ending the process, and the haltSignalPending() calls below
    // look for it.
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

    // Checked before the load, so a mistyped name costs no reading of the user file. isFile() also
    // refuses directories.
    const QFileInfo macro(options.macro);
    if (!macro.isFile() || !macro.isReadable()) {
        warn(QStringLiteral("cannot use the macro %1: %2")
                 .arg(options.macro, macro.exists() ? QStringLiteral("not a readable file")
                                                    : QStringLiteral("no such file")));
        return kCannotUse;
    }

    // Declared before state, and so destroyed after it, because state.ui points at it.
    StderrOperator op;
    EditorState state;
    state.settings = *settings;
    state.containerTitle = QStringLiteral("Using: ") + state.settings.userBbs;
    state.ui = &op;
    state.filesDirectory = filesDirectory;
    // The load's dialogs would say the reason twice, once as a message box's title: a load
    // that fails is one line, its reason. A load that works shows what it noticed.
    op.hold();
    const bool loaded = loadUserFile(state);
    // Asked before loaded is looked at: a load given up for a signal must end as 130, not as a bad
    // user file with 66. The held lines then go unprinted.
    if (haltSignalPending())
        return kHalted;
    if (!loaded) {
        // Without a recorded reason the held lines are the only explanation and are printed; with
        // one they would repeat it, so they are dropped and the reason stands alone.
        if (state.lastStore.error.isEmpty()) {
            op.release();
            warn(QStringLiteral("cannot load the user file %1").arg(state.settings.userBbs));
        } else {
            op.discard();
            warn(QStringLiteral("cannot load the user file %1").arg(state.lastStore.error));
        }
        return kCannotUse;
    }
    op.release();
    loadAreasForMacroRun(state);

    // Catches a signal that came after the first check, before the macro can change anything.
    if (haltSignalPending())
        return kHalted;

    WholeRunContext context(state);
    MacroRun macroRun;
    // Set up before the macro starts; finish() has to follow the macro and come before
    // replacedInput() and outputError() are read, as both are asked about the whole run.
    TerminalStreams streams(options.raw ? TerminalStreams::Conversion::None
                                        : TerminalStreams::Conversion::Locale);
    const MacroOutcome outcome = runMacro(macroRun, context, macro.absoluteFilePath(),
                                          options.hasArguments ? &options.arguments : nullptr);
    streams.finish();

    // A halt is tested first, so it gives 130 even if the outcome counts as failed too; the EXIT
    // value matters only when neither holds.
    int status = outcome.halted()   ? kHalted
                 : outcome.failed() ? kMacroError
                                    : exitValue(outcome.result);
    // The sign is turned for display: code -40 is shown as 40.
    if (outcome.failed())
        warn(QStringLiteral("the macro ended with REXX error %1").arg(-outcome.code));
    if (const qsizetype replaced = streams.replacedInput(); replaced == 1)
        warn(QStringLiteral("1 character the user file cannot hold was replaced by ?"));
    else if (replaced > 1)
        warn(QStringLiteral("%1 characters the user file cannot hold were replaced by ?")
                 .arg(replaced));

    if (state.modified) {
        // Saving needs both --save and a normal end, as a macro stopped halfway may leave changes
        // that do not belong together. The warning blames the abnormal end only when --save was
        // given; otherwise it points to the option.
        if (options.save && outcome.normal()) {
            if (!saveUsersForMacro(state)) { // the reason was printed
                warn(QStringLiteral("could not save the user file %1").arg(state.settings.userBbs));
                // Takes the place of the macro's EXIT value, so a run with EXIT 0 still ends with
                // 74.
                status = kCannotWrite;
            }
        } else {
            warn(options.save ? QStringLiteral("the macro did not end normally; its unsaved "
                                               "changes were discarded")
                              : QStringLiteral("unsaved changes were discarded (use --save to "
                                               "keep them)"));
        }
    }
    // Output that did not arrive is an error however the macro ended.
    if (const int error = streams.outputError()) {
        warn(QStringLiteral("cannot write to standard output: %1")
                 .arg(QString::fromLocal8Bit(strerror(error))));
        status = kCannotWrite;
    } else if (flushStandardOutput() != 0) {
        status = kCannotWrite;
    }
    // Asked after the last warning, since that too may be the write that failed; the status is
    // then the only way left to tell.
    if (standardErrorFailed())
        status = kCannotWrite;
    // A signal that came during a successful save is still pending and turns EXIT 5 into 130,
    // though the save was completed. A write failure keeps its 74, so that the halt does not hide
    // lost output or changes.
    if (status != kCannotWrite && haltSignalPending())
        status = kHalted;
    return status;
}

} // namespace
} // namespace zarn

int main(int argc, char** argv) {
    return zarn::run(argc, argv);
}
