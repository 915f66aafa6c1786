/*
 * Decodes a bitmap from a file or from memory into a QImage. The path overload reads the bytes and
 * passes them to the view overload, which steps over an array header if there is one.
 * loadSingleBitmap then checks the header, palette and bits against the buffer before Qt's reader
 * sees them. Information headers of 12 or 40 bytes go to Qt as they are; others are first
 * rewritten with a 40-byte one. Every refusal is a null image.
 */
#include "rexx/MacroBitmap.h"

#include "userfile/FileIo.h"
#include "userfile/FileRead.h"

#include <QtEndian>

#include <cstdint>

namespace zarn {
namespace {

constexpr qsizetype kFileHeader = 14;
constexpr qsizetype kArrayHeader = 14; // the array entry before its bitmap's file header
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kWindowsHeader = 40;
constexpr std::uint32_t kLongestHeader = 64;
// A tool bar picture; anything larger is not a slot picture.
constexpr std::uint32_t kLargestSide = 2048;

// Neither reader checks bounds: the caller must have made sure that the bytes from `at` on exist.
std::uint16_t u16(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<std::uint16_t>(b.data() + at);
}
std::uint32_t u32(QByteArrayView b, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(b.data() + at);
}

struct Layout {
    std::uint32_t headerSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    // Bytes per palette colour: 3 after the 12-byte header, otherwise 4.
    qsizetype paletteEntry = 4;
};

// The information header at kFileHeader, or nothing when it is not one this loader knows.
std::optional<Layout> readInfoHeader(QByteArrayView b) {
    // Four bytes past the file header are enough to read the information header's own length,
    // which decides how the rest is read.
    if (b.size() < kFileHeader + 4)
        return std::nullopt;
    Layout l;
    l.headerSize = u32(b, kFileHeader);
    const qsizetype h = kFileHeader;
    if (l.headerSize == kCoreHeader) {
        if (b.size() < h + kCoreHeader)
            return std::nullopt;
        // This header has 16-bit sizes and neither a compression nor a colour count field. Both
        // stay zero, which later reads as uncompressed with a full palette.
        l.width = u16(b, h + 4);
        l.height = u16(b, h + 6);
        l.planes = u16(b, h + 8);
        l.bitCount = u16(b, h + 10);
        l.paletteEntry = 3;
        return l;
    }
    // 16 is the shortest length that still holds the bit count, which takes bytes 14 and 15.
    if (l.headerSize < 16 || l.headerSize > kLongestHeader || b.size() < h + l.headerSize)
        return std::nullopt;
    // The longer header may end after any of its fields; the missing ones are zero.
    l.width = u32(b, h + 4);
    l.height = u32(b, h + 8);
    l.planes = u16(b, h + 12);
    l.bitCount = u16(b, h + 14);
    // A field is read only if the header reaches its end: compression ends at byte 20, the colour
    // count at byte 36.
    if (l.headerSize >= 20)
        l.compression = u32(b, h + 16);
    if (l.headerSize >= 36)
        l.colorsUsed = u32(b, h + 32);
    return l;
}

void putU16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putU32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The same picture as a Windows bitmap file, for a header the image reader does not take.
QByteArray asWindowsBitmap(QByteArrayView b, const Layout& l, std::uint32_t colors,
                           QByteArrayView bits) {
    // With 256 colours the bits start at 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = std::uint32_t(kFileHeader + kWindowsHeader + colors * 4);
    QByteArray out;
    out.reserve(qsizetype(offset) + bits.size());
    out.append("BM", 2);
    putU32(out, offset + std::uint32_t(bits.size()));
    putU32(out, 0);
    putU32(out, offset);
    putU32(out, kWindowsHeader);
    putU32(out, l.width);
    putU32(out, l.height);
    putU16(out, 1);
    putU16(out, l.bitCount);
    putU32(out, 0); // uncompressed
    putU32(out, std::uint32_t(bits.size()));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, colors);
    putU32(out, 0);
    // The palette can be copied unchanged because only headers with 4-byte entries come here; the
    // caller has checked that it lies within `b`.
    out.append(b.sliced(kFileHeader + l.headerSize, colors * 4).data(), colors * 4);
    out.append(bits.data(), bits.size());
    return out;
}

// One bitmap: its file header at 0, its information header at kFileHeader.
QImage loadSingleBitmap(QByteArrayView b) {
    if (b.size() < kFileHeader || !b.startsWith("BM"))
        return {};
    const std::optional<Layout> l = readInfoHeader(b);
    if (!l || l->planes != 1 || l->compression != 0)
        return {};
    if (l->bitCount != 1 && l->bitCount != 4 && l->bitCount != 8 && l->bitCount != 24)
        return {};
    // The height was read as unsigned, so a negative one is refused as too large: -10 reads as
    // 4294967286.
    if (l->width == 0 || l->height == 0 || l->width > kLargestSide || l->height > kLargestSide)
        return {};

    // 1, 4 and 8 bits give 2, 16 and 256 colours. 24 bits give 0, so a 24-bit file that states a
    // colour count is refused below.
    const std::uint32_t fullPalette = l->bitCount <= 8 ? 1u << l->bitCount : 0;
    if (l->colorsUsed > fullPalette)
        return {};
    const std::uint32_t colors = l->colorsUsed ? l->colorsUsed : fullPalette;
    const std::int64_t paletteEnd =
        kFileHeader + std::int64_t(l->headerSize) + std::int64_t(colors) * l->paletteEntry;

    // Rows are padded to whole 4-byte units: 10 pels of 4 bits are 40 bits, (40 + 31) / 32 = 2
    // units, so 8 bytes.
    const std::int64_t stride = (std::int64_t(l->width) * l->bitCount + 31) / 32 * 4;
    const std::int64_t bitsSize = stride * l->height;
    const std::int64_t offset = u32(b, 10);
    // The bits may start after a gap but not inside the palette, and must end within the buffer;
    // the sums are 64-bit so that large file values cannot wrap.
    if (paletteEnd > b.size() || offset < paletteEnd || offset + bitsSize > b.size())
        return {};
    const QByteArrayView bits = b.sliced(qsizetype(offset), qsizetype(bitsSize));

    QImage image;
    if (l->headerSize == kCoreHeader || l->headerSize == kWindowsHeader)
        image.loadFromData(b.first(qsizetype(offset + bitsSize)), "BMP");
    else
        image.loadFromData(asWindowsBitmap(b, *l, colors, bits), "BMP");
    // This also catches a failed decode, since a null image has width 0.
    if (image.width() != int(l->width) || image.height() != int(l->height))
        return {};
    return image;
}

} // namespace

QImage loadMacroBitmap(QByteArrayView file) {
    if (file.startsWith("BA")) {
        if (file.size() < kArrayHeader)
            return {};
        // The offset in the inner file header is applied to this slice, so it counts from that
        // header and not from the start of the array.
        return loadSingleBitmap(file.sliced(kArrayHeader));
    }
    return loadSingleBitmap(file);
}

QImage loadMacroBitmap(const QString& path) {
    // Only pictures are read whole; a longer file is none.
    constexpr qint64 kLargestFile = 16 << 20;
    const std::optional<QByteArray> bytes =
        path.isEmpty() ? std::nullopt : readWholeFile(nativePath(path), kLargestFile).bytes;
    if (!bytes)
        return {};
    return loadMacroBitmap(QByteArrayView(*bytes));
}

} // namespace zarn
