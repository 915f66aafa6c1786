/*
 * Checks which directory the program's files go to for a given start directory, home directory and
 * config home, and that this directory can be made. SetUp() builds real directories and a symbolic
 * link, because the link and an existing profile change the answer.
 */
#include "config/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// A home directory, a board directory beside it, and a link to the home directory.
class ProgramFiles : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString home, board, homeLink;

    void SetUp() override {
        home = root.filePath("home");
        board = root.filePath("board");
        homeLink = root.filePath("link");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(board));
        ASSERT_TRUE(QFile::link(home, homeLink));
    }
};

} // namespace

TEST_F(ProgramFiles, StartedInTheHomeDirectoryTheFilesAreInTheConfigDirectory) {
    struct Case {
        QString start;
        QString configHome;
        QString expected;
    };
    // A trailing slash or the link still counts as the home directory, and a relative config home
    // is passed over for .config. The last two rows start elsewhere and stay where they started,
    // even with a config home given.
    const Case cases[] = {
        {home, "", home + "/.config/zarnpm"},
        {home + "/", "", home + "/.config/zarnpm"},
        {homeLink, "", home + "/.config/zarnpm"},
        {home, root.filePath("cfg"), root.filePath("cfg") + "/zarnpm"},
        {home, "relative/cfg", home + "/.config/zarnpm"},
        {board, root.filePath("cfg"), board},
        {root.path(), "", root.path()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programFilesDirectory(c.start, home, c.configHome), c.expected)
            << c.start.toStdString() << " " << c.configHome.toStdString();
}

TEST_F(ProgramFiles, AProfileInTheHomeDirectoryKeepsTheFilesThere) {
    QFile ini(QDir(home).filePath("ZARNPM.INI"));
    // Opening for writing creates an empty file, so it is the profile's presence that counts and
    // not its contents.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    EXPECT_EQ(programFilesDirectory(home, home, ""), home);
}

TEST_F(ProgramFiles, TheConfigDirectoryIsCreatedWhenMissing) {
    const QString dir = programFilesDirectory(home, home, "");
    // Neither .config nor zarnpm exists yet, so two levels have to be made; the second call finds
    // them and must succeed too.
    EXPECT_TRUE(ensureProgramFilesDirectory(dir));
    EXPECT_TRUE(QDir(dir).exists());
    EXPECT_TRUE(ensureProgramFilesDirectory(dir));
}
