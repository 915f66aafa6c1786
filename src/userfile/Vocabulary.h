#pragma once

#include "userfile/UserRecord.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

// The words by which the editor shows and accepts the record's coded values: privilege levels,
// help levels, video modes, keys and option bits (the expiry words are in Expiry.h). Every user
// of these words (list view, dialogs, templates, macros) goes through here.
namespace zarn {

template <typename T> struct NamedValue {
    const char* name;
    T value;
};

inline constexpr std::array<NamedValue<std::int16_t>, 12> PrivilegeTable = {{
    {"TWIT", -2},
    {"DISGRACE", 0},
    {"LIMITED", 1},
    {"NORMAL", 2},
    {"WORTHY", 3},
    {"PRIVIL", 4},
    {"FAVORED", 5},
    {"EXTRA", 6},
    {"CLERK", 7},
    {"ASSTSYSOP", 8},
    {"SYSOP", 10},
    {"HIDDEN", 11},
}};

inline constexpr std::array<NamedValue<std::uint8_t>, 4> HelpLevelTable = {{
    {"NOVICE", 6},
    {"REGULAR", 4},
    {"EXPERT", 2},
    {"HOTFLASH", 32},
}};

inline constexpr std::array<NamedValue<std::uint8_t>, 3> VideoModeTable = {{
    {"TTY", 0},
    {"ANSI", 1},
    {"AVATAR", 2},
}};

// Bit i of a key set is KeyCharacters[i].
using KeySet = std::uint32_t;
inline constexpr char KeyCharacters[] = "12345678ABCDEFGHIJKLMNOPQRSTUVWX";

// Which option field a word's bit lives in.
enum class OptionField { Bits, Bits2, Flags };

struct OptionWord {
    const char* word;
    OptionField field;
    std::uint16_t bit;
};

inline constexpr std::array<OptionWord, 14> OptionWords = {{
    {"HOTKEYS", OptionField::Bits, bit::hotkeys},
    {"NOCHAT", OptionField::Bits, bit::noChat},
    {"FSR", OptionField::Bits, bit::fsr},
    {"NERD", OptionField::Bits, bit::nerd},
    {"NOULIST", OptionField::Bits, bit::noUserList},
    {"TABS", OptionField::Bits, bit::tabs},
    {"BADLOGON", OptionField::Bits2, bit::badLogon},
    {"IBMCHARS", OptionField::Bits2, bit::ibmChars},
    {"BORED", OptionField::Bits2, bit::bored},
    {"MORE", OptionField::Bits2, bit::more},
    {"USEDMAX", OptionField::Bits2, bit::usedMax},
    {"CLS", OptionField::Bits2, bit::cls},
    {"DEL", OptionField::Flags, bit::del},
    {"PERM", OptionField::Flags, bit::perm},
}};

// a-z as A-Z, every other byte as it is: the one letter case rule of the record's texts and
// words (no locale, no code page letters).
constexpr char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Whole-text comparison that folds a-z only (no trimming, no locale).
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b);

// A number typed or read as text: leading blanks skipped, an optional sign, then the digits up
// to the first other character; no digits give 0. Beyond the 64-bit range it saturates.
std::int64_t decimalNumber(QByteArrayView text);

// "" for a value that is not in the table.
QByteArrayView privilegeName(std::int16_t value);
std::optional<std::int16_t> privilegeFromName(QByteArrayView name);

QByteArrayView helpLevelName(std::uint8_t value); // "" when it has no name
std::optional<std::uint8_t> helpLevelFromName(QByteArrayView name);
int helpLevelPosition(std::uint8_t value); // unknown values take position 0, NOVICE

QByteArrayView videoModeName(std::uint8_t value); // "" when it has no name
std::optional<std::uint8_t> videoModeFromName(QByteArrayView name);
int videoModePosition(std::uint8_t value); // the value itself

// Appends the characters of the keys in `keys`, bit 0 first.
void formatKeys(QByteArray& text, KeySet keys);
QByteArray formatKeys(KeySet keys);
// The keys named anywhere in `text`, case folded; other characters are ignored.
KeySet keysFromText(QByteArrayView text);

// The deletion mark of the list's Del column: hyphen, code page 437 check mark, hyphen.
inline constexpr char DEL_MARK[] = "\x2D\xFB\x2D";

// The label of the list's Priv column: privilege name, "/", key characters (at most 42).
QByteArray formatPrivKeysLabel(std::int16_t priv, KeySet keys);
// The same into `out`, which has room for kMaxPrivKeysLabel characters; answers the length.
inline constexpr std::size_t kMaxPrivKeysLabel = 42;
std::size_t writePrivKeysLabel(char* out, std::int16_t priv, KeySet keys);

} // namespace zarn
