// Two programs on one user file: a nightly pack by zarnpm-run while the editor holds the list.
#include "RecordingOperator.h"
#include "UserFileBuilder.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/UserList.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// The editor loads six users, then a separate process packs the file down to five. Saving by
// position would now hit the wrong user: index 3 is offset 720, where the packed file holds the
// former user 4, while the former user 3 has moved to offset 480.
TEST(TwoPrograms, SaveAfterAnotherProcessPackedIsRefusedAndWritesNothing) {
    QTemporaryDir dir;
    UserFileBuilder b;
    for (int i = 0; i < 6; ++i)
        b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
    b.at(2).set(field::flags, bit::del);
    ASSERT_TRUE(b.writeTo(dir.filePath("USER.BBS")));
    RecordingOperator ui;
    EditorState state;
    state.ui = &ui;
    state.settings.userBbs = dir.filePath("USER.BBS");
    state.settings.maxDir = dir.filePath("max");
    state.settings.msgAreas = state.settings.fileAreas = dir.filePath("AREA.DAT");
    loadUserFile(state);
    ASSERT_EQ(state.userCount, 6);

    ASSERT_TRUE(writeFile(dir.filePath("pack.cmd"), "if ZRN_PackUsers() \\= 'OK' then exit 1\n"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(ZARNPM_RUN_PATH), {"--user-file", dir.filePath("USER.BBS"), "--max-dir",
                                              dir.filePath("max"), dir.filePath("pack.cmd")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The macro exits with 1 unless the pack answered OK, so status 0 shows that the file really
    // was packed before the editor saves.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray packed = readFile(dir.filePath("USER.BBS"));
    ASSERT_EQ(packed.size(), 5 * 240);

    // The editor's list still has six users: the fourth is now where the third was.
    state.record(3).set(field::credit, 77);
    refreshEntry(state, 3);
    saveUserFileCommand(state);
    // The refused save leaves modified at 1, so the edit still counts as unsaved, and the file
    // keeps the bytes the pack wrote.
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(readFile(dir.filePath("USER.BBS")), packed);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("nothing was saved"));
    EXPECT_TRUE(ui.shown[0].text.contains("Revert"));
}

} // namespace
