/*
 * Checks how parseCommandLine turns the arguments and the start directory into StartOptions: the
 * mode, the macro's path, the profile's path and whether the program only answers and exits.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(CommandLine, OneArgumentIsSettingsOrAMacro) {
    struct Case {
        QStringList args;
        bool settings;
        bool macro;
        QString macroPath;
    };
    // SETTINGS counts in any letter case, but only as the sole argument. Two arguments select
    // neither mode and leave the macro path empty, even when the first is SETTINGS.
    const Case cases[] = {
        {{}, false, false, {}},
        {{"SETTINGS"}, true, false, {}},
        {{"settings"}, true, false, {}},
        {{"SeTtInGs"}, true, false, {}},
        {{"cleanup.cmd"}, false, true, "cleanup.cmd"},
        {{"SETTINGS", "x.cmd"}, false, false, {}},
        {{"a.cmd", "b.cmd"}, false, false, {}},
    };
    for (const Case& c : cases) {
        const StartOptions o = parseCommandLine(c.args, "/board");
        EXPECT_EQ(o.settingsMode, c.settings) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.macroMode, c.macro) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.commandLineMacro, c.macroPath);
        EXPECT_EQ(o.exitWith, StartOptions::Exit::None);
    }
}

TEST(CommandLine, ProfileIsInTheStartDirectoryWithOneSeparator) {
    EXPECT_EQ(parseCommandLine({}, "/board").profilePath, "/board/ZARNPM.INI");
    // The root already ends in a separator, so simply adding "/ZARNPM.INI" would double it.
    EXPECT_EQ(parseCommandLine({}, "/").profilePath, "/ZARNPM.INI");
}

TEST(CommandLine, ProfileIsInTheFilesDirectoryWhenOneIsGiven) {
    // The third argument moves only the profile; the start directory stays the second argument.
    const StartOptions o = parseCommandLine({}, "/home/op", "/home/op/.config/zarnpm");
    EXPECT_EQ(o.startDirectory, "/home/op");
    EXPECT_EQ(o.filesDirectory, "/home/op/.config/zarnpm");
    EXPECT_EQ(o.profilePath, "/home/op/.config/zarnpm/ZARNPM.INI");
}

TEST(CommandLine, HelpAndVersionAnswerAndExit) {
    // Both options are answered through exitWith, so the caller does the printing and leaving.
    EXPECT_EQ(parseCommandLine({"--help"}, "/").exitWith, StartOptions::Exit::Help);
    EXPECT_EQ(parseCommandLine({"--version"}, "/").exitWith, StartOptions::Exit::Version);
    EXPECT_TRUE(versionText().contains("1.02B"));
    EXPECT_TRUE(usageText().contains("SETTINGS"));
}
