/*
 * Checks that a user file the board rewrites while the list is open is merged into that list
 * without losing the sysop's unsaved edits. The tests change the sysop's side through `state` and
 * the board's side on disk, then call refresh(), which reads the file at the configured path. The
 * outcome is read from the records, rows, status messages, notices and undo history. A file with
 * fewer records than were loaded cannot be merged: it is loaded anew if nothing is unsaved, and
 * refused otherwise.
 */
#include "UserFileFixture.h"
#include "userfile/LiveRefresh.h"
#include "userfile/UndoHistory.h"

using namespace zarn;
using namespace zarn::test;

namespace {

class LiveRefreshTest : public TempUserFileTest {
protected:
    void SetUp() override {
        // The first letters give the slots 65, 66 and 67, so the users differ in both name and
        // slot, by which a merge recognises a changed user.
        for (const char* name : {"Alice", "Bob", "Carol"})
            users.add(name).set(field::lastReadPtr, std::uint16_t(name[0]));
        ASSERT_NO_FATAL_FAILURE(load(users));
        // Some tests compare the whole message list, so anything the load put there has to go
        // first.
        ui.statusMessages.clear();
    }
    DiskMerge refresh() { return refreshFromDisk(state, state.settings.userBbs); }
    void boardWrites() { ASSERT_TRUE(users.writeTo(state.settings.userBbs)); }

    // The board's copy of the file. It starts equal to what was loaded, and changes made here
    // reach the disk, and so refresh(), only through boardWrites().
    UserFileBuilder users;
};

TEST_F(LiveRefreshTest, BoardsChangesShowInTheRowsAndKeepTheSysopsEdits) {
    state.record(1).set(field::credit, 250);
    refreshEntry(state, 1);
    users.at(1).set(field::timesCalled, 12);
    users.at(1).setStamp(field::lastCall, {0x5A21, 0x6000});
    users.at(2).set(field::timesCalled, 3);
    ASSERT_NO_FATAL_FAILURE(boardWrites());

    const DiskMerge merge = refresh();
    ASSERT_TRUE(merge.merged());
    EXPECT_EQ(state.record(1).get(field::credit), 250);
    EXPECT_EQ(state.record(1).get(field::timesCalled), 12);
    // User 1 still differs from the file by its credit of 250. User 2 took over the board's record
    // whole, so nothing of it is left to save.
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_EQ(state.entries[2].changed, 0);
    EXPECT_EQ(ui.rows.row(1).calls, 12u);
    EXPECT_EQ(ui.rows.row(1).lastCallDate, 0x5A21);
    EXPECT_EQ(ui.rows.row(2).calls, 3u);
    EXPECT_EQ(ui.statusMessages, QStringList{"2 users updated by the board"});
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(state.modified, 1);
}

TEST_F(LiveRefreshTest, UsersTheBoardAddedGetRows) {
    users.add("Dave").set(field::lastReadPtr, 'D');
    ASSERT_NO_FATAL_FAILURE(boardWrites());
    refresh();
    ASSERT_EQ(state.userCount, 4);
    ASSERT_EQ(ui.rows.size(), 4u);
    EXPECT_EQ(ui.rows.shown(3, UserRows::Shown::Name), "Dave");
    EXPECT_EQ(ui.statusMessages, QStringList{"1 new user added by the board"});
    // The added record is already on disk, so it gets a row without counting as an unsaved change.
    EXPECT_EQ(state.modified, 0);
}

TEST_F(LiveRefreshTest, NothingNewSaysNothing) {
    ASSERT_NO_FATAL_FAILURE(boardWrites()); // the same bytes again
    const DiskMerge merge = refresh();
    EXPECT_TRUE(merge.updated.empty());
    EXPECT_EQ(ui.updates, 0);
    EXPECT_TRUE(ui.statusMessages.isEmpty());
}

TEST_F(LiveRefreshTest, ConflictsAreShown) {
    // The sysop sets 99 and the board 5 in the same field. The sysop's value stays in the list and
    // the notice names the user and the field.
    state.record(0).set(field::timesCalled, 99);
    refreshEntry(state, 0);
    users.at(0).set(field::timesCalled, 5);
    ASSERT_NO_FATAL_FAILURE(boardWrites());
    refresh();
    EXPECT_EQ(state.record(0).get(field::timesCalled), 99);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("User 0 (Alice): # Calls")) << ui.shown[0].text.toStdString();
}

TEST_F(LiveRefreshTest, AReorganisedFileIsLoadedAnewWhenNothingIsUnsaved) {
    UserFileBuilder packed;
    packed.add("Carol");
    ASSERT_TRUE(packed.writeTo(state.settings.userBbs));
    refresh();
    EXPECT_EQ(state.userCount, 1);
    EXPECT_EQ(ui.rows.size(), 1u);
    EXPECT_EQ(state.base.image, packed.bytes());
}

TEST_F(LiveRefreshTest, AReorganisedFileLeavesUnsavedChangesAlone) {
    // This one unsaved edit is what stops the refresh from loading the shorter file anew, as it
    // does in the test before.
    state.record(2).set(field::credit, 1);
    refreshEntry(state, 2);
    const QByteArray image = state.image;
    UserFileBuilder packed;
    packed.add("Carol");
    ASSERT_TRUE(packed.writeTo(state.settings.userBbs));
    const DiskMerge merge = refresh();
    EXPECT_EQ(merge.refusal, DiskMerge::Refusal::Shorter);
    EXPECT_EQ(state.image, image);
    EXPECT_EQ(state.userCount, 3);
    ASSERT_EQ(ui.statusMessages.size(), 1);
    EXPECT_TRUE(ui.statusMessages[0].contains("Revert"));
}

TEST_F(LiveRefreshTest, AMissingFileChangesNothing) {
    ASSERT_TRUE(QFile::remove(state.settings.userBbs));
    const QByteArray image = state.image;
    EXPECT_EQ(refresh().refusal, DiskMerge::Refusal::Unreadable);
    EXPECT_EQ(state.image, image);
    EXPECT_EQ(state.userCount, 3);
}

// A step of the history spans the record's bytes from the first to the last field it changed;
// the board's logon in between must not be taken back by Undo, nor hidden from Save.
TEST_F(LiveRefreshTest, UndoNeverTakesBackWhatTheBoardChanged) {
    // Users are touched before their records change and the step is committed after the edits, so
    // that the recorder can hold both states.
    ChangeRecorder step(state, QStringLiteral("Apply Template"));
    step.touch(1);
    step.touch(2);
    state.record(1).set(field::priv, 0x66);
    state.record(1).set(field::keys, 0x3u);
    state.record(2).set(field::keys, 0x5u);
    refreshEntries(state, {1, 2});
    step.commit();
    ASSERT_TRUE(state.history.canUndo());

    // The board logs on a user the step did not touch: the step stays.
    users.at(0).setStamp(field::lastCall, {0x5A21, 0x6000});
    ASSERT_NO_FATAL_FAILURE(boardWrites());
    ASSERT_TRUE(refresh().merged());
    EXPECT_TRUE(state.history.canUndo());

    // It logs on user 1, whose priv and keys the step changed, between them in the record.
    users.at(1).setStamp(field::lastCall, {0x5A22, 0x6000});
    users.at(1).set(field::timeToday, 42);
    ASSERT_NO_FATAL_FAILURE(boardWrites());
    ASSERT_TRUE(refresh().merged());
    undoChange(state);
    // The second refresh dropped the step, because undoing it would have put back old bytes over
    // the new logon. undoChange() therefore finds nothing to do: the keys stay 0x3, the user stays
    // unsaved, and there is no step to redo.
    EXPECT_EQ(state.record(1).stamp(field::lastCall).date, 0x5A22);
    EXPECT_EQ(state.record(1).get(field::timeToday), 42);
    EXPECT_EQ(state.record(1).get(field::keys), 0x3u);
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_FALSE(state.history.canUndo());
    EXPECT_FALSE(state.history.canRedo());
}

} // namespace
