/*
 * Checks how a running board is recognised from the files in its directory, and what the operator
 * is told. The first test calls boardActive on a table of names; the others go through
 * confirmBoardIdle, which must stay silent when idle and show one error when active.
 */
#include "userfile/BoardActivity.h"
#include "StoreFixture.h"
#include "edit/EditorStore.h"

using namespace zarn;
using namespace zarn::test;

namespace {

class BoardActivityTest : public StoreFixture {};

TEST_F(BoardActivityTest, OnlyRegularFilesNamedLikeAnActivityFlagCount) {
    // The names that count have exactly two characters between ACTIVE and .BBS, in either case:
    // Active1.bbs has one and ACTIVE001.BBS three, so both are ignored.
    const struct {
        const char* file;
        const char* directory;
        bool active;
    } cases[] = {
        {nullptr, nullptr, false},
        {"ACTIVE01.BBS", nullptr, true},
        {"ACTIVEXY.BBS", nullptr, true},
        {"active07.bbs", nullptr, true},
        {"Active1.bbs", nullptr, false},
        {"ACTIVE001.BBS", nullptr, false},
        {"ACTIVE01.BBS.old", nullptr, false},
        {"XACTIVE1.BBS", nullptr, false},
        {nullptr, "ACTIVE01.BBS", false},
    };
    for (const auto& c : cases) {
        // A new directory for each case keeps one case's flag file from making the next look
        // active.
        QTemporaryDir maxDir;
        if (c.file) {
            ASSERT_TRUE(writeFile(maxDir.filePath(c.file), "node"));
        }
        if (c.directory) {
            ASSERT_TRUE(QDir(maxDir.path()).mkdir(c.directory));
        }
        // The setting must work with and without a trailing slash.
        for (const QString& setting : {maxDir.path(), maxDir.path() + "/"}) {
            state.settings.maxDir = setting;
            EXPECT_EQ(boardActive(state.settings), c.active) << (c.file        ? c.file
                                                                 : c.directory ? c.directory
                                                                               : "none")
                                                             << " in " << setting.toStdString();
        }
    }
}

TEST_F(BoardActivityTest, MissingDirectoryIsIdle) {
    state.settings.maxDir = path("no/such/dir");
    EXPECT_FALSE(boardActive(state.settings));
    // A directory that cannot be found does not block the operation.
    EXPECT_TRUE(confirmBoardIdle(state));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(BoardActivityTest, ConfirmTellsTheOperatorWhenActive) {
    ASSERT_TRUE(writeFile(path("max/ACTIVE02.BBS"), ""));
    EXPECT_FALSE(confirmBoardIdle(state));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM Professional");
    EXPECT_EQ(ui.shown[0].text, "Maximus activity detected, operation not completed.\n\n");
}

} // namespace
