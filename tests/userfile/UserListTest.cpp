/*
 * Tests how a user file becomes an EditorState and how the list view follows it. load() hands over
 * a file image, the load builds the records, entries and rows, and ui records what the operator
 * would have seen: messages, fills and redraws. Several tests then edit a record through
 * state.record(), call refreshEntry() for the same index and check the labels, counts and pending
 * rows derived from it. The others feed in missing, odd-sized, oversized or interrupted files,
 * where only whole records may count as users.
 */
#include "userfile/UserList.h"
#include "UserFileFixture.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace zarn;
using zarn::test::RecordingOperator;
using zarn::test::UserFileBuilder;

namespace {

// Adds nothing of its own: state, ui, dir and load() are inherited from the base fixture.
class UserListTest : public test::TempUserFileTest {};

} // namespace

TEST_F(UserListTest, LoadsEntriesLabelsAndMarksInFileOrder) {
    UserFileBuilder b;
    b.add("Alice").set(field::priv, 2);
    b.at(0).set(field::keys, 0x101u); // keys 1 and A
    UserRecord second = b.add("Bob");
    second.set(field::flags, bit::del);
    // Privilege 9 has no name and Bob gets no keys, so his label shrinks to the bare slash.
    second.set(field::priv, 9);
    UserRecord third = b.add("Carol");
    third.set(field::priv, 10);
    third.set(field::keys, 0xFFFFFFFFu);
    load(b.bytes());

    ASSERT_EQ(state.userCount, 3);
    EXPECT_EQ(state.recordLength, 240);
    EXPECT_EQ(state.anyDeleted, 1);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.entries[0].privKeysLabel(), "NORMAL/1A");
    EXPECT_EQ(state.entries[1].privKeysLabel(), "/");
    EXPECT_EQ(state.entries[2].privKeysLabel(), "SYSOP/12345678ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_TRUE(state.entries[0].delMark().isEmpty());
    // The entry keeps the mark in code page 437, where 0xFB is the square root sign; the view row
    // checked below holds the same mark as Unicode.
    EXPECT_EQ(state.entries[1].delMark(), QByteArrayView("\x2D\xFB\x2D"));
    EXPECT_TRUE(state.entries[2].delMark().isEmpty());
    ASSERT_EQ(ui.rows.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ui.rows.row(i).index, i);
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Name), "Bob");
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Del), QString::fromUtf8("-√-"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(UserListTest, RefreshEntryFollowsTheWorkingKeysAndTheDelFlags) {
    UserFileBuilder b;
    b.add("A");
    // 0x0100 is a second flag beside the deletion bit, and it must survive when only that bit is
    // cleared.
    b.add("B").set(field::flags, bit::del | 0x0100);
    load(b.bytes());
    ASSERT_EQ(state.anyDeleted, 1);

    state.record(1).setBits(field::flags, bit::del, false);
    state.entries[1].keys = 0x3; // working copy, not yet in the record
    // The label comes from the entry's working keys, the deletion mark from the record's flags, so
    // both have to be changed before this call.
    refreshEntry(state, 1);
    EXPECT_EQ(state.anyDeleted, 0);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_EQ(state.entries[0].changed, 0);
    // Bits 0 and 1 of 0x3 are the keys 1 and 2.
    EXPECT_EQ(state.entries[1].privKeysLabel(), "DISGRACE/12");
    EXPECT_TRUE(state.entries[1].delMark().isEmpty());
    EXPECT_EQ(state.record(1).get(field::flags), 0x0100);
}

// anyDeleted follows a count of the marked users, so no change rescans the list; the count
// must come out as a rescan would after every kind of change.
TEST_F(UserListTest, AnyDeletedFollowsTheCountOfFlaggedUsers) {
    UserFileBuilder b;
    for (const char* name : {"A", "B", "C", "D"})
        b.add(name);
    b.at(2).set(field::flags, bit::del);
    load(b.bytes());
    ASSERT_EQ(state.deletedCount, 1u);
    // Edits the record and then refreshes the entry, the pair of calls after which the count has
    // to be right.
    auto flag = [&](std::size_t i, bool on) {
        state.record(i).setBits(field::flags, bit::del, on);
        refreshEntry(state, i);
    };
    flag(0, true);
    flag(0, true); // refreshing an unchanged user counts nothing twice
    EXPECT_EQ(state.deletedCount, 2u);
    EXPECT_EQ(state.anyDeleted, 1);
    // User 0 is still marked, so the count only drops from 2 to 1 and anyDeleted has to stay set.
    flag(2, false);
    EXPECT_EQ(state.anyDeleted, 1);
    flag(0, false);
    EXPECT_EQ(state.deletedCount, 0u);
    EXPECT_EQ(state.anyDeleted, 0);
    flag(3, true);
    // The refresh has already counted user 3; building the entry again must leave the count at 1.
    buildEntry(state, 3);
    EXPECT_EQ(state.deletedCount, 1u);
    loadUserFile(state); // the file still has user 2 flagged only
    EXPECT_EQ(state.deletedCount, 1u);
    // The count is 1 both before and after the reload, so it is this mark that shows the entries
    // were built from the file again.
    EXPECT_TRUE(state.entries[2].markedDeleted);
}

// After a macro only the rows of the users it changed are sent to the view, also when it
// saved in between, and each once.
TEST_F(UserListTest, ChangedRowsAloneAreRedrawnAndOnlyOnce) {
    UserFileBuilder b;
    for (int i = 0; i < 10; ++i)
        b.add("User " + QByteArray::number(i));
    load(b.bytes());
    state.record(7).setText(field::name, "Renamed");
    refreshEntry(state, 7);
    state.record(2).set(field::flags, bit::del);
    refreshEntry(state, 2);
    refreshEntry(state, 7);
    state.entries[7].changed = 0; // as a save leaves it
    // Users 7, 2 and 7 again were refreshed, which makes two distinct rows in one redraw. Row 7
    // must be sent although its changed flag is 0, so that flag alone cannot decide what is
    // pending.
    redrawChangedUserRows(state);
    EXPECT_EQ(ui.redraws, 1);
    EXPECT_EQ(ui.redrawnRows, 2);
    EXPECT_EQ(ui.rows.shown(7, UserRows::Shown::Name), "Renamed");
    EXPECT_EQ(ui.rows.shown(2, UserRows::Shown::Del), QString::fromUtf8("-√-"));
    EXPECT_EQ(ui.rows.shown(3, UserRows::Shown::Name), "User 3");
    redrawChangedUserRows(state);
    EXPECT_EQ(ui.redraws, 1);

    // Rows filled anew already show every change.
    refreshEntry(state, 4);
    // Filling has to drop the pending row of user 4, or the next call would count a second redraw.
    fillUserView(state);
    redrawChangedUserRows(state);
    EXPECT_EQ(ui.redraws, 1);
}

TEST_F(UserListTest, MissingFileShowsTheOpenErrorAndLeavesTheListEmpty) {
    // Set beforehand so that the zero checked below shows the failed load resetting it.
    state.modified = 1;
    loadUserFile(state);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Oops, error loading user file!");
    EXPECT_EQ(ui.shown[0].text, "An error occurred while opening the user file.");
    EXPECT_EQ(state.userCount, 0);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.anyDeleted, 0);
    EXPECT_EQ(ui.fills, 0);
}

TEST_F(UserListTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    // A FIFO with no writer used to block the load for good.
    ASSERT_EQ(::mkfifo(state.settings.userBbs.toLocal8Bit().constData(), 0600), 0);
    loadUserFile(state);
    // On POSIX systems a directory can be opened for reading, so a successful open does not yet
    // prove a regular file.
    state.settings.userBbs = dir.path(); // a directory
    loadUserFile(state);
    ASSERT_EQ(ui.shown.size(), 2u);
    for (const auto& shown : ui.shown)
        EXPECT_EQ(shown.text, "An error occurred while opening the user file.");
    EXPECT_EQ(state.userCount, 0);
}

TEST_F(UserListTest, AWaitingHaltSignalStopsTheLoadWithoutAWord) {
    UserFileBuilder users;
    for (int i = 0; i < 3000; ++i) // more than one piece of the read
        users.add("User");
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // Blocking has to come before raise(): SIGTERM then stays pending, whereas its default action
    // would end the test process.
    pthread_sigmask(SIG_BLOCK, &term, &old);
    ::raise(SIGTERM);
    load(users);
    const timespec zero{0, 0};
    // The zero timeout makes this a poll. It shows that the load left the signal pending, and it
    // also consumes it, which must happen before the old mask returns or the signal would be
    // delivered then.
    EXPECT_EQ(sigtimedwait(&term, nullptr, &zero), SIGTERM);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(state.userCount, 0);
    EXPECT_TRUE(state.image.isEmpty());
    EXPECT_TRUE(ui.shown.empty());

    load(users); // nothing waits any more
    EXPECT_EQ(state.userCount, 3000);
}

// Byte 161 gives the record length in units of 20; a 0 there, or a file too short to reach it,
// means 180. The number of users is the file size divided by that length, rounded down.
TEST_F(UserListTest, OddSizesLoadWholeRecordsOnlyAndKeepEveryByte) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int users;
        int recordLength;
        bool damaged = false; // no whole record: the load warns
    };
    // 580 bytes with records of 12 * 20 = 240 make two users, and the 100 bytes left over must
    // stay in the image.
    QByteArray twoAndSome(2 * 240 + 100, '\0');
    twoAndSome[161] = 12;
    QByteArray longClaim(300, '\0');
    longClaim[161] = char(255);       // 5100-byte records in a 300-byte file
    QByteArray zeroLength(400, '\0'); // byte 161 of 0: 180-byte records
    QByteArray shortBlock(200, '\0');
    shortBlock[161] = 12;
    const Case cases[] = {
        {"empty", QByteArray(), 0, 180},
        {"shorter than byte 161", QByteArray(100, 'x'), 0, 180, true},
        {"shorter than one record", shortBlock, 0, 240, true},
        {"trailing bytes", twoAndSome, 2, 240},
        {"first record longer than the file", longClaim, 0, 5100, true},
        {"structLen 0", zeroLength, 2, 180},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh recorder, as the checks count the messages and rows of a single
        // load.
        ui = RecordingOperator();
        load(c.bytes);
        EXPECT_EQ(state.userCount, c.users) << c.what;
        EXPECT_EQ(state.recordLength, c.recordLength) << c.what;
        EXPECT_EQ(state.image, c.bytes) << c.what;
        // An empty file holds no whole record either, yet it loads without a warning.
        ASSERT_EQ(ui.shown.size(), c.damaged ? 1u : 0u) << c.what;
        if (c.damaged) {
            EXPECT_EQ(ui.shown[0].title, "Zarn/PM - User file damaged?");
        }
        EXPECT_EQ(ui.rows.size(), std::size_t(c.users)) << c.what;
    }
}

TEST_F(UserListTest, MoreUsersThanTheCountHoldsAreRefused) {
    QByteArray bytes(65536 * 20, '\0'); // 20-byte records: one more than 65535
    // The length byte sits at file offset 161 even when a record is shorter than that. A 1 gives
    // 20-byte records, hence 65536 users.
    bytes[161] = 1;
    load(bytes);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Oops, error loading user file!");
    EXPECT_TRUE(ui.shown[0].text.contains("65535"));
    EXPECT_EQ(state.userCount, 0);
    EXPECT_TRUE(state.image.isEmpty());
    EXPECT_EQ(test::readFile(state.settings.userBbs), bytes);
}

TEST_F(UserListTest, ReloadEmptiesTheViewAndReadsTheFileAgain) {
    UserFileBuilder b;
    b.add("Old");
    load(b.bytes());
    state.record(0).setText(field::name, "Changed");
    refreshEntry(state, 0);
    ASSERT_EQ(state.modified, 1);
    reloadUserFile(state);
    EXPECT_EQ(ui.removals, 1);
    // One fill came from load(), the other from the reload.
    EXPECT_EQ(ui.fills, 2);
    EXPECT_EQ(state.modified, 0);
    // The unsaved rename is gone: a reload discards edits held in memory.
    EXPECT_EQ(state.record(0).text(field::name), "Old");
}

TEST_F(UserListTest, AFailedFillShowsTheContainerErrorButKeepsTheFileLoaded) {
    UserFileBuilder b;
    b.add("A");
    // Has to be set before load(), which fills the view itself.
    ui.failFill = true;
    load(b.bytes());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Oops, error stuffing user container!");
    EXPECT_EQ(ui.shown[0].text, "An error occurred allocating memory.");
    EXPECT_EQ(state.userCount, 1);
}
