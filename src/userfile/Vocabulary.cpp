/*
 * Translates the record's coded values into words and back. The name and value lookups walk the
 * header's constexpr tables from the front through two shared templates, nameOf and valueOf, so
 * the first matching row wins; key sets go bit by bit through KeyCharacters instead. Nothing here
 * keeps state between calls.
 */
#include "userfile/Vocabulary.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <iterator>

namespace zarn {
namespace {

// The answer views a string literal of the table, which lives as long as the program, so a caller
// may keep the view without copying the text.
template <typename Table, typename T> QByteArrayView nameOf(const Table& table, T value) {
    for (const auto& entry : table) {
        if (entry.value == value)
            return entry.name;
    }
    return "";
}

// The decltype takes the type of the table's value member, so one template answers int16_t for
// privileges and uint8_t for help levels and video modes. An unknown name gives nullopt, since 0
// is a real value (DISGRACE, TTY).
template <typename Table>
auto valueOf(const Table& table, QByteArrayView name) -> std::optional<decltype(table[0].value)> {
    for (const auto& entry : table) {
        if (equalsIgnoringCase(entry.name, name))
            return entry.value;
    }
    return std::nullopt;
}

} // namespace

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

std::int64_t decimalNumber(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    // One sign at most is consumed here. from_chars takes no minus sign for an unsigned type, so
    // "+-5" finds no digits and gives 0.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        return 0;
    std::uint64_t magnitude = 0;
    const char* digits = text.data() + i;
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), magnitude);
    // Only a missing first digit leaves end at the start. On overflow from_chars moves end past
    // the digits, so such text goes on to the saturation below.
    if (end == digits)
        return 0;
    constexpr auto kMax = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further: 9223372036854775808 is too large as a positive number
    // but is exactly the minimum once negated.
    if (error == std::errc::result_out_of_range || magnitude > kMax + (negative ? 1 : 0))
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
    // The negation is done unsigned, where it wraps by definition: 5 becomes 2^64 - 5 and converts
    // to -5. Negating after the conversion would overflow for the minimum.
    return negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
}

QByteArrayView privilegeName(std::int16_t value) {
    return nameOf(PrivilegeTable, value);
}

std::optional<std::int16_t> privilegeFromName(QByteArrayView name) {
    return valueOf(PrivilegeTable, name);
}

QByteArrayView helpLevelName(std::uint8_t value) {
    return nameOf(HelpLevelTable, value);
}

std::optional<std::uint8_t> helpLevelFromName(QByteArrayView name) {
    return valueOf(HelpLevelTable, name);
}

// The answer is the row in HelpLevelTable, not the code: 6 gives 0, 4 gives 1, 2 gives 2 and 32
// gives 3. Reordering the table changes these positions.
int helpLevelPosition(std::uint8_t value) {
    for (std::size_t i = 0; i < HelpLevelTable.size(); ++i) {
        if (HelpLevelTable[i].value == value)
            return int(i);
    }
    return 0;
}

QByteArrayView videoModeName(std::uint8_t value) {
    return nameOf(VideoModeTable, value);
}

std::optional<std::uint8_t> videoModeFromName(QByteArrayView name) {
    return valueOf(VideoModeTable, name);
}

// This holds because VideoModeTable lists 0, 1 and 2 in that order; other codes or another order
// would need a search as in helpLevelPosition.
int videoModePosition(std::uint8_t value) {
    return value;
}

void formatKeys(QByteArray& text, KeySet keys) {
    // KeyCharacters holds 32 characters and a closing NUL, so the bound of 32 keeps the NUL out of
    // the text. A set of 0x101 (bits 0 and 8) appends "1A".
    for (int i = 0; i < 32; ++i) {
        if (keys & (KeySet(1) << i))
            text.append(KeyCharacters[i]);
    }
}

QByteArray formatKeys(KeySet keys) {
    QByteArray text;
    formatKeys(text, keys);
    return text;
}

KeySet keysFromText(QByteArrayView text) {
    KeySet keys = 0;
    for (char c : text) {
        const char upper = asciiUpper(c);
        for (int i = 0; i < 32; ++i) {
            // The bits are ORed in, so order and repeats do not matter: "a1A" gives 0x101.
            if (KeyCharacters[i] == upper)
                keys |= KeySet(1) << i;
        }
    }
    return keys;
}

// No NUL is written, so the caller must use the length. The longest label is ASSTSYSOP with all
// keys, 9 + 1 + 32 = 42 characters; a longer privilege name needs a larger kMaxPrivKeysLabel.
// Privilege 10 with keys 0x101 gives "SYSOP/1A" and 8, and an unnamed privilege starts with the
// slash.
std::size_t writePrivKeysLabel(char* out, std::int16_t priv, KeySet keys) {
    const QByteArrayView name = privilegeName(priv);
    if (!name.isEmpty())
        std::memcpy(out, name.data(), std::size_t(name.size()));
    std::size_t n = std::size_t(name.size());
    out[n++] = '/';
    for (int i = 0; i < 32; ++i) {
        if (keys & (KeySet(1) << i))
            out[n++] = KeyCharacters[i];
    }
    return n;
}

QByteArray formatPrivKeysLabel(std::int16_t priv, KeySet keys) {
    char label[kMaxPrivKeysLabel];
    return QByteArray(label, qsizetype(writePrivKeysLabel(label, priv, keys)));
}

} // namespace zarn
