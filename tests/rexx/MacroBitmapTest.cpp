/*
 * Builds small OS/2 bitmap files in memory and checks that loadMacroBitmap decodes the good ones
 * pel by pel and answers a null image for the damaged or unsupported ones. A bitmap description is
 * turned into file bytes by one method, while another answers the colour expected at a position
 * straight from the same fields, so the decoder is compared with data that never went through the
 * file layout. The refused files are mostly made from good ones by cutting them short or
 * overwriting one field at a fixed offset.
 */
#include "rexx/MacroBitmap.h"

#include <QColor>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

using namespace zarn;

namespace {

// An OS/2 bitmap file written field by field, bottom scan line first.
struct Os2Bitmap {
    // 12 selects the short header with 16-bit width and height and three-byte palette entries. Any
    // other value selects the long form, which must be at least 16 bytes to hold its fixed fields.
    int headerSize = 12;
    int bitCount = 4;
    int width = 3;
    int height = 2;
    // The header has room for this number only from 36 bytes up; with a shorter one the palette
    // would shrink without the file saying so.
    int colorsUsed = 0; // 0: the whole palette
    int gap = 0;        // bytes between the palette and the bits
    std::vector<QRgb> palette;
    std::vector<std::uint32_t> pels; // top row first: palette indexes, or RGB at 24 bits

    // 24-bit pels carry their own colour and have no palette. Otherwise a count of 0 means two to
    // the power of the bit count, so 16 entries at 4 bits.
    int colors() const { return bitCount > 8 ? 0 : colorsUsed ? colorsUsed : 1 << bitCount; }
    QByteArray bytes() const {
        QByteArray info;
        const auto u16 = [](QByteArray& b, std::uint32_t v) {
            char c[2];
            qToLittleEndian(std::uint16_t(v), c);
            b.append(c, 2);
        };
        // Low half first, which keeps the whole number little-endian.
        const auto u32 = [&](QByteArray& b, std::uint32_t v) {
            u16(b, v & 0xFFFF);
            u16(b, v >> 16);
        };
        u32(info, headerSize);
        if (headerSize == 12) {
            u16(info, width);
            u16(info, height);
            u16(info, 1);
            u16(info, bitCount);
        } else {
            u32(info, width);
            u32(info, height);
            u16(info, 1);
            u16(info, bitCount);
            // The fields written so far take 4 + 4 + 4 + 2 + 2 = 16 bytes. The colour count goes
            // 16 bytes into the remainder, which is header offset 32 and file offset 14 + 32 = 46.
            QByteArray rest(headerSize - 16, '\0');
            if (headerSize >= 36)
                qToLittleEndian(std::uint32_t(colorsUsed), rest.data() + 16);
            info += rest;
        }
        for (int i = 0; i < colors(); ++i) {
            // Entries beyond the given palette are written as black, so that the table has its
            // full length: 256 entries at 8 bits even when only five colours are given.
            const QRgb c = i < int(palette.size()) ? palette[i] : 0;
            info.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (headerSize != 12)
                info.append('\0');
        }
        // A filler other than zero shows up as wrong pels if the bits are read from the end of the
        // palette instead of from the stored offset.
        info += QByteArray(gap, '\x55');
        // Scan lines are padded to a multiple of four bytes: 5 pels of 4 bits are 20 bits, and (20
        // + 31) / 32 * 4 = 4 bytes.
        const int stride = (width * bitCount + 31) / 32 * 4;
        QByteArray bits;
        for (int y = height - 1; y >= 0; --y) {
            QByteArray row(stride, '\0');
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = pels[std::size_t(y * width + x)];
                if (bitCount == 24) {
                    row[x * 3] = char(qBlue(v));
                    row[x * 3 + 1] = char(qGreen(v));
                    row[x * 3 + 2] = char(qRed(v));
                } else {
                    const int bit = x * bitCount;
                    // The leftmost pel takes the highest bits: at 4 bits, pel 0 is shifted by 4
                    // and pel 1 by 0. A value too large for the bit count would spill into its
                    // neighbour.
                    const int shift = 8 - bitCount - bit % 8;
                    row[bit / 8] = char(row[bit / 8] | char(v << shift));
                }
            }
            bits += row;
        }
        QByteArray file("BM");
        u32(file, 14 + info.size() + bits.size());
        u32(file, 0);
        // The bits start after the 14-byte file header and everything gathered in info: header,
        // palette and gap.
        u32(file, 14 + info.size());
        return file + info + bits;
    }
    QColor expected(int x, int y) const {
        const std::uint32_t v = pels[std::size_t(y * width + x)];
        // The palette is indexed without a check, so each pel must name an entry that was
        // supplied.
        return QColor(bitCount == 24 ? QRgb(v) : palette[v]);
    }
};

// The same bitmap as the first entry of a bitmap array.
QByteArray inArray(const QByteArray& bitmap) {
    QByteArray a("BA");
    // The length is given explicitly because the text would otherwise end at its first zero byte.
    a += QByteArray("\x28\x00\x00\x00", 4); // size of the array header
    a += QByteArray(4, '\0');               // no next entry
    a += QByteArray(4, '\0');               // display size
    return a + bitmap;
}

Os2Bitmap sample(int headerSize, int bitCount) {
    Os2Bitmap b;
    b.headerSize = headerSize;
    b.bitCount = bitCount;
    b.width = 5;
    b.height = 3;
    b.palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255),
                 qRgb(200, 200, 0)};
    // One bit can name only the first two palette entries; the other palette depths use all five.
    const int n = bitCount == 1 ? 2 : 5;
    // i / 5 is the row number and shifts the pattern from row to row. With five colours the first
    // row is 0 2 4 1 3 and the second 1 3 0 2 4, so rows read in the wrong order are noticed.
    for (int i = 0; i < b.width * b.height; ++i)
        b.pels.push_back(bitCount == 24 ? qRgb(i * 10, 255 - i * 10, i * 3)
                                        : std::uint32_t((i * 7 + i / 5) % n));
    return b;
}

struct GoodCase {
    const char* name;
    int headerSize;
    int bitCount;
    bool array;
};

class GoodBitmaps : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodBitmaps, EveryPelHasItsColour) {
    const GoodCase& c = GetParam();
    Os2Bitmap b = sample(c.headerSize, c.bitCount);
    const QByteArray single = b.bytes();
    // The array form lives only until the end of this statement, so the image must hold its own
    // copy of the pels.
    const QImage image = loadMacroBitmap(QByteArrayView(c.array ? inArray(single) : single));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(b.width, b.height));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            EXPECT_EQ(image.pixelColor(x, y), b.expected(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GoodBitmaps,
    ::testing::Values(GoodCase{"Core1", 12, 1, false}, GoodCase{"Core4", 12, 4, false},
                      GoodCase{"Core8", 12, 8, false}, GoodCase{"Core24", 12, 24, false},
                      GoodCase{"Long16Bytes4", 16, 4, false},
                      GoodCase{"Long20Bytes8", 20, 8, false},
                      GoodCase{"Windows40Bytes8", 40, 8, false},
                      GoodCase{"Long64Bytes1", 64, 1, false},
                      GoodCase{"Long64Bytes24", 64, 24, false}, GoodCase{"ArrayCore4", 12, 4, true},
                      GoodCase{"ArrayLong64Bytes8", 64, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacroBitmap, AShortPaletteAndAGapBeforeTheBitsAreRead) {
    Os2Bitmap b = sample(64, 8);
    b.colorsUsed = 5;
    // The bits start at 14 + 64 + 5 * 4 + 6 = 104. The bottom row is stored first, so pel (4, 2)
    // is byte 108; with the gap ignored, byte 102 would be read, which is filler.
    b.gap = 6;
    const QImage image = loadMacroBitmap(QByteArrayView(b.bytes()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(4, 2), b.expected(4, 2));
}

// The array is taken by value, so the caller's good file stays intact for the next case. The
// offset counts from the start of the file, and four bytes must exist there.
QByteArray withU32(QByteArray bytes, int at, std::uint32_t value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

struct BadCase {
    const char* name;
    QByteArray bytes;
};

std::vector<BadCase> badCases() {
    const QByteArray core = sample(12, 4).bytes();
    const QByteArray longer = sample(64, 24).bytes();
    const QByteArray icon = "IC" + core.mid(2);
    // The 4-bit file has 14 + 12 + 48 + 12 = 86 bytes, and the one cut from its end is only row
    // padding, yet the file is refused. At offset 26 one number covers two fields: 0x00180002 is 2
    // planes in the low half and 24 bits in the high half. 17 colours are one more than 4 bits can
    // name.
    return {
        {"Empty", {}},
        {"TypeOnly", "BM"},
        {"Icon", icon},
        {"ColourIcon", "CI" + core.mid(2)},
        {"Pointer", "PT" + core.mid(2)},
        {"IconInAnArray", inArray(icon)},
        {"ArrayHeaderOnly", inArray({}).left(14)},
        {"TruncatedBits", core.left(core.size() - 1)},
        {"TruncatedPalette", core.left(14 + 12 + 10)},
        {"TruncatedInfoHeader", longer.left(14 + 30)},
        {"OffsetPastTheEnd", withU32(core, 10, std::uint32_t(core.size()))},
        {"HugeOffset", withU32(core, 10, 0xFFFFFFF0u)},
        {"OffsetInsideTheHeader", withU32(core, 10, 14)},
        {"HeaderLengthTooLong", withU32(longer, 14, 200)},
        {"HeaderLengthTooShort", withU32(longer, 14, 8)},
        {"HugeWidth", withU32(longer, 18, 0x7FFFFFFFu)},
        {"ZeroHeight", withU32(longer, 22, 0)},
        {"Compressed", withU32(longer, 30, 1)},
        {"SixteenBits", withU32(longer, 26, 0x00100001u)},
        {"TwoPlanes", withU32(longer, 26, 0x00180002u)},
        {"TooManyColours", withU32(sample(64, 4).bytes(), 46, 17)},
    };
}

class BadBitmaps : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadBitmaps, AreRefused) {
    EXPECT_TRUE(loadMacroBitmap(QByteArrayView(GetParam().bytes)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Refused, BadBitmaps, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Loading by file name reports failure as loading from bytes does, with a null image.
TEST(MacroBitmap, AMissingFileIsRefused) {
    EXPECT_TRUE(loadMacroBitmap(QStringLiteral("/nonexistent/slot.bmp")).isNull());
    EXPECT_TRUE(loadMacroBitmap(QString()).isNull());
}

} // namespace
