#include "rexx/MacroFrame.h"

#include <limits>

namespace zarn::macro {

std::int64_t number(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < n && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    constexpr std::uint64_t kLimit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(text[i] - '0');
        if (value > (kLimit - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
    return negative ? -std::int64_t(value) : std::int64_t(value);
}

std::int64_t userIndex(const EditorState& state, QByteArrayView text) {
    const std::int64_t index = number(text);
    return index >= 0 && index < state.userCount ? index : -1;
}

} // namespace zarn::macro
