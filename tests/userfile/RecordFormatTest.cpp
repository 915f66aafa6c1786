/*
 * Checks how user records lie in raw bytes: the record length, the place and byte order of fields,
 * the cutting of texts, bit changes and the limits of short records. Records are built or changed
 * through UserRecord and then compared with the builder's bytes or read back, also through the
 * read-only UserRecordView. The same rule runs through both types: a field past the record's
 * length reads as zero or empty, and a write to it does nothing.
 */
#include "UserFileBuilder.h"
#include "userfile/UserRecord.h"

#include <gtest/gtest.h>

using namespace zarn;
using zarn::test::UserFileBuilder;

TEST(RecordFormat, RecordLengthComesFromTheFirstRecordOnly) {
    struct Case {
        int structLen;
        int expected;
    };
    // Byte 161 counts units of 20 bytes, so 12 gives 240, 13 gives 260 and 1 gives 20. A 0 stands
    // for the short length of 180, not for a length of zero.
    for (const Case c : {Case{12, 240}, Case{0, 180}, Case{13, 260}, Case{1, 20}}) {
        QByteArray image(600, '\0');
        image[161] = char(c.structLen);
        image[161 + 240] = char(7); // a second record's byte is never consulted
        EXPECT_EQ(recordLengthOf(image), c.expected) << c.structLen;
    }
    EXPECT_EQ(recordLengthOf(QByteArray()), 180);
    // 161 bytes end at index 160, one short of the length byte, so the default of 180 applies as
    // it does for an empty file.
    EXPECT_EQ(recordLengthOf(QByteArray(161, '\x0C')), 180); // too short to hold byte 161
}

TEST(RecordFormat, IntegersAreLittleEndianAtTheirOffsets) {
    UserFileBuilder b;
    UserRecord rec = b.add();
    // As a 16-bit value -2 is 0xFFFE, stored low byte first: 0xFE at 140 and 0xFF at 141. The
    // 32-bit value two lines on runs 04 03 02 01 from byte 186 to 189.
    rec.set(field::priv, -2);
    rec.set(field::expiryMinutes, 0x01020304u);
    rec.set(field::extra, -5);
    const QByteArray& img = b.bytes();
    EXPECT_EQ(quint8(img[140]), 0xFE);
    EXPECT_EQ(quint8(img[141]), 0xFF);
    EXPECT_EQ(quint8(img[186]), 0x04);
    EXPECT_EQ(quint8(img[189]), 0x01);
    EXPECT_EQ(rec.get(field::priv), -2);
    EXPECT_EQ(rec.get(field::extra), -5);
    EXPECT_EQ(rec.get(field::expiryMinutes), 0x01020304u);
}

TEST(RecordFormat, TextsAreCutToTheirWidthAndLeaveTheRestOfTheRecordAlone) {
    UserFileBuilder b;
    b.add();
    QByteArray& img = b.bytes();
    img.fill('\xAA');
    // Built from pointer and size to get bytes of its own; a plain QByteArray copy would share the
    // buffer with img.
    const QByteArray before(img.constData(), img.size());
    UserRecord rec = b.at(0);
    rec.setText(field::alias, QByteArray(40, 'x')); // width 21: 20 characters and the NUL
    EXPECT_EQ(rec.text(field::alias), QByteArray(20, 'x'));
    for (int i = 0; i < img.size(); ++i) {
        // The alias takes bytes 72 to 92. Every byte outside must still be 0xAA, and 92 holds the
        // NUL after the 20 characters that fit.
        if (i < 72 || i > 92) {
            EXPECT_EQ(img[i], before[i]) << i;
        }
    }
    EXPECT_EQ(img[92], '\0');
    rec.setText(field::alias, "ab");
    EXPECT_EQ(rec.text(field::alias), "ab");
    // After "ab" the field holds a, b, NUL and then the old x from byte 75 on.
    EXPECT_EQ(img[75], 'x');                     // bytes after the NUL are not rewritten
    rec.setText(field::alias, QByteArrayView()); // no data at all: only the NUL is stored
    EXPECT_EQ(img[72], '\0');
    EXPECT_EQ(img[73], 'b');
    // A field without a NUL reads to its width and no further.
    img.fill('z');
    EXPECT_EQ(rec.text(field::phone), QByteArray(15, 'z'));
}

// In a file of 180-byte records, an unchecked write past the end of the first would land in the
// second, so the whole image is compared.
TEST(RecordFormat, FieldsOutsideAShortRecordReadZeroAndIgnoreWrites) {
    UserFileBuilder b(kShortRecordLength);
    b.add("first");
    b.add("second");
    QByteArray& img = b.bytes();
    const QByteArray before = img;
    UserRecord first = b.at(0);
    first.set(field::expiryPriv, 10);
    first.set(field::keys, 0xFFFFFFFFu);
    first.setText(field::lastMsgArea, "MUFFIN");
    first.setStamp(field::lastCall, {0x1234, 0x5678});
    EXPECT_EQ(img, before);
    EXPECT_EQ(first.get(field::keys), 0u);
    EXPECT_TRUE(first.text(field::lastFileArea).isEmpty());
    EXPECT_EQ(first.get(field::debit), 0); // ends at 180: inside
    first.set(field::debit, 9);
    EXPECT_EQ(first.get(field::debit), 9);
    EXPECT_EQ(b.at(1).text(field::name), "second");
}

TEST(RecordFormat, BitChangesKeepUninterpretedBits) {
    UserFileBuilder b;
    UserRecord rec = b.add();
    // 0x8102 with 0x10 set and 0x02 cleared gives 0x8110; the bits of 0x8100 must come through
    // untouched.
    rec.set(field::bits2, 0x8102);
    rec.setBits(field::bits2, bit::more, true);
    rec.setBits(field::bits2, bit::ibmChars, false);
    EXPECT_EQ(rec.get(field::bits2), 0x8110);
    rec.set(field::bits, 0xC0);
    // Setting and then clearing each mask has to end at 0xC0 again, which also shows that no mask
    // overlaps those two bits.
    for (std::uint8_t mask :
         {bit::hotkeys, bit::noChat, bit::fsr, bit::nerd, bit::noUserList, bit::tabs}) {
        rec.setBits(field::bits, mask, true);
        rec.setBits(field::bits, mask, false);
    }
    EXPECT_EQ(rec.get(field::bits), 0xC0);
}

// Only a writable record can be written: a read-only view, or a record held const, cannot.
template <typename R>
concept WritableRecord = requires(R r) {
    r.set(field::credit, 1);
    r.setText(field::name, "x");
    r.setStamp(field::lastCall, PackedStamp{});
    r.setBits(field::flags, bit::del, true);
};
static_assert(WritableRecord<UserRecord>);
static_assert(!WritableRecord<UserRecordView>);
static_assert(!WritableRecord<const UserRecord>);

TEST(RecordFormat, AViewReadsWhatTheRecordHoldsWithinItsOwnLength) {
    UserFileBuilder b;
    UserRecord rec = b.add("reader");
    rec.set(field::debit, 0x1234);
    rec.setStamp(field::lastCall, {7, 9});
    rec.set(field::keys, 0xABCDu);
    rec.setText(field::lastMsgArea, "MUFFIN");
    // Fetched after the last write, since a change to the byte array may move its data and leave
    // this pointer dangling.
    const auto* data = reinterpret_cast<const std::uint8_t*>(b.bytes().constData());
    const UserRecordView view(data, kFullRecordLength);
    EXPECT_EQ(view.textView(field::name), "reader");
    EXPECT_EQ(view.get(field::debit), 0x1234);
    EXPECT_EQ(view.stamp(field::lastCall), (PackedStamp{7, 9}));
    EXPECT_EQ(view.get(field::keys), 0xABCDu);
    // The same bytes seen as a short record: what lies past 180 reads zero or empty.
    const UserRecordView shortView(data, kShortRecordLength);
    EXPECT_EQ(shortView.get(field::debit), 0x1234);
    EXPECT_EQ(shortView.stamp(field::lastCall), PackedStamp{});
    EXPECT_EQ(shortView.get(field::keys), 0u);
    EXPECT_TRUE(shortView.text(field::lastMsgArea).isEmpty());
}
