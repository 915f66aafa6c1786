/*
 * Translates between code page 437 and Unicode with one 256-entry table whose index is the byte.
 * Single characters are looked up in it directly, and the way back searches it. For UTF-8 output,
 * two further tables, one plain and one case folded, are derived from it at first use and kept for
 * the life of the process. Both append functions and writeUtf8 go through the same copy loop,
 * which writes a little beyond the text, so the room they reserve and the size of the table's
 * slots depend on each other.
 */
#include "userfile/Cp437.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zarn::cp437 {
namespace {

// Code page 437: 0x00-0x1F as its pictures, 0x20-0x7E ASCII, 0x7F the house, then the upper half.
constexpr std::array<char16_t, 256> kTable = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

// Every byte's character in UTF-8, as it is or case folded (made once from Qt's own folding).
struct Utf8Table {
    // Unused bytes of a slot stay zero. The slot may be longer than its character but not shorter
    // than the 4 bytes writeFrom copies from it.
    std::array<std::array<char, 8>, 256> bytes{};
    std::array<std::uint8_t, 256> lengths{};
    qsizetype longest = 0;
};

// Records the length of the longest character too, from which appendFrom works out how much room
// to reserve.
Utf8Table makeUtf8Table(bool folded) {
    Utf8Table table;
    for (std::size_t b = 0; b < 256; ++b) {
        const QString character(QChar(kTable[b]));
        const QByteArray utf8 = (folded ? character.toCaseFolded() : character).toUtf8();
        // writeFrom copies 4 bytes per character, so a longer folding would be cut while the
        // output still moved on by its full length.
        Q_ASSERT(utf8.size() <= 4);
        table.lengths[b] = std::uint8_t(utf8.size());
        std::copy(utf8.begin(), utf8.end(), table.bytes[b].begin());
        table.longest = std::max(table.longest, utf8.size());
    }
    return table;
}

// A function-local static is initialised once, even when several threads make the first call
// together.
const Utf8Table& foldTable() {
    static const Utf8Table table = makeUtf8Table(true);
    return table;
}

const Utf8Table& utf8Table() {
    static const Utf8Table table = makeUtf8Table(false);
    return table;
}

// Writes each character's bytes as one 4-byte copy (a single move, where a copy of its own
// length is a call) and steps on by its length: `out` has room for 4 bytes past the end.
char* writeFrom(const Utf8Table& table, char* out, QByteArrayView bytes) {
    static_assert(sizeof(Utf8Table::bytes[0]) >= 4);
    for (const char c : bytes) {
        const auto b = std::uint8_t(c);
        // Byte 0x80 is U+00C7, two bytes in UTF-8: four are copied, `out` moves on by two, and the
        // next character overwrites the surplus. Only the last character's surplus stays behind
        // the returned end.
        std::memcpy(out, table.bytes[b].data(), 4);
        out += table.lengths[b];
    }
    return out;
}

// `bytes` must not be a view into `out`, because the resize can move the buffer.
void appendFrom(const Utf8Table& table, QByteArray& out, QByteArrayView bytes) {
    const qsizetype at = out.size();
    // Room for the worst case: 10 bytes with a longest character of 3 grow the array by 34, the
    // last 4 being for the surplus of the final copy.
    out.resize(at + bytes.size() * table.longest + 4);
    // Cuts the array back to what was written. The difference is taken from the start of the
    // array, so it includes the `at` bytes that were there before.
    out.resize(writeFrom(table, out.data() + at, bytes) - out.constData());
}

} // namespace

// The view points into the static table, so it stays valid after the call.
QByteArrayView foldedUtf8(std::uint8_t byte) {
    const Utf8Table& table = foldTable();
    return QByteArrayView(table.bytes[byte].data(), table.lengths[byte]);
}

void appendFolded(QByteArray& out, QByteArrayView bytes) {
    appendFrom(foldTable(), out, bytes);
}

void appendUtf8(QByteArray& out, QByteArrayView bytes) {
    appendFrom(utf8Table(), out, bytes);
}

char* writeUtf8(char* out, QByteArrayView bytes) {
    Q_ASSERT(utf8Table().longest <= kLongestUtf8);
    return writeFrom(utf8Table(), out, bytes);
}

char16_t toUnicode(std::uint8_t byte) {
    return kTable[byte];
}

QString toUnicode(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return QString();
    // Each table entry is a single UTF-16 unit, so the text has as many units as there are bytes,
    // and the loop fills every one of them.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(kTable[static_cast<std::uint8_t>(bytes[i])]);
    return out;
}

std::optional<std::uint8_t> fromUnicode(char16_t ch) {
    // ASCII maps to itself and skips the search. 0x7F is left out because that byte shows as
    // U+2302; U+007F itself is not in the table and is refused.
    if (ch >= 0x20 && ch < 0x7F)
        return static_cast<std::uint8_t>(ch);
    // Starts at 1 so that U+0000 finds no byte. U+00E4, for example, is found at 0x84.
    for (int b = 1; b < 256; ++b) {
        if (kTable[b] == ch)
            return static_cast<std::uint8_t>(b);
    }
    return std::nullopt;
}

// One character without a byte refuses the whole text. A character outside the BMP arrives as two
// surrogates, neither of which is in the table, so it is refused as well. An empty text gives an
// empty array, not nullopt.
std::optional<QByteArray> fromUnicode(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const auto byte = fromUnicode(ch.unicode());
        if (!byte)
            return std::nullopt;
        out.append(static_cast<char>(*byte));
    }
    return out;
}

bool canEncode(QStringView text) {
    return fromUnicode(text).has_value();
}

} // namespace zarn::cp437
