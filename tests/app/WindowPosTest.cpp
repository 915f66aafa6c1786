/*
 * Checks how a window position turns into its 36 stored bytes and back, how it maps to a rectangle
 * on a desktop of a given height, and which split bar values fall back to the default.
 */
#include "app/WindowPos.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(WindowPos, ThirtySixLittleEndianBytesInTheirOrder) {
    WindowPos p;
    p.fl = WindowPos::kMaximized | WindowPos::kShow;
    p.cy = 480;
    p.cx = 640;
    p.y = -8;
    p.x = 0x01020304;
    p.window = 0xAABBCCDD;
    const QByteArray b = p.toBytes();
    ASSERT_EQ(b.size(), 36);
    EXPECT_EQ(b.mid(0, 4), QByteArray::fromHex("08080000"));
    EXPECT_EQ(b.mid(4, 4), QByteArray::fromHex("e0010000"));
    EXPECT_EQ(b.mid(8, 4), QByteArray::fromHex("80020000"));
    // Negative coordinates are stored in two's complement: -8 is FFFFFFF8, lowest byte first.
    EXPECT_EQ(b.mid(12, 4), QByteArray::fromHex("f8ffffff"));
    EXPECT_EQ(b.mid(16, 4), QByteArray::fromHex("04030201"));
    EXPECT_EQ(b.mid(24, 4), QByteArray::fromHex("ddccbbaa"));
    EXPECT_EQ(WindowPos::fromBytes(b), p);
}

// One byte too few or too many is refused outright; nothing is padded or cut.
TEST(WindowPos, OnlyExactlyThirtySixBytesAreAPosition) {
    EXPECT_FALSE(WindowPos::fromBytes(QByteArray(35, '\0')));
    EXPECT_FALSE(WindowPos::fromBytes(QByteArray(37, '\0')));
    EXPECT_FALSE(WindowPos::fromBytes({}));
}

TEST(WindowPos, SplitBarMissingOrZeroIs255) {
    EXPECT_EQ(splitBarFromProfile(std::nullopt), 255);
    EXPECT_EQ(splitBarFromProfile(0), 255);
    EXPECT_EQ(splitBarFromProfile(-3), 255);
    EXPECT_EQ(splitBarFromProfile(310), 310);
}

TEST(WindowPos, GeometryIsStoredFromTheDesktopsBottomLeftCorner) {
    const WindowPos pos = WindowPos::of(QRect(10, 20, 300, 200), 768, true, false);
    EXPECT_EQ(pos.x, 10);
    EXPECT_EQ(pos.y, 548); // 768 - (20 + 200)
    EXPECT_EQ(pos.cx, 300);
    EXPECT_EQ(pos.cy, 200);
    EXPECT_EQ(pos.fl,
              WindowPos::kSize | WindowPos::kMove | WindowPos::kShow | WindowPos::kMaximized);
    // The way back needs the same desktop height: 768 - 548 - 200 = 20.
    EXPECT_EQ(pos.geometry(768), QRect(10, 20, 300, 200));
    // A position made by default holds no geometry and gives no value instead of an empty
    // rectangle.
    EXPECT_EQ(WindowPos{}.geometry(768), std::nullopt);
}
