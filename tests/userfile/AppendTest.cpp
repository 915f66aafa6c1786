/*
 * Checks appendUserRecord against a real user file: which slot the new blank record gets, where it
 * lands, and when nothing may be written. Each test loads a file into the state, appends with
 * `editUser` as the callback, then compares the file's bytes, the state and the messages recorded
 * by `ui`. Because the callback counts its calls, `edits` staying 0 shows that a refused append
 * never went on to editing.
 */
#include "StoreFixture.h"
#include "edit/EditorStore.h"
#include "userfile/AppendUser.h"

using namespace zarn;
using namespace zarn::test;

namespace {

class AppendTest : public StoreFixture {
protected:
    int edits = 0;
    std::optional<std::uint32_t> editedRow;
    // Reads the selection at the moment it is called, so `editedRow` shows which row the append
    // had selected before editing began.
    std::function<void(EditorState&)> editUser = [this](EditorState& s) {
        ++edits;
        editedRow = s.ui->firstSelectedRow();
    };

    // Loads one user per slot value, in the given order; the rest of each record stays zero apart
    // from the name and the first record's length.
    void usersWithSlots(std::initializer_list<std::uint16_t> slots, std::uint16_t length = 240) {
        UserFileBuilder b(length);
        for (const std::uint16_t slot : slots)
            b.add("User").set(field::lastReadPtr, slot);
        load(b);
    }
};

TEST_F(AppendTest, AddsABlankUserAboveTheLargestSlotAndEditsIt) {
    usersWithSlots({4, 9, 2});
    state.record(1).set(field::flags, bit::del); // in memory only: the scan reads the file
    const QByteArray before = userFile();

    appendUserRecord(state, editUser);

    const QByteArray after = userFile();
    ASSERT_EQ(after.size(), 4 * 240);
    EXPECT_EQ(after.left(720), before);
    QByteArray blank(240, '\0');
    // Byte 108 is the low byte of the slot: the largest on file is 9, so the new user gets 10. All
    // other bytes of the record must be zero.
    blank[108] = 10;
    EXPECT_EQ(after.mid(720), blank);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(state.userCount, 4);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(editedRow, 3u);
}

TEST_F(AppendTest, SlotScanNeedsAWhole240ByteBlock) {
    const struct {
        std::uint16_t length;
        // In the 180-byte case the file is 360 bytes long. A 240-byte block from the second record
        // at 180 would end at 420, so only slot 4 is seen and the result is 5.
        std::initializer_list<std::uint16_t> slots;
        std::uint16_t expected;
    } cases[] = {
        {180, {4, 9}, 5},        // the last 180-byte record has no whole block: its 9 is unseen
        {240, {0xFFFF}, 0xFFFF}, // nothing above the top slot
        {240, {0, 0}, 1},
    };
    for (const auto& c : cases) {
        usersWithSlots(c.slots, c.length);
        appendUserRecord(state, editUser);
        const QByteArray file = userFile();
        ASSERT_EQ(file.size(), (c.slots.size() + 1) * c.length);
        const qsizetype at = file.size() - c.length + 108;
        // The slot is stored low byte first. Without the casts a signed char would turn 0xFF into
        // -1, and the 0xFFFF case would not compare equal.
        EXPECT_EQ(std::uint8_t(file[at]) | std::uint8_t(file[at + 1]) << 8, c.expected) << c.length;
    }
}

TEST_F(AppendTest, EmptyFileGetsSlotZero) {
    load(QByteArray());
    appendUserRecord(state, editUser);
    // With no user to scan, the slot is 0 and not 1, unlike a file whose users all have slot 0.
    // The record takes the 180-byte length.
    EXPECT_EQ(userFile(), QByteArray(180, '\0'));
    EXPECT_EQ(state.userCount, 1);
}

TEST_F(AppendTest, AppendsAfterTrailingBytes) {
    UserFileBuilder b;
    b.add("A").set(field::lastReadPtr, 3);
    // The three extra bytes make the file 243 bytes long. The new record starts there, not at a
    // multiple of 240, and its slot is 3 + 1.
    load(b.bytes() + "xyz");
    appendUserRecord(state, editUser);
    const QByteArray file = userFile();
    ASSERT_EQ(file.size(), 240 + 3 + 240);
    EXPECT_EQ(file.mid(240, 3), "xyz");
    EXPECT_EQ(file[243 + 108], 4);
}

TEST_F(AppendTest, SavesOutstandingChangesFirst) {
    usersWithSlots({1, 2});
    const QByteArray original = userFile();
    state.record(0).setText(field::name, "Edited");
    refreshEntry(state, 0);

    appendUserRecord(state, editUser);

    EXPECT_EQ(userFile().left(6), "Edited");
    // The backup holds the file as it was before the outstanding edit was saved.
    EXPECT_EQ(readFile(path("USER.BAK")), original);
    EXPECT_EQ(state.userCount, 3);
}

TEST_F(AppendTest, FailedSaveAppendsNothing) {
    usersWithSlots({1, 2});
    state.record(0).setText(field::name, "Edited");
    refreshEntry(state, 0);
    const QByteArray original = userFile();
    {
        // The unsaved edit makes the append save first, and the lock makes that save fail. The
        // message is therefore about saving, and neither the edit nor a new record reaches the
        // file.
        ForeignLock other(state.settings.userBbs);
        appendUserRecord(state, editUser);
    }
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Append User Record");
    EXPECT_TRUE(ui.shown[0].text.startsWith("An error occurred while saving the user file.\n\n"));
    EXPECT_TRUE(ui.shown[0].text.contains(state.settings.userBbs + " is locked by another program"))
        << ui.shown[0].text.toStdString();
    EXPECT_EQ(userFile(), original);
    EXPECT_EQ(edits, 0);
}

TEST_F(AppendTest, FailedWriteShowsItsMessageAndDoesNotReload) {
    usersWithSlots({1, 2});
    const QByteArray original = userFile();
    // Loading may already have removed rows, so the count is compared with its value just before
    // the append; an unchanged count means the list was not reloaded.
    const int removals = ui.removals;
    // No edit is outstanding here, so the write that fails is the append's own and not that of a
    // save before it.
    setFileFaults(FileFaults{"USER.BBS", false, 100});

    appendUserRecord(state, editUser);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Append User Record");
    EXPECT_TRUE(ui.shown[0].text.startsWith("Error writing to user file.\n\n"));
    EXPECT_EQ(ui.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(userFile(), original); // the part that got out is taken back
    EXPECT_EQ(ui.removals, removals);
    EXPECT_EQ(state.userCount, 2);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(edits, 0);
}

TEST_F(AppendTest, LockedFileOrActiveBoardOrChangedFileChangesNothing) {
    usersWithSlots({1, 2});
    const QByteArray original = userFile();
    {
        ForeignLock other(state.settings.userBbs);
        appendUserRecord(state, editUser);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.contains("is locked by another program"));
        EXPECT_EQ(userFile(), original);
    }
    ui.clear();
    ASSERT_TRUE(writeFile(path("max/activexy.bbs"), "")); // lower case counts too
    appendUserRecord(state, editUser);
    EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM Professional|Maximus activity detected, "
                                         "operation not completed.\n\n"});
    EXPECT_EQ(userFile(), original);
    ASSERT_TRUE(QFile::remove(path("max/activexy.bbs")));

    // Shorter (after the size question, answered Yes), or the same size with other users:
    // refused, nothing appended.
    QByteArray swapped = original;
    // Exchanges the two users' records, which keeps the size at 480 bytes, so only the contents
    // can give the change away.
    swapped.replace(0, 240, original.mid(240, 240));
    swapped.replace(240, 240, original.left(240));
    for (const QByteArray& other : {original.left(240), swapped}) {
        ui.clear();
        ui.answers = {Answer::Yes};
        ASSERT_TRUE(writeFile(state.settings.userBbs, other));
        appendUserRecord(state, editUser);
        ASSERT_FALSE(ui.shown.empty());
        // The last message is checked because the shorter file's size question is recorded ahead
        // of the refusal.
        EXPECT_EQ(ui.shown.back().title, "Zarn/PM - Append User Record");
        EXPECT_TRUE(ui.shown.back().text.contains("Revert"));
        EXPECT_TRUE(ui.shown.back().text.contains("no record was appended"));
        EXPECT_EQ(userFile(), other);
        EXPECT_EQ(edits, 0);
    }
}

TEST_F(AppendTest, FullFileIsRefusedAndStaysLoadable) {
    // Zero bytes leave the first record's length field at 0, which is read as 180-byte records, so
    // the file loads as exactly 65535 users.
    QByteArray bytes(65535 * 180, '\0'); // as many users as the count holds
    load(bytes);
    ASSERT_EQ(state.userCount, 65535);

    appendUserRecord(state, editUser);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Append User Record");
    EXPECT_TRUE(ui.shown[0].text.contains("65535"));
    EXPECT_EQ(userFile(), bytes);
    EXPECT_EQ(state.userCount, 65535);
    EXPECT_EQ(edits, 0);
}

TEST_F(AppendTest, WithoutALoadedListTheFileGivesTheRecordLength) {
    for (const int length : {180, 240, 260}) {
        SCOPED_TRACE(length);
        // Each round must start without a file, or the load would take its record length from the
        // one left by the round before.
        QFile::remove(state.settings.userBbs);
        loadUserFile(state); // no user file yet: the list is empty and has no record length
        ui.clear();
        UserFileBuilder b{std::uint16_t(length)};
        b.add("A").set(field::lastReadPtr, 3);
        b.add("B");
        ASSERT_TRUE(b.writeTo(state.settings.userBbs));
        ui.answers = {Answer::Yes};

        appendUserRecord(state, editUser);

        const QByteArray file = userFile();
        ASSERT_EQ(file.size(), 3 * length);
        EXPECT_EQ(file.left(2 * length), b.bytes());
        QByteArray blank(length, '\0');
        // A has slot 3 and B has 0, so the new user gets 4 whatever the record length.
        blank[108] = 4;
        EXPECT_EQ(file.mid(2 * length), blank);
        EXPECT_EQ(state.userCount, 3);
        EXPECT_EQ(editedRow, 2u);
    }
}

} // namespace
