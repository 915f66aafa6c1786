/*
 * Checks the ordering of users at three levels: the comparison of two records, the sort of a whole
 * image, and the command with its dialog, profile and file. In the larger tests a builder makes
 * the record bytes, load puts them into the shared state, and the sort then reorders state.image
 * together with state.entries. The result is compared byte for byte with an independently sorted
 * copy, so that copy must come from the unsorted bytes. Many records carry their creation number
 * in lastReadPtr, which makes a swap of two otherwise equal users visible.
 */
#include "edit/Sort.h"
#include "ScriptedDialogs.h"
#include "SortReference.h"
#include "UserFileFixture.h"
#include "config/Profile.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace zarn;
using zarn::test::bubbleSortReference;
using zarn::test::compareUsers;
using zarn::test::ScriptedDialogs;
using zarn::test::UserFileBuilder;

namespace {

// Names drawn from a small pool with case variants and bytes above 0x7F, so that many users
// compare equal; every record also carries its creation number so that order is visible.
QByteArray randomImage(std::size_t count, std::uint16_t length, std::uint32_t seed) {
    // The literal for \x8E is split in two because a hex escape takes as many hex digits as follow
    // it, and the b and e of "berg" are hex digits. The empty name and the one-letter name cover
    // the shortest texts.
    static const char* const pool[] = {"Bartholomew Smithers",
                                       "BARTHOLOMEW SMITHERSON",
                                       "bartholomew smithers\x82",
                                       "Smith",
                                       "SMITH",
                                       "smith",
                                       "\x8E"
                                       "berg",
                                       "Adams",
                                       "adams",
                                       "Zed",
                                       "\x81ller",
                                       "A",
                                       "",
                                       "Smithers",
                                       "Bob \xE1"};
    // The standard fixes the number sequence of mt19937 for a given seed, so the same count,
    // length and seed give the same image in each run. Adding or removing a draw in the loop
    // changes every later record.
    std::mt19937 rng(seed);
    UserFileBuilder b(length);
    for (std::size_t i = 0; i < count; ++i) {
        UserRecord r = b.add(pool[rng() % std::size(pool)]);
        r.setText(field::alias, pool[rng() % std::size(pool)]);
        r.setText(field::phone, QByteArray::number(rng() % 5));
        r.setText(field::location, pool[rng() % std::size(pool)]);
        // Gives privileges from -3 to 11, so both negative values and values above SYSOP's 10 take
        // part in the order.
        r.set(field::priv, std::int16_t(int(rng() % 15) - 3));
        // One user in four gets 65535, the rest 0 to 5. Read as a signed 16-bit number 65535 would
        // be -1 and sort first, so a signed comparison shows up here.
        r.set(field::timesCalled, std::uint16_t(rng() % 4 == 0 ? 65535 : rng() % 6));
        // About two dates in three come from the four values 0 to 3 and the others from the whole
        // 16-bit range, while the time is 0 to 2. This gives many full ties as well as pairs that
        // differ in the time alone. The braces also fix the order of the draws from left to right.
        r.setStamp(field::lastCall,
                   {std::uint16_t(rng() % 3 ? rng() % 4 : rng()), std::uint16_t(rng() % 3)});
        // The creation number takes part in no sort key, so it is what tells apart two records
        // whose other fields are equal.
        r.set(field::lastReadPtr, std::uint16_t(i));
        if (rng() % 10 == 0)
            r.set(field::flags, bit::del);
    }
    return b.bytes();
}

// Each case sets up two records and names the expected sign. The sign is checked for the byte keys
// and for compareUsers, and again with the users exchanged, where it must be the opposite.
TEST(CompareUsers, Table) {
    struct Case {
        const char* name;
        std::function<void(UserRecord&, UserRecord&)> setUp;
        std::uint16_t primary, secondary;
        int expected; // sign
    };
    // The returned lambda runs long after this call has ended, so it captures a and b by value;
    // references to the parameters would dangle by then.
    auto names = [](const char* a, const char* b) {
        return [=](UserRecord& x, UserRecord& y) {
            x.setText(field::name, a);
            y.setText(field::name, b);
        };
    };
    auto privs = [](int a, int b) {
        return [=](UserRecord& x, UserRecord& y) {
            x.set(field::priv, a);
            y.set(field::priv, b);
        };
    };
    auto calls = [](PackedStamp a, PackedStamp b) {
        return [=](UserRecord& x, UserRecord& y) {
            x.setStamp(field::lastCall, a);
            y.setStamp(field::lastCall, b);
        };
    };
    // The year starts at bit 9, the month at bit 5 and the day at bit 0, so a plain comparison of
    // the words follows the calendar: 31 Dec 1980 is 384 + 31 = 415 and 1 Jan 1981 is 512 + 32 + 1
    // = 545. The times below pack hours from bit 11 and minutes from bit 5, so 10:00 is 20480 and
    // 9:59 is 18432 + 1888 = 20320.
    const std::uint16_t d1980 = (0 << 9) | (12 << 5) | 31, d1981 = (1 << 9) | (1 << 5) | 1;
    const std::vector<Case> cases = {
        {"letter case of a-z is ignored", names("john smith", "JOHN SMITH"), 101, 0, 0},
        {"letters order", names("Adams", "Baker"), 101, 0, -1},
        {"a byte above 0x7F sorts before A",
         names("\x8E"
               "berg",
               "Adams"),
         101, 0, -1},
        {"a byte above 0x7F sorts before the end of a text", names("AB\x80", "AB"), 101, 0, -1},
        {"a shorter text sorts before a longer one", names("Smith", "Smithers"), 101, 0, -1},
        {"only a-z fold", names("\x84", "\x8E"), 101, 0, -1},
        {"TWIT before DISGRACE", privs(-2, 0), 103, 0, -1},
        {"9 after ASSTSYSOP", privs(9, 8), 103, 0, 1},
        {"9 before SYSOP", privs(9, 10), 103, 0, -1},
        {"calls unsigned",
         [](UserRecord& x, UserRecord& y) {
             x.set(field::timesCalled, 65535);
             y.set(field::timesCalled, 1);
         },
         106, 0, 1},
        {"no call first", calls({0, 0}, {d1980, 0}), 107, 0, -1},
        {"31 Dec 1980 before 1 Jan 1981", calls({d1980, 0x7FFF}, {d1981, 0}), 107, 0, -1},
        {"same day by time", calls({d1981, (10 << 11)}, {d1981, (9 << 11) | (59 << 5)}), 107, 0, 1},
        {"equal calls, then by name",
         [](UserRecord& x, UserRecord& y) {
             // The calls tie at 3, so the secondary key 108 decides by name and Zed comes after
             // Amy. A secondary key has the number of its primary plus 7: name is 101 as primary
             // and 108 as secondary. That is why 101 in the secondary place, in the last case,
             // compares equal.
             x.set(field::timesCalled, 3);
             y.set(field::timesCalled, 3);
             x.setText(field::name, "Zed");
             y.setText(field::name, "Amy");
         },
         106, 108, 1},
        {"secondary only on a tie",
         [](UserRecord& x, UserRecord& y) {
             x.set(field::timesCalled, 2);
             y.set(field::timesCalled, 3);
             x.setText(field::name, "Amy");
             y.setText(field::name, "Zed");
         },
         106, 108, -1},
        {"alias, phone and location are texts",
         [](UserRecord& x, UserRecord& y) {
             x.setText(field::location, "boston");
             y.setText(field::location, "Austin");
         },
         105, 0, 1},
        {"an unknown primary compares equal", names("A", "B"), 100, 0, 0},
        {"an unknown primary still uses the secondary", names("A", "B"), 0, 108, -1},
        {"an unknown secondary compares equal", names("A", "B"), 106, 101, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserFileBuilder b;
        b.add();
        b.add();
        UserRecord x = b.at(0), y = b.at(1);
        c.setUp(x, y);
        // The secondary key stands before the primary one in a SortSpec, so swapping the two still
        // compiles but sorts by the wrong key.
        const SortSpec sortSpec{10, c.secondary, c.primary, 1};
        const auto sign = [](int r) { return (r > 0) - (r < 0); };
        // The program's sort keys and the rules written out both give the expected order.
        const std::size_t length = sortKeyLength(sortSpec);
        // The buffers have room for the longest key and are not cleared, so the comparison must
        // stop after length bytes. The length depends on the spec alone, which makes it the same
        // for both users.
        std::uint8_t keyX[kMaxSortKeyLength], keyY[kMaxSortKeyLength];
        writeSortKey(keyX, x, sortSpec);
        writeSortKey(keyY, y, sortSpec);
        EXPECT_EQ(sign(std::memcmp(keyX, keyY, length)), c.expected);
        EXPECT_EQ(sign(std::memcmp(keyY, keyX, length)), -c.expected);
        EXPECT_EQ(sign(compareUsers(x, y, sortSpec)), c.expected);
        EXPECT_EQ(sign(compareUsers(y, x, sortSpec)), -c.expected);
    }
}

// Pins the stored form of a spec, which the profile keeps between runs, and the words that name
// the keys.
TEST(SortSpecBytes, RoundTripAndWords) {
    const SortSpec sortSpec{10, 109, 106, 0};
    const QByteArray bytes = sortSpecBytes(sortSpec);
    // The numbers are stored as 16-bit words, low byte first: 10 is 0a00, the secondary 109 is
    // 6d00 and the primary 106 is 6a00. The last four bytes are zero for this descending spec.
    EXPECT_EQ(bytes.toHex(), "0a006d006a0000000000");
    EXPECT_EQ(sortSpecFromBytes(bytes), sortSpec);
    // Nine bytes are one too few, and a cut entry gives no spec at all instead of a partly filled
    // one.
    EXPECT_FALSE(sortSpecFromBytes(bytes.left(9)));
    // The flag picks between the two number ranges: false gives the primary number, such as 107
    // for the call date, and true the secondary one, such as 108 for the name. Letter case does
    // not matter, but a trailing blank makes the word unknown.
    EXPECT_EQ(sortKeyFromWord("calldate", false), 107);
    EXPECT_EQ(sortKeyFromWord("Name", true), 108);
    EXPECT_FALSE(sortKeyFromWord("AGE", false));
    EXPECT_FALSE(sortKeyFromWord("NAME ", false));
}

// GoogleTest builds a new fixture object for each test, so the state, ui and dir used below start
// afresh and no test depends on the order in which they run.
class SortUsersTest : public test::TempUserFileTest {};

TEST_F(SortUsersTest, TheViewHearsWhereEachUserWent) {
    UserFileBuilder b;
    for (const char* name : {"Carol", "Alice", "Bob"})
        b.add(name);
    load(b);
    ASSERT_TRUE(sortUsersBy(state, SortSpec{10, 0, 101, 1})); // by name
    EXPECT_EQ(state.record(0).text(field::name), "Alice");
    // The index is the old row and the value the new one: Carol went from 0 to 2, Alice from 1 to
    // 0 and Bob from 2 to 1. The opposite mapping, new row to old, would read {1, 2, 0}.
    EXPECT_EQ(ui.moved, (std::vector<std::int32_t>{2, 0, 1}));
}

TEST_F(SortUsersTest, SameImageAsTheRepeatedPasses) {
    // Each spec reads as 10, secondary, primary, ascending. The numbers 99 and 120 lie outside the
    // ranges of the keys used elsewhere here: with 99 and no secondary all users tie and must stay
    // in place, with 99 and 108 the name alone decides.
    const std::vector<SortSpec> specs = {
        {10, 0, 101, 1},   {10, 0, 101, 0},   {10, 113, 102, 1}, {10, 112, 103, 0},
        {10, 108, 106, 1}, {10, 108, 106, 0}, {10, 0, 107, 1},   {10, 111, 105, 0},
        {10, 0, 104, 1},   {10, 0, 99, 1},    {10, 108, 99, 0},  {10, 120, 106, 1},
    };
    // A braced list in a range-for needs elements of one type, hence the cast of 260.
    for (std::uint16_t length : {kFullRecordLength, std::uint16_t(260), kShortRecordLength}) {
        for (const SortSpec& sortSpec : specs) {
            SCOPED_TRACE(testing::Message()
                         << "length " << length << " primary " << sortSpec.primary << " secondary "
                         << sortSpec.secondary << " ascending " << sortSpec.ascending);
            // The seed depends on the primary key and the direction, so a failure can be repeated
            // from the values in the trace. For example, primary 106 gives seed 3287 ascending and
            // 3286 descending.
            QByteArray image = randomImage(600, length, sortSpec.primary * 31 + sortSpec.ascending);
            image.append("tail"); // bytes that fill no record stay where they are
            load(image);
            // This constructor copies the bytes, so the reference sorts a buffer of its own and
            // shares nothing with the image that was loaded.
            QByteArray expected(image.constData(), image.size());
            // The count of 600 leaves the four tail bytes outside the reference sort, so expected
            // keeps them at its end.
            bubbleSortReference(expected, 600, length, sortSpec);
            // The file's record length is read from record 0, and the sort can bring a record with
            // another length byte there. The sort under test allows for that, so the reference,
            // which just orders the records, needs the same step before the two can match.
            keepRecordLength(reinterpret_cast<std::uint8_t*>(expected.data()),
                             std::size_t(expected.size()), length);
            ASSERT_TRUE(sortUsersBy(state, sortSpec));
            ASSERT_EQ(state.image, expected);
        }
    }
}

TEST_F(SortUsersTest, ManyDistinctKeysAsTheRepeatedPasses) {
    std::mt19937 rng(7);
    UserFileBuilder b;
    for (int i = 0; i < 3000; ++i) {
        // With 100000 possible numbers for 3000 users few names repeat. They are ordered as texts
        // and not as numbers, so "10" comes before "9".
        UserRecord r = b.add(QByteArray::number(std::uint32_t(rng() % 100000)));
        // The words are random and need not be real dates, since the order depends on their bits
        // alone.
        r.setStamp(field::lastCall, {std::uint16_t(rng()), std::uint16_t(rng())});
        r.set(field::lastReadPtr, std::uint16_t(i));
    }
    for (const SortSpec& sortSpec : {SortSpec{10, 0, 101, 1}, SortSpec{10, 108, 107, 0}}) {
        load(b.bytes());
        QByteArray expected(b.bytes().constData(), b.bytes().size());
        bubbleSortReference(expected, 3000, kFullRecordLength, sortSpec);
        keepRecordLength(reinterpret_cast<std::uint8_t*>(expected.data()),
                         std::size_t(expected.size()), kFullRecordLength);
        ASSERT_TRUE(sortUsersBy(state, sortSpec));
        EXPECT_EQ(state.image, expected);
    }
}

// Many users with the same keys: equal users keep their order, ascending and descending.
TEST_F(SortUsersTest, ManyRepeatedKeysAsTheRepeatedPasses) {
    const std::vector<SortSpec> specs = {
        {10, 0, 101, 1},   {10, 113, 101, 0}, {10, 112, 102, 1}, {10, 0, 103, 0},
        {10, 108, 106, 1}, {10, 108, 107, 0}, {10, 0, 105, 1},
    };
    // With 15 names in the pool for 2500 users, each name occurs about 166 times, so most of the
    // result rests on how ties are kept.
    const QByteArray image = randomImage(2500, kFullRecordLength, 2500);
    for (const SortSpec& sortSpec : specs) {
        SCOPED_TRACE(testing::Message()
                     << "primary " << sortSpec.primary << " secondary " << sortSpec.secondary
                     << " ascending " << sortSpec.ascending);
        // Each spec must start from the unsorted image. Without the reload, equal users would keep
        // the order the previous spec left, while the reference starts from the original one.
        load(image);
        QByteArray expected(image.constData(), image.size());
        bubbleSortReference(expected, 2500, kFullRecordLength, sortSpec);
        keepRecordLength(reinterpret_cast<std::uint8_t*>(expected.data()),
                         std::size_t(expected.size()), kFullRecordLength);
        ASSERT_TRUE(sortUsersBy(state, sortSpec));
        EXPECT_EQ(state.image, expected);
    }
}

// Names that share their first 8, 16 or 24 bytes and differ after them, or only in case or in
// a byte above 0x7F near their end: the sort compares the keys' first eight bytes apart from
// the rest and must still order every byte of them.
TEST_F(SortUsersTest, LongSharedBeginningsAsTheRepeatedPasses) {
    // The number added below places the first difference at various depths: "Caller 12" and
    // "Caller 17" share their first eight bytes and differ in the ninth, while names on the two
    // longest stems share 26 bytes or more apart from letter case.
    static const char* const stems[] = {"Caller ", "Bartholomew Smithe",
                                        "Bartholomew Smithersonian ", "bartholomew smithersonian ",
                                        "Q"};
    std::mt19937 rng(11);
    UserFileBuilder b;
    for (int i = 0; i < 900; ++i) {
        QByteArray name = stems[rng() % std::size(stems)];
        name += QByteArray::number(rng() % 400);
        // One name in five ends in a byte from 0x80 to 0xFE; the remainder of 0x7F is at most 126,
        // so 0xFF does not occur.
        if (rng() % 5 == 0)
            name += char(0x80 + rng() % 0x7F);
        UserRecord r = b.add(name);
        r.set(field::structLen, kFullRecordLength / 20); // whoever sorts first carries the length
        // The location is the last 0 to 11 bytes of the name, so it may be empty, and users with
        // different names can share one: both "Caller 12" and "Q12" end in "12".
        r.setText(field::location, name.right(int(rng() % 12)));
        r.set(field::lastReadPtr, std::uint16_t(i));
        if (rng() % 7 == 0)
            r.set(field::flags, bit::del);
    }
    // The sums show the rule for secondary keys: 105 + 7 is location after name, and 101 + 7 is
    // name after location.
    for (const SortSpec& sortSpec :
         {SortSpec{10, 0, 101, 1}, SortSpec{10, 0, 101, 0}, SortSpec{10, 105 + 7, 101, 1},
          SortSpec{10, 101 + 7, 105, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "primary " << sortSpec.primary << " secondary " << sortSpec.secondary
                     << " ascending " << sortSpec.ascending);
        load(b.bytes());
        // Taken before the sort so that it can be compared afterwards: reordering must neither
        // lose nor add a deletion mark.
        const std::uint32_t flagged = state.deletedCount;
        QByteArray expected(b.bytes().constData(), b.bytes().size());
        // No keepRecordLength follows here, because every record was given the same length byte
        // and whichever comes first already has the right one.
        bubbleSortReference(expected, 900, kFullRecordLength, sortSpec);
        ASSERT_TRUE(sortUsersBy(state, sortSpec));
        EXPECT_EQ(state.image, expected);
        EXPECT_EQ(state.deletedCount, flagged);
        // The entries run parallel to the records by index, so each mark must have moved along
        // with its record. A mark left in its old row would still pass the count above.
        for (std::size_t i = 0; i < 900; ++i)
            ASSERT_EQ(state.entries[i].markedDeleted, state.record(i).isDeleted()) << i;
    }
}

// A board too large for the repeated passes: the same bytes, entries and marks as a plain
// stable sort of the records by compareUsers, for keys that are mostly different and keys that
// repeat.
TEST_F(SortUsersTest, LargeBoardAsAStableSortOfTheRecords) {
    constexpr std::size_t kUsers = 20000;
    std::mt19937 rng(7);
    UserFileBuilder b;
    for (std::size_t i = 0; i < kUsers; ++i) {
        QByteArray name;
        // The name gets 2 to 15 characters, with n drawn once before the loop. The literal has 28
        // characters, so the remainder must stay 28: a larger one could pick the closing zero or
        // read past it.
        for (std::size_t k = 0, n = 2 + rng() % 14; k < n; ++k)
            name += "aAbBcdEfgHmnoPqrsTuvWxyZ \x81\x94\xA4"[rng() % 28];
        UserRecord r = b.add(name);
        r.set(field::structLen, kFullRecordLength / 20);
        r.set(field::priv, std::int16_t(int(rng() % 9) - 2));
        r.setText(field::location, QByteArray::number(rng() % 300));
        r.set(field::keys, KeySet(rng()));
        // With 20000 users the number still fits 16 bits, so each record has a different one.
        r.set(field::lastReadPtr, std::uint16_t(i));
        if (rng() % 9 == 0)
            r.set(field::flags, bit::del);
    }
    const QByteArray image = b.bytes();
    for (const SortSpec& sortSpec : {SortSpec{10, 0, 101, 1}, SortSpec{10, 0, 101, 0},
                                     SortSpec{10, 101 + 7, 105, 1}, SortSpec{10, 0, 103, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "primary " << sortSpec.primary << " secondary " << sortSpec.secondary
                     << " ascending " << sortSpec.ascending);
        load(image);
        const std::uint32_t flagged = state.deletedCount;
        // Sorts row numbers instead of records: the image stays untouched while the comparison
        // reads it, and the records are copied out in their final order afterwards.
        std::vector<std::uint32_t> order(kUsers);
        for (std::uint32_t i = 0; i < kUsers; ++i)
            order[i] = i;
        const auto view = [&](std::uint32_t i) {
            return UserRecordView(reinterpret_cast<const std::uint8_t*>(image.constData()) +
                                      i * kFullRecordLength,
                                  kFullRecordLength);
        };
        // For two equal users both directions answer false, so stable_sort leaves them in file
        // order. A descending sort is therefore not the ascending one reversed: equal users A, B
        // stay A, B in both.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t c) {
            const int result = compareUsers(view(a), view(c), sortSpec);
            return sortSpec.ascending ? result < 0 : result > 0;
        });
        QByteArray expected;
        for (const std::uint32_t i : order)
            expected += image.mid(qsizetype(i * kFullRecordLength), kFullRecordLength);

        ASSERT_TRUE(sortUsersBy(state, sortSpec));
        EXPECT_TRUE(state.image == expected);
        EXPECT_EQ(state.deletedCount, flagged);
        for (std::size_t i = 0; i < kUsers; ++i) {
            const UserRecordView rec = state.record(i);
            ASSERT_EQ(state.entries[i].markedDeleted, rec.isDeleted()) << i;
            ASSERT_EQ(state.entries[i].keys, rec.get(field::keys)) << i;
            // Each row counts as changed after a sort, whether or not its user moved.
            ASSERT_EQ(state.entries[i].changed, 1) << i;
        }
    }
}

// Five users of which one has length byte 0 (as the board and Append Record write later
// records) and sorts first; every other byte of each record must survive the sort and the
// save, and the reloaded file must read with the record length it had.
TEST_F(SortUsersTest, SortedAndSavedFileKeepsItsRecordLength) {
    // The names are in descending order, so the sort has to move records. Whichever user is
    // renamed "Aaron" comes first, since its second letter sorts before the l of "Al".
    const QByteArray names[] = {"Eve", "Dan", "Cy", "Bo", "Al"};
    for (const std::uint16_t length : {kShortRecordLength, kFullRecordLength, std::uint16_t(260)}) {
        for (int zeroAt = 1; zeroAt < 5; ++zeroAt) { // record 0 gives the length
            SCOPED_TRACE(testing::Message()
                         << "length " << length << ", zero byte in record " << zeroAt);
            UserFileBuilder b(length);
            for (int i = 0; i < 5; ++i) {
                UserRecord r = b.add(i == zeroAt ? QByteArray("Aaron") : names[i]);
                // The byte holds the record length divided by 20, for example 13 for 260. In a
                // file of short records it is 0 throughout, so a 0 that reached record 0 of a
                // longer file would make the whole file read with the wrong length.
                r.set(field::structLen,
                      length == kShortRecordLength || i == zeroAt ? 0 : length / 20);
                r.set(field::lastReadPtr, std::uint16_t(i));
                // Fills the bytes beyond the full record with a pattern that differs by one from
                // record to record, so extra bytes that did not move with their record are
                // noticed.
                for (std::size_t k = kFullRecordLength; k < length; ++k)
                    r.data()[k] = std::uint8_t(k + i);
            }
            const QByteArray original = b.bytes();
            load(original);
            ASSERT_TRUE(sortUsersBy(state, SortSpec{}));
            ASSERT_TRUE(saveUserFile(state));
            // Reads the file back, so the checks below see what was saved and not what the sort
            // left in memory.
            loadUserFile(state);

            ASSERT_EQ(state.recordLength, length);
            ASSERT_EQ(state.userCount, 5);
            EXPECT_EQ(state.record(0).text(field::name), "Aaron");
            for (std::size_t i = 0; i < 5; ++i) {
                // The creation number leads from the sorted record back to the original one it
                // must equal.
                const int from = state.record(i).get(field::lastReadPtr);
                QByteArray was = original.mid(from * length, length);
                QByteArray now = state.image.mid(qsizetype(i) * length, length);
                // The length byte of the first record is the one byte that may differ, so it is
                // taken over before comparing. The other four records must match in full.
                if (i == 0)
                    was[field::structLen.offset] = now[field::structLen.offset];
                EXPECT_EQ(now, was) << "record " << i;
            }
        }
    }
}

TEST_F(SortUsersTest, ReindexesMarksAndRefills) {
    UserFileBuilder b;
    b.add("Carol").set(field::flags, bit::del);
    b.add("alice").set(field::keys, 0x3u);
    b.add("Bob");
    load(b.bytes());
    // Clears what loading counted, so the checks at the end count the sort's own work.
    ui.removals = ui.fills = 0;
    ASSERT_TRUE(sortUsersBy(state, SortSpec{}));
    // The lower-case "alice" comes before "Bob" because case is folded; by raw bytes a is 0x61 and
    // B is 0x42, and she would come last.
    EXPECT_EQ(state.record(0).text(field::name), "alice");
    EXPECT_EQ(state.record(2).text(field::name), "Carol");
    EXPECT_EQ(state.entries[0].keys, 0x3u);
    // The label is rebuilt for the user now in this row: privilege 0 reads DISGRACE, and key bits
    // 0 and 1 of 0x3 read as 1 and 2.
    EXPECT_EQ(state.entries[0].privKeysLabel(), "DISGRACE/12");
    EXPECT_EQ(state.entries[2].delMark().toByteArray(), DEL_MARK);
    EXPECT_EQ(state.entries[0].delMark().toByteArray(), "");
    EXPECT_EQ(state.anyDeleted, 1);
    EXPECT_EQ(state.modified, 1);
    for (const UserEntry& e : state.entries)
        EXPECT_EQ(e.changed, 1);
    EXPECT_EQ(ui.removals, 1);
    EXPECT_EQ(ui.fills, 1);
    ASSERT_EQ(ui.rows.size(), 3u);
    EXPECT_EQ(ui.rows.shown(0, UserRows::Shown::Name), "alice");
}

// With one user nothing can move, yet the list is emptied and filled once, and both the entry and
// the state are marked, just as in a real reordering.
TEST_F(SortUsersTest, SingleUserIsStillRefilledAndMarked) {
    UserFileBuilder b;
    b.add("Only");
    load(b.bytes());
    ui.removals = ui.fills = 0;
    ASSERT_TRUE(sortUsersBy(state, SortSpec{}));
    EXPECT_EQ(ui.removals, 1);
    EXPECT_EQ(ui.fills, 1);
    EXPECT_EQ(state.entries[0].changed, 1);
    EXPECT_EQ(state.modified, 1);
}

TEST_F(SortUsersTest, CommandRemembersTheKeysInTheProfile) {
    UserFileBuilder b;
    b.add("Bob").set(field::timesCalled, 5);
    b.add("Amy").set(field::timesCalled, 5);
    b.add("Cid").set(field::timesCalled, 1);
    load(b.bytes());
    state.settings.maxDir = dir.path(); // no activity flag there
    const QString profilePath = dir.filePath("ZARNPM.INI");
    ScriptedDialogs dialogs;

    // Cancel: the profile gets no entry and the list stays.
    sortUsers(state, dialogs, profilePath);
    // The dialog records the spec before it answers, so this is what the command offered and not
    // what was chosen.
    EXPECT_EQ(dialogs.sortShown, SortSpec{}); // Name, ascending by default
    EXPECT_FALSE(Profile(profilePath).bytes(kSortDataKey));
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.record(0).text(field::name), "Bob");

    // The direction holds for both keys: Bob and Amy tie at 5 calls and come out as Bob, Amy, and
    // Cid with 1 call is last.
    dialogs.sortChoice = SortSpec{10, 108, 106, 0}; // calls descending, then name
    sortUsers(state, dialogs, profilePath);
    EXPECT_EQ(Profile(profilePath).bytes(kSortDataKey), sortSpecBytes(*dialogs.sortChoice));
    EXPECT_EQ(state.record(0).text(field::name), "Bob"); // the name is descending too
    EXPECT_EQ(state.record(1).text(field::name), "Amy");
    EXPECT_EQ(state.record(2).text(field::name), "Cid");

    // Cancels again, which still records the offered spec; it now comes from the profile written
    // by the previous sort.
    dialogs.sortChoice.reset();
    sortUsers(state, dialogs, profilePath);
    EXPECT_EQ(dialogs.sortShown, (SortSpec{10, 108, 106, 0}));
}

TEST_F(SortUsersTest, ActiveBoardRefusesBeforeTheDialog) {
    UserFileBuilder b;
    b.add("Bob");
    b.add("Amy");
    load(b.bytes());
    state.settings.maxDir = dir.path();
    ASSERT_TRUE(test::writeFile(dir.filePath("ACTIVE01.BBS"), "node 1"));
    const QString profilePath = dir.filePath("ZARNPM.INI");
    ScriptedDialogs dialogs;
    // The dialog would accept if it were opened, so the missing sortShown below proves that the
    // command stopped before it.
    dialogs.sortChoice = SortSpec{};
    sortUsers(state, dialogs, profilePath);
    EXPECT_FALSE(dialogs.sortShown);
    EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM Professional|Maximus activity detected, "
                                         "operation not completed.\n\n"});
    EXPECT_FALSE(Profile(profilePath).bytes(kSortDataKey));
    EXPECT_EQ(state.record(0).text(field::name), "Bob");
    EXPECT_EQ(state.modified, 0);
}

TEST_F(SortUsersTest, DamagedProfileEntryGivesTheDefaults) {
    const QString profilePath = dir.filePath("ZARNPM.INI");
    // Five bytes are fewer than the ten of a stored spec, so the entry is ignored as a whole. A
    // profile whose folder does not exist gives the same defaults.
    ASSERT_TRUE(Profile(profilePath).setBytes(kSortDataKey, "short"));
    EXPECT_EQ(loadSortSpec(profilePath), SortSpec{});
    EXPECT_EQ(loadSortSpec(dir.filePath("missing/ZARNPM.INI")), SortSpec{});
}

} // namespace

namespace {

// The sort starts from the file as it is now: the callers the board added are sorted in, and a
// file another program sorted meanwhile is refused.
TEST_F(SortUsersTest, CommandTakesInTheFileAsItIsNow) {
    UserFileBuilder b;
    b.add("Bob").set(field::lastReadPtr, 1);
    b.add("Cid").set(field::lastReadPtr, 2);
    load(b.bytes());
    state.settings.maxDir = dir.path();
    ScriptedDialogs dialogs;
    dialogs.sortChoice = SortSpec{10, 0, sortkey::name, 1};
    // A copy of the builder plays the other program: it changes Cid's calls, adds Amy and
    // overwrites the file, while the state still holds the two users it loaded.
    UserFileBuilder board = b;
    board.at(1).set(field::timesCalled, 4);
    board.add("Amy").set(field::lastReadPtr, 3);
    ASSERT_TRUE(board.writeTo(state.settings.userBbs));

    sortUsers(state, dialogs, dir.filePath("ZARNPM.INI"));
    ASSERT_EQ(state.userCount, 3);
    EXPECT_EQ(state.record(0).text(field::name), "Amy");
    EXPECT_EQ(state.record(2).text(field::name), "Cid");
    // The 4 calls were written to the file after loading, so the sort used the newer record and
    // not the one in memory.
    EXPECT_EQ(state.record(2).get(field::timesCalled), 4);

    QByteArray sorted = zarn::test::readFile(state.settings.userBbs);
    // Exchanges the first 240 bytes with the next 240, which trades two whole records: the file
    // holds the same users in another order.
    std::swap_ranges(sorted.begin(), sorted.begin() + 240, sorted.begin() + 240);
    ASSERT_TRUE(zarn::test::writeFile(state.settings.userBbs, sorted));
    // Drops earlier messages, so the single one expected below belongs to the refused sort.
    ui.shown.clear();
    // Kept to show that the refusal leaves the users in memory exactly as they were.
    const QByteArray image = state.image;
    sortUsers(state, dialogs, dir.filePath("ZARNPM.INI"));
    EXPECT_EQ(state.image, image);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("the users were not sorted"));
}

} // namespace
