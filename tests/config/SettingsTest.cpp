/*
 * Checks how the settings are read from a profile, written to it and tested against the disk.
 * readSettings() fills the Settings it is given and returns whether the program counts as
 * configured, which depends on the stored version and on the settings mode.
 * firstMissingSettingsPath() is tried with real files in a temporary directory.
 */
#include "config/Settings.h"
#include "config/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;

TEST(Settings, ANewProfileGivesTheDefaultsAndIsNotConfigured) {
    QTemporaryDir dir;
    Profile p(dir.filePath("ZARNPM.INI"));
    Settings s;
    // The answer is false, yet the Settings are filled all the same, so a caller has defaults to
    // show.
    EXPECT_FALSE(readSettings(p, false, s));
    EXPECT_EQ(s.version, "0.00");
    EXPECT_EQ(s.maxDir, "D:\\MAX");
    EXPECT_EQ(s.userBbs, "D:\\MAX\\USER.BBS");
    EXPECT_EQ(s.fileAreas, "D:\\MAX\\AREA.DAT");
    EXPECT_EQ(s.msgAreas, "D:\\MAX\\AREA.DAT");
}

TEST(Settings, VersionDecidesWhetherConfigured) {
    struct Case {
        const char* version;
        bool settingsMode;
        bool configured;
    };
    // Apart from letter case the version must match exactly: the blank after "1.02B " is enough to
    // refuse it. The last row shows that the settings mode gives false even for the current
    // version.
    const Case cases[] = {{"1.02B", false, true},
                          {"1.02b", false, true},
                          {"1.02", false, false},
                          {"1.02B ", false, false},
                          {"1.02B", true, false}};
    for (const Case& c : cases) {
        // A new directory for each case keeps one case's stored version out of the next.
        QTemporaryDir dir;
        Profile p(dir.filePath("ZARNPM.INI"));
        p.setText("Version", c.version);
        Settings s;
        EXPECT_EQ(readSettings(p, c.settingsMode, s), c.configured) << c.version;
    }
}

TEST(Settings, WriteStoresTheCurrentVersionAndFourPaths) {
    QTemporaryDir dir;
    Profile p(dir.filePath("ZARNPM.INI"));
    // The version here is old on purpose: reading back "1.02B" shows that writeSettings() stores
    // the current version and not the one passed in.
    Settings in{"0.00", "/max", "/max/USER.BBS", "/max/FILES.DAT", "/max/MSGS.DAT"};
    ASSERT_TRUE(writeSettings(p, in));
    Settings out;
    EXPECT_TRUE(readSettings(p, false, out));
    EXPECT_EQ(out.version, "1.02B");
    EXPECT_EQ(out.maxDir, in.maxDir);
    EXPECT_EQ(out.userBbs, in.userBbs);
    EXPECT_EQ(out.fileAreas, in.fileAreas);
    EXPECT_EQ(out.msgAreas, in.msgAreas);

    Profile nowhere("/nonexistent-dir/ZARNPM.INI");
    EXPECT_FALSE(writeSettings(nowhere, in));
}

TEST(Settings, TheFirstMissingPathIsNamedInOrder) {
    QTemporaryDir dir;
    const QString file = dir.filePath("USER.BBS");
    QFile(file).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath("NONE.DAT");
    // The first member is the version, which is left empty and plays no part; the directory and
    // the three files follow.
    EXPECT_EQ(firstMissingSettingsPath({"", dir.path(), file, file, file}), std::nullopt);
    EXPECT_EQ(firstMissingSettingsPath({"", dir.path(), missing, missing, file}), missing);
    EXPECT_EQ(firstMissingSettingsPath({"", dir.path(), file, file, missing}), missing);
    // The directory must be a directory, and it is checked first.
    EXPECT_EQ(firstMissingSettingsPath({"", file, missing, file, file}), file);
    EXPECT_EQ(missingPathMessage("/x/USER.BBS"), "/x/USER.BBS doesn't exist");
}
