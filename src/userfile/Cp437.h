#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The user file's texts are 8-bit code page 437, stored as they are. These convert them for
// display and take typed text back; a character the file cannot hold is refused, never
// replaced by something else.
namespace zarn::cp437 {

// The character a byte shows as. 0x00 shows as U+0000; 0x01-0x1F and 0x7F as the code page's
// pictures (the smiley, the house), so that every byte round-trips.
char16_t toUnicode(std::uint8_t byte);
QString toUnicode(QByteArrayView bytes);

// The UTF-8 of the byte's character case folded (QString::toCaseFolded): "\x8E" (Ä) gives
// "ä", "E" gives "e". Folding a text byte by byte gives what folding its characters gives.
QByteArrayView foldedUtf8(std::uint8_t byte);
// Appends the case-folded UTF-8 of `bytes` to `out`.
void appendFolded(QByteArray& out, QByteArrayView bytes);
// Appends the UTF-8 of `bytes` to `out`: what toUnicode(bytes).toUtf8() gives.
void appendUtf8(QByteArray& out, QByteArrayView bytes);
// The same into `out`, which has room for kLongestUtf8 bytes a byte and 4 more; answers the
// end of what it wrote.
inline constexpr qsizetype kLongestUtf8 = 3;
char* writeUtf8(char* out, QByteArrayView bytes);

// The byte for a character, or nothing when the code page has no such character (NUL included).
std::optional<std::uint8_t> fromUnicode(char16_t ch);
// The bytes for a text, or nothing when any of its characters cannot be stored.
std::optional<QByteArray> fromUnicode(QStringView text);
bool canEncode(QStringView text);

} // namespace zarn::cp437
