#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace zarn {

// The arguments of one call of a macro function. Each text ends at its first NUL byte; an
// argument the macro left out (nothing between two commas) reads as the empty text.
class MacroArgs {
public:
    MacroArgs(const QByteArrayView* values, std::size_t count) : m_values(values), m_count(count) {}

    std::size_t count() const { return m_count; }
    QByteArrayView operator[](std::size_t i) const {
        return i < m_count ? m_values[i] : QByteArrayView();
    }

private:
    const QByteArrayView* m_values;
    std::size_t m_count;
};

// The text a macro function answers. No function answers more than 40 characters; anything
// beyond the capacity is cut rather than written past the buffer.
class MacroResult {
public:
    static constexpr std::size_t kCapacity = 96;

    void set(QByteArrayView text) {
        m_length = 0;
        append(text);
    }
    void append(QByteArrayView text);
    void append(char c) { append(QByteArrayView(&c, 1)); }
    void appendNumber(std::int64_t value);
    // Appends at least `digits` digits, with leading zeros ("%02d", "%04d").
    void appendNumber(std::int64_t value, int digits);
    void setNumber(std::int64_t value) {
        m_length = 0;
        appendNumber(value);
    }
    void chop(std::size_t n) { m_length = n < m_length ? m_length - n : 0; }

    QByteArrayView text() const { return QByteArrayView(m_text, qsizetype(m_length)); }

private:
    char m_text[kCapacity];
    std::size_t m_length = 0;
};

// One macro function: 0 when it answered, 1 when it was called with the wrong number of
// arguments (the interpreter then raises a REXX error in the macro).
using MacroHandler = int (*)(const MacroArgs& args, MacroResult& result);

} // namespace zarn
