// Both programs started in the home directory, as a desktop menu starts them: the profile, the
// templates and REXX.ERR are those of $XDG_CONFIG_HOME/zarnpm.
#include "ProgramRun.h"
#include "SampleBoard.h"
#include "UserFileBuilder.h"
#include "config/Profile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;

namespace {

class HomeStart : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString home, board, files;

    void SetUp() override {
        home = root.filePath("home");
        board = root.filePath("board");
        files = root.filePath("cfg/zarnpm");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(files));
        QString error;
        ASSERT_TRUE(writeSampleBoard(board, {3, 2, 1}, &error)) << error.toStdString();
        Profile profile(QDir(files).filePath("ZARNPM.INI"));
        profile.setText("Version", "1.02B");
        profile.setText("MaxDir", board);
        profile.setText("UserBBS", board + "/USER.BBS");
        profile.setText("FileAreas", board + "/AREA.DAT");
        profile.setText("MsgAreas", board + "/AREA.DAT");
        test::writeFile(QDir(files).filePath("ZARNPM.TPL"), "[Home]\r\nCredit=4321\r\n");
    }

    // Runs `program` in the home directory; the macro writes what it saw to RESULT beside it.
    int run(const char* program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", root.filePath("cfg"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const test::RunResult r = test::runProgram(QString::fromUtf8(program), args, home, {}, env);
        EXPECT_NE(r.status, -1) << program << r.err.constData();
        return r.status;
    }

    QString macro() {
        const QString path = root.filePath("home-start.cmd");
        const QByteArray result = QFile::encodeName(root.filePath("RESULT"));
        const QByteArray errorFile = QFile::encodeName(QDir(files).filePath("REXX.ERR"));
        test::writeFile(path, "call ZRN_ApplyTemplate 0, '[Home]'\n"
                              "call ZRN_SaveUsers\n"
                              "call lineout '" + result + "', ZRN_QueryCredit(0) (stream('" +
                                  errorFile + "', 'c', 'query exists') <> '')\n"
                              "exit 0\n");
        return path;
    }

    QByteArray result() { return test::readFile(root.filePath("RESULT")).trimmed(); }
};

} // namespace

TEST_F(HomeStart, TheEditorKeepsItsFilesInTheConfigDirectory) {
    EXPECT_EQ(run(ZARNPM_PATH, {macro()}), 0);
    // The template came from there, and REXX.ERR was made there while the macro ran.
    EXPECT_EQ(result(), "4321 1");
    EXPECT_FALSE(QFile::exists(QDir(files).filePath("REXX.ERR")));
    // The window position went into that profile; nothing was written to the home directory.
    EXPECT_TRUE(Profile(QDir(files).filePath("ZARNPM.INI")).bytes("WindowPos"));
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(HomeStart, TheRunnerReadsTheSameProfileAndTemplates) {
    EXPECT_EQ(run(ZARNPM_RUN_PATH, {macro()}), 0);
    EXPECT_EQ(result(), "4321 0");
}

TEST_F(HomeStart, AProfileInTheHomeDirectoryWins) {
    test::writeFile(QDir(home).filePath("ZARNPM.INI"), "");
    // That profile names no user file, so the runner cannot load one.
    EXPECT_EQ(run(ZARNPM_RUN_PATH, {macro()}), 66);
}
