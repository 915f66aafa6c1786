/*
 * Checks the three-way merge of the loaded file, the sysop's edits in the list and the file as the
 * board left it. Tables hold each side's edits as functions, which the tests apply to a loaded
 * list and to a copy of its file before calling mergeDiskIntoList(). A merge has to give the
 * board's bytes with the sysop's edits on top, while a refusal has to leave both the list and its
 * base as they were. Further tests cover a sorted list, the texts built from a merge, and the
 * split of a record into parts.
 */
#include "UserFileFixture.h"
#include "edit/Sort.h"
#include "userfile/DiskMerge.h"
#include "userfile/RecordLayout.h"

#include <functional>

using namespace zarn;
using namespace zarn::test;

namespace {

using At = std::function<UserRecord(int)>;
using SysopEdit = std::function<void(const At&)>;
using BoardEdit = std::function<void(UserFileBuilder&)>;

// Four users with distinct slots; every byte past the interpreted fields set, so that a merge
// that drops or misplaces them shows.
UserFileBuilder fourUsers(std::uint16_t length) {
    UserFileBuilder b(length);
    for (int i = 0; i < 4; ++i) {
        UserRecord rec = b.add(QByteArray("User ") + QByteArray::number(i));
        rec.set(field::lastReadPtr, 10 + i);
        // Call counts of 0, 100, 200 and 300 let a case show one more call as 101 or 201, and make
        // a record merged into the wrong user visible.
        rec.set(field::timesCalled, 100 * i);
        // Each byte depends on its offset and its user, so a shift by either shows. The sum wraps
        // at 256: byte 255 of user 2 gets 257, stored as 1.
        for (std::size_t k = kFullRecordLength; k < length; ++k)
            rec.data()[k] = std::uint8_t(k + i);
    }
    return b;
}

// An expected conflict: the user's index in the list and the labels of the fields in the order the
// merge reports them.
struct Conflict {
    std::uint32_t user;
    QStringList fields;
};

struct MergeCase {
    const char* what;
    std::uint16_t length;
    SysopEdit sysop;
    BoardEdit board;
    // Users whose record in the list changes through the merge. A user for whom the sysop's value
    // stands in every field the board changed is not among them.
    std::vector<std::uint32_t> updated;
    std::uint32_t appended = 0;
    std::vector<Conflict> conflicts = {};
};

const MergeCase kCases[] = {
    {"sysop changed A, board changed B", 240,
     [](const At& at) { at(0).set(field::credit, 500); },
     [](UserFileBuilder& b) { b.at(2).set(field::timesCalled, 201); },
     {2}},
    {"both changed one user, different fields", 240,
     [](const At& at) { at(1).setText(field::location, "Bremen"); },
     [](UserFileBuilder& b) {
         b.at(1).set(field::timesCalled, 101);
         b.at(1).setStamp(field::lastCall, {0x3021, 0x1234});
     },
     {1}},
    {"both changed the same field", 240,
     [](const At& at) {
         at(1).set(field::timesCalled, 7);
         at(1).set(field::credit, 9);
     },
     [](UserFileBuilder& b) {
         // Two of the three fields collide and keep the sysop's 7 and 9. The debit of 3 was
         // changed by the board alone and is taken over, which is why user 1 counts as updated as
         // well as in conflict.
         b.at(1).set(field::timesCalled, 101);
         b.at(1).set(field::credit, 10);
         b.at(1).set(field::debit, 3);
     },
     {1},
     0,
     {{1, {"# Calls", "Credit"}}}},
    {"both changed a location: named as the dialog labels it", 240,
     [](const At& at) { at(3).setText(field::location, "Bremen"); },
     [](UserFileBuilder& b) { b.at(3).setText(field::location, "Hamburg"); },
     {},
     0,
     {{3, {"Location"}}}},
    {"both changed the same field to the same value", 240,
     [](const At& at) { at(3).set(field::timesCalled, 301); },
     [](UserFileBuilder& b) { b.at(3).set(field::timesCalled, 301); },
     {}},
    {"different bits of one bit set", 240,
     [](const At& at) { at(0).setBits(field::flags, bit::del, true); },
     [](UserFileBuilder& b) { b.at(0).setBits(field::flags, bit::perm, true); },
     {0}},
    {"board appended users", 240,
     [](const At& at) { at(3).set(field::credit, 1); },
     [](UserFileBuilder& b) {
         // Slots 14 and 15 carry on from the loaded users' 10 to 13.
         b.add("New caller").set(field::lastReadPtr, 14);
         b.add("Another one").set(field::lastReadPtr, 15);
     },
     {},
     2},
    {"board rewrote a record byte for byte", 240,
     [](const At& at) { at(2).set(field::credit, 5); },
     [](UserFileBuilder& b) {
         // Storing the value just read leaves the bytes as they were, so a rewritten record alone
         // must not count as an update.
         UserRecord rec = b.at(2);
         rec.set(field::timesCalled, rec.get(field::timesCalled));
     },
     {}},
    {"board changed an unchanged user's name", 240, [](const At&) {},
     [](UserFileBuilder& b) { b.at(2).setText(field::name, "Renamed"); },
     {2}},
    {"uninterpreted bytes between fields", 240,
     [](const At& at) { at(0).data()[110] = 1; },
     [](UserFileBuilder& b) {
         // The sysop changed byte 110 and the board bytes 137 and 170. No field covers them, yet
         // all three changes have to survive.
         b.at(0).data()[137] = 2;
         b.at(0).data()[170] = 3;
     },
     {0}},
    {"uninterpreted bytes both changed", 240,
     [](const At& at) { at(0).data()[143] = 1; },
     [](UserFileBuilder& b) { b.at(0).data()[143] = 2; },
     {}, // the sysop's value stands: the list does not change
     0,
     {{0, {"bytes 142 to 160"}}}},
    {"180-byte records", 180,
     [](const At& at) { at(1).set(field::debit, 4); },
     [](UserFileBuilder& b) {
         b.at(1).set(field::credit, 8);
         b.at(1).data()[172] = 9;
     },
     {1}},
    {"260-byte records: the bytes past the fields", 260,
     [](const At& at) { at(2).set(field::extra, -5); },
     [](UserFileBuilder& b) {
         b.at(2).data()[255] = 0xBB;
         b.at(2).set(field::compressor, 3);
     },
     {2}},
    {"260-byte records: both changed the bytes past the fields", 260,
     [](const At& at) { at(2).data()[245] = 0xAA; },
     [](UserFileBuilder& b) { b.at(2).data()[245] = 0xBB; },
     {},
     0,
     {{2, {"bytes 240 to 259"}}}},
};

class MergeTest : public TempUserFileTest {};

TEST_F(MergeTest, MergesTheBoardsChangesWithTheSysops) {
    for (const MergeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        UserFileBuilder loaded = fourUsers(c.length);
        // Four bytes too few for a record follow the last user. They must neither become a user
        // nor upset the merge.
        ASSERT_NO_FATAL_FAILURE(load(loaded.bytes() + "tail"));
        c.sysop([&](int i) {
            refreshEntry(state, std::size_t(i)); // marked changed before the edit lands
            return state.record(std::size_t(i));
        });
        UserFileBuilder disk = loaded;
        c.board(disk);
        // Added after the board's edits, so that records it appends come before these bytes. The
        // merged image has to end in the board's five bytes, not in the four that were loaded.
        disk.bytes() += "TAIL!";

        // Both sides' changes together: the board's file with the sysop's edits on top.
        UserFileBuilder expected = disk;
        // Running the same edits last makes the sysop win each collision, while fields and bits
        // only the board changed stay. This is why a sysop edit takes an accessor and not the list
        // itself.
        c.sysop([&](int i) { return expected.at(i); });

        const DiskMerge merge = mergeDiskIntoList(state, disk.bytes());
        ASSERT_TRUE(merge.merged());
        EXPECT_EQ(state.image, expected.bytes());
        // The base becomes the board's file without the sysop's edits. Those edits therefore still
        // show as differences to save, and the second merge below has nothing to take over.
        EXPECT_EQ(state.base.image, disk.bytes());
        EXPECT_EQ(merge.updated, c.updated);
        EXPECT_EQ(merge.appended, c.appended);
        EXPECT_EQ(state.userCount, 4 + c.appended);
        EXPECT_EQ(state.entries.size(), state.userCount);
        ASSERT_EQ(merge.conflicts.size(), c.conflicts.size());
        for (std::size_t k = 0; k < c.conflicts.size(); ++k) {
            EXPECT_EQ(merge.conflicts[k].user, c.conflicts[k].user);
            EXPECT_EQ(merge.conflicts[k].fields, c.conflicts[k].fields);
        }
        // Merging the same file again finds nothing new.
        const DiskMerge again = mergeDiskIntoList(state, disk.bytes());
        EXPECT_TRUE(again.updated.empty());
        EXPECT_EQ(again.appended, 0u);
        EXPECT_EQ(state.image, expected.bytes());
    }
}

// A file that must not be merged, with the reason expected. The sysop's edit matters here, as name
// and slot are held against a user with unsaved changes; kCases has an unchanged user renamed
// without a refusal.
struct RefusalCase {
    const char* what;
    SysopEdit sysop;
    BoardEdit board;
    DiskMerge::Refusal refusal;
};

// Four records of 240 bytes make 960. Chopping 241 leaves 719, two whole records and 239 bytes,
// and chopping 240 leaves exactly three records. Both are shorter than the base, and the second is
// refused even with nothing unsaved.
const RefusalCase kRefusals[] = {
    {"file shorter than the base", [](const At& at) { at(0).set(field::credit, 1); },
     [](UserFileBuilder& b) { b.bytes().chop(241); }, DiskMerge::Refusal::Shorter},
    {"file shorter, nothing changed", [](const At&) {},
     [](UserFileBuilder& b) { b.bytes().chop(240); }, DiskMerge::Refusal::Shorter},
    {"a changed user's name differs", [](const At& at) { at(1).set(field::credit, 1); },
     [](UserFileBuilder& b) { b.at(1).setText(field::name, "Someone else"); },
     DiskMerge::Refusal::OtherUser},
    {"a changed user's slot differs", [](const At& at) { at(3).set(field::credit, 1); },
     [](UserFileBuilder& b) { b.at(3).set(field::lastReadPtr, 99); },
     DiskMerge::Refusal::OtherUser},
    {"record length changed", [](const At&) {},
     [](UserFileBuilder& b) { b.at(0).set(field::structLen, 13); },
     DiskMerge::Refusal::RecordLength},
};

TEST_F(MergeTest, RefusesAFileThatWasReorganised) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.what);
        UserFileBuilder loaded = fourUsers(240);
        ASSERT_NO_FATAL_FAILURE(load(loaded));
        c.sysop([&](int i) {
            refreshEntry(state, std::size_t(i));
            return state.record(std::size_t(i));
        });
        // Taken after the sysop's edit, so the comparison below proves that a refusal keeps the
        // unsaved change too.
        const QByteArray image = state.image;
        UserFileBuilder disk = loaded;
        c.board(disk);
        const DiskMerge merge = mergeDiskIntoList(state, disk.bytes());
        EXPECT_EQ(merge.refusal, c.refusal);
        EXPECT_EQ(state.image, image);
        EXPECT_EQ(state.base.image, loaded.bytes());
        EXPECT_EQ(state.userCount, 4);
        EXPECT_FALSE(reorganisedText(merge, "USER.BBS", "Nothing was saved.").isEmpty());
    }
}

TEST_F(MergeTest, RefusesWithoutALoadedList) {
    // Loading a path with no file leaves no list, so there is no base to compare the board's bytes
    // with.
    state.settings.userBbs = path("MISSING.BBS");
    loadUserFile(state);
    EXPECT_EQ(mergeDiskIntoList(state, fourUsers(240).bytes()).refusal,
              DiskMerge::Refusal::NotLoaded);
    EXPECT_EQ(state.userCount, 0);
}

// After the sysop sorted the list, each user still merges with that user's own record on disk.
TEST_F(MergeTest, FollowsUsersThroughASort) {
    UserFileBuilder loaded(240);
    for (const char* name : {"Delta", "Alpha", "Charlie", "Bravo"})
        loaded.add(name).set(field::lastReadPtr, std::uint16_t(name[0]));
    ASSERT_NO_FATAL_FAILURE(load(loaded));
    SortSpec byName;
    byName.ascending = 1;
    byName.primary = sortkey::firstPrimary; // name
    // The list now runs Alpha, Bravo, Charlie, Delta, which are records 1, 3, 2 and 0 on disk. The
    // merge has to go through that mapping: by position, Alpha would get Delta's 9 calls.
    ASSERT_TRUE(sortUsersBy(state, byName));
    ASSERT_EQ(state.record(0).text(field::name), "Alpha");
    state.record(0).set(field::credit, 77); // Alpha

    UserFileBuilder disk = loaded;
    disk.at(1).set(field::timesCalled, 5); // Alpha, still second on disk
    disk.at(0).set(field::timesCalled, 9); // Delta
    disk.add("Echo");
    const DiskMerge merge = mergeDiskIntoList(state, disk.bytes());
    ASSERT_TRUE(merge.merged());
    EXPECT_EQ(state.record(0).get(field::timesCalled), 5);
    EXPECT_EQ(state.record(0).get(field::credit), 77);
    EXPECT_EQ(state.record(3).text(field::name), "Delta");
    EXPECT_EQ(state.record(3).get(field::timesCalled), 9);
    EXPECT_EQ(state.record(4).text(field::name), "Echo");
    // The added user goes to the end of the sorted list, not to its place by name, and maps to the
    // fifth record on disk.
    EXPECT_EQ(state.base.recordOf(4), 4u);
}

TEST_F(MergeTest, ConflictTextNamesUsersAndFields) {
    DiskMerge merge;
    merge.conflicts.push_back({7, "John Doe", {"# Calls", "Credit"}});
    const QString text = conflictText(merge);
    // Numbered as the list's "#" column: from 0.
    EXPECT_TRUE(text.contains("\nUser 7 (John Doe): # Calls, Credit")) << text.toStdString();
    // The text uses only the number of users, not their indices. Each count picks its own singular
    // or plural, and a count of zero leaves its half out.
    merge.updated = {1, 2, 3};
    EXPECT_EQ(boardChangesText(merge), "3 users updated by the board");
    merge.updated = {1};
    merge.appended = 2;
    EXPECT_EQ(boardChangesText(merge), "1 user updated by the board, 2 new users added by the board");
}

TEST(RecordLayoutTest, PartsCoverEveryByteOnce) {
    for (std::uint16_t length : {20, 180, 200, 220, 240, 260, 5100}) {
        SCOPED_TRACE(length);
        std::uint32_t at = 0;
        for (const RecordPart& part : recordParts(length)) {
            // Each part has to start where the one before ended, so a gap or an overlap fails
            // here. With the widths above zero and the sum equal to the length, no byte is missed
            // or held twice, even in records cut short at 20 bytes or running on to 5100.
            EXPECT_EQ(part.offset, at);
            EXPECT_GT(part.width, 0);
            at += part.width;
        }
        EXPECT_EQ(at, length);
    }
}

TEST(RecordLayoutTest, ShortRecordsEndAtTheDebit) {
    // A 180-byte record stops at a named field, so the list of parts must end there and not go on
    // to fields that only longer records hold.
    const std::vector<RecordPart> parts = recordParts(180);
    EXPECT_STREQ(parts.back().label, "Debit");
    EXPECT_STREQ(recordParts(260).back().label, "");
}

} // namespace
