#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

// The words by which the editor shows and accepts the record's coded values: privilege levels,
// help levels, video modes, keys, option bits and expiry settings. Every user of these words
// (list view, dialogs, templates, macros) goes through here.
namespace zarn {

struct UserFile;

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
    {"HOTKEYS", OptionField::Bits, 0x01},
    {"NOCHAT", OptionField::Bits, 0x02},
    {"FSR", OptionField::Bits, 0x04},
    {"NERD", OptionField::Bits, 0x08},
    {"NOULIST", OptionField::Bits, 0x10},
    {"TABS", OptionField::Bits, 0x20},
    {"BADLOGON", OptionField::Bits2, 0x01},
    {"IBMCHARS", OptionField::Bits2, 0x02},
    {"BORED", OptionField::Bits2, 0x08},
    {"MORE", OptionField::Bits2, 0x10},
    {"USEDMAX", OptionField::Bits2, 0x40},
    {"CLS", OptionField::Bits2, 0x80},
    {"DEL", OptionField::Flags, 0x01},
    {"PERM", OptionField::Flags, 0x02},
}};

inline constexpr std::array<NamedValue<std::uint8_t>, 4> ExpiryWords = {{
    {"DAYS", 0x01},
    {"MINUTES", 0x02},
    {"DEMOTE", 0x04},
    {"AXE", 0x08},
}};
inline constexpr const char* ExpiryNoneWord = "NONE";

// Whole-text comparison that folds a-z only (no trimming, no locale).
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b);

// "" for a value that is not in the table.
QByteArrayView privilegeName(std::int16_t value);
std::optional<std::int16_t> privilegeFromName(QByteArrayView name);
// Position in PrivilegeTable, or nothing for a value with no name.
std::optional<int> privilegePosition(std::int16_t value);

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
// Adds the keys named in `text` to user i's working set and writes the result to both the
// working set and the record. Rebuilds no label and sets no modified flag.
void mergeKeysFromText(UserFile& state, std::size_t index, QByteArrayView text);

const OptionWord* optionWord(QByteArrayView word);

// The label of the list's Priv column: privilege name, "/", key characters (at most 42).
QByteArray formatPrivKeysLabel(std::int16_t priv, KeySet keys);
// The same into `out`, which has room for kMaxPrivKeysLabel characters; answers the length.
inline constexpr std::size_t kMaxPrivKeysLabel = 42;
std::size_t writePrivKeysLabel(char* out, std::int16_t priv, KeySet keys);

} // namespace zarn
