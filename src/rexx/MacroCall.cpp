/*
 * Appends text and numbers to the fixed result buffer. Numbers are formatted locally first and
 * then go through append, which cuts what does not fit.
 */
#include "rexx/MacroCall.h"

#include <charconv>
#include <cstring>

namespace zarn {

void MacroResult::append(QByteArrayView text) {
    // m_length stays within kCapacity, so the subtraction cannot wrap.
    const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), kCapacity - m_length);
    if (n)
        std::memcpy(m_text + m_length, text.data(), n);
    m_length += n;
}

void MacroResult::appendNumber(std::int64_t value) {
    appendNumber(value, 1);
}

void MacroResult::appendNumber(std::int64_t value, int digits) {
    char buffer[24];
    char* p = buffer;
    std::uint64_t magnitude = std::uint64_t(value);
    if (value < 0) {
        *p++ = '-';
        // Unsigned negation also works for the smallest int64, whose positive value does not fit.
        magnitude = 0 - magnitude;
    }
    char digitsText[21];
    const auto [end, ec] = std::to_chars(digitsText, digitsText + sizeof digitsText, magnitude);
    // The sign is not counted: -5 with two digits gives "-05".
    for (int pad = digits - int(end - digitsText); pad > 0; --pad)
        *p++ = '0';
    std::memcpy(p, digitsText, std::size_t(end - digitsText));
    p += end - digitsText;
    append(QByteArrayView(buffer, p - buffer));
}

} // namespace zarn
