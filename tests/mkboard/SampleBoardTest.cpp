/*
 * Checks the sample board generator both as a function and as a command-line program. Boards are
 * written into temporary directories and then read back through the editor's own profile, user and
 * area loading, or compared byte by byte to show that the seed alone decides the contents. Other
 * tests cover the refusals, which must give an error and leave existing files as they were. The
 * table at the end runs the program itself and checks its exit status and the start of what it
 * prints.
 */
#include "SampleBoard.h"
#include "ProgramRun.h"
#include "RecordingOperator.h"
#include "UserFileBuilder.h"
#include "areas/AreaFile.h"
#include "config/Profile.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/UserList.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace zarn;

namespace {

// Keys are paths relative to dir and values are whole file contents, so comparing two maps finds a
// missing or extra file as well as a changed byte. Hidden files are not listed.
std::map<QString, QByteArray> boardFiles(const QString& dir) {
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(dir).relativeFilePath(path)] = test::readFile(path);
    }
    return files;
}

} // namespace

TEST(SampleBoard, LoadsWithTheAskedNumberOfUsers) {
    QTemporaryDir dir;
    // The numbers are users, areas and seed, in that order.
    ASSERT_TRUE(writeSampleBoard(dir.path(), {1000, 12, 7}, nullptr));

    // The paths come from the INI file the generator wrote, so the test also fails if that file
    // does not lead to the board.
    Profile profile(dir.filePath("ZARNPM.INI"));
    EditorState state;
    test::RecordingOperator ui;
    state.ui = &ui;
    state.settings.version = profile.text("Version", "");
    state.settings.userBbs = profile.text("UserBBS", "");
    EXPECT_TRUE(state.settings.isConfirmed());
    loadUserFile(state);
    ASSERT_TRUE(ui.shown.empty());
    EXPECT_EQ(state.userCount, 1000);
    EXPECT_EQ(state.recordLength, 240);
    EXPECT_EQ(state.anyDeleted, 1);

    std::set<std::uint16_t> slots;
    int deleted = 0;
    bool accented = false;
    for (std::size_t i = 0; i < state.userCount; ++i) {
        const UserRecord rec = state.record(i);
        slots.insert(rec.get(field::lastReadPtr));
        deleted += rec.isDeleted() ? 1 : 0;
        EXPECT_FALSE(rec.text(field::location).isEmpty()) << i;
        // Names are 8-bit text, and char may be signed; without the cast a byte such as 0xE9 could
        // be negative and never reach 0x80.
        for (char c : rec.text(field::name))
            accented |= static_cast<unsigned char>(c) >= 0x80;
    }
    // A set drops duplicates, so 1000 entries mean that no two users share a lastread slot.
    EXPECT_EQ(slots.size(), 1000u);
    EXPECT_GT(deleted, 0);
    EXPECT_LT(deleted, 100);
    EXPECT_TRUE(accented);
    // Twelve areas: every fifth has no message section, every third no file section.
    state.settings.fileAreas = profile.text("FileAreas", "");
    state.settings.msgAreas = profile.text("MsgAreas", "");
    loadFileAreas(state);
    loadMsgAreas(state);
    EXPECT_TRUE(ui.shown.empty());
    // Of twelve areas, the 5th and 10th lack a message section, which leaves 10, and the 3rd, 6th,
    // 9th and 12th lack a file section, which leaves 8.
    EXPECT_EQ(state.msgAreas.size(), 10u);
    EXPECT_EQ(state.fileAreas.size(), 8u);
    EXPECT_TRUE(QFile::exists(dir.filePath("ZARNPM.TPL")));
    EXPECT_TRUE(QFile::exists(dir.filePath("ZARNPM.RXD")));
}

TEST(SampleBoard, TheSameSeedGivesTheSameBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeSampleBoard(dir.path(), {300, 20, 42}, nullptr));
    const auto first = boardFiles(dir.path());
    // The fourth value allows an existing board to be replaced; without it this second call into
    // the same directory would be refused. Using the same directory also keeps any path written
    // into the files equal.
    ASSERT_TRUE(writeSampleBoard(dir.path(), {300, 20, 42, true}, nullptr));
    EXPECT_EQ(boardFiles(dir.path()), first);

    QTemporaryDir other;
    ASSERT_TRUE(writeSampleBoard(other.path(), {300, 20, 43}, nullptr));
    EXPECT_NE(test::readFile(other.filePath("USER.BBS")), first.at("USER.BBS"));
}

TEST(SampleBoard, AnExistingBoardIsLeftAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("USER.BBS"), "a real board's users"));
    QString error;
    EXPECT_FALSE(writeSampleBoard(dir.path(), {10, 1, 1}, &error));
    EXPECT_TRUE(error.contains("--replace"));
    EXPECT_EQ(test::readFile(dir.filePath("USER.BBS")), "a real board's users");
    EXPECT_FALSE(QFile::exists(dir.filePath("AREA.DAT")));
}

TEST(SampleBoard, RefusesMoreUsersThanTheFileCanCount) {
    QTemporaryDir dir;
    QString error;
    // 65536 is one more than the largest 16-bit number, 65535.
    EXPECT_FALSE(writeSampleBoard(dir.path(), {65536, 1, 1}, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

struct MkboardCase {
    QStringList args; // {DIR} stands for a fresh directory
    int status;
    const char* says; // the start of standard output (status 0) or standard error
};

class MkboardCommandLine : public ::testing::TestWithParam<MkboardCase> {};

// Each case gets its own temporary directory, and {DIR} becomes a path below it that does not
// exist yet, so no case meets a board left by another.
TEST_P(MkboardCommandLine, ParsesAsUsual) {
    QTemporaryDir dir;
    QStringList args;
    for (const QString& a : GetParam().args)
        args << QString(a).replace(QLatin1String("{DIR}"), dir.filePath(QStringLiteral("b")));
    const test::RunResult r =
        test::runProgram(QStringLiteral(ZARNPM_MKBOARD_PATH), args, dir.path());
    EXPECT_EQ(r.status, GetParam().status) << args.join(' ').toStdString() << r.err.constData();
    // Only the stream that belongs to the outcome is checked, and only its start, so the table
    // need not repeat whole messages.
    const QByteArray& said = r.status == 0 ? r.out : r.err;
    EXPECT_TRUE(said.startsWith(GetParam().says)) << said.constData();
}

// The rows cover both ways of giving a value, "--users 5" and "--users=5", and the directory
// before or after the options. They also fix the defaults of 200 users and 12 areas, and status 2
// for each kind of wrong command line.
INSTANTIATE_TEST_SUITE_P(
    Table, MkboardCommandLine,
    ::testing::Values(
        MkboardCase{{"{DIR}", "--users", "5"}, 0, "Sample board with 5 users and 12 areas"},
        MkboardCase{
            {"--users=5", "--areas=2", "{DIR}"}, 0, "Sample board with 5 users and 2 areas"},
        MkboardCase{{"--seed", "3", "{DIR}", "--replace"}, 0, "Sample board with 200 users"},
        MkboardCase{{"--help"}, 0, "Usage: zarnpm-mkboard"},
        MkboardCase{{"-h"}, 0, "Usage: zarnpm-mkboard"},
        MkboardCase{{"--version"}, 0, "zarnpm-mkboard (Zarn/PM Professional) "},
        MkboardCase{{"{DIR}", "--users=65536"}, 2, "zarnpm-mkboard: --users takes a number"},
        MkboardCase{{"{DIR}", "--seed", "x"}, 2, "zarnpm-mkboard: --seed takes a number"},
        MkboardCase{{"{DIR}", "--users"}, 2, "zarnpm-mkboard: Missing value"},
        MkboardCase{{"{DIR}", "other"}, 2, "zarnpm-mkboard: unexpected argument other"},
        MkboardCase{{"{DIR}", "--bogus"}, 2, "zarnpm-mkboard: Unknown option"},
        MkboardCase{{}, 2, "zarnpm-mkboard: no directory named"}));

} // namespace
