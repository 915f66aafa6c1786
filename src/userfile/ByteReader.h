#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace zarn {

// Reads little-endian fields one after another from bytes that came from outside. Every length
// is checked against what is left before it is used, in a form that cannot wrap; the first
// field that does not fit turns `ok` false for good, and every later field reads as zero (or
// as no bytes).
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : m_data(bytes.data()), m_size(std::size_t(bytes.size())) {}

    std::uint64_t u64() { return get(8); }
    std::uint32_t u32() { return std::uint32_t(get(4)); }
    std::uint16_t u16() { return std::uint16_t(get(2)); }
    // The next n bytes, or nullptr when fewer are left.
    const char* bytes(std::uint64_t n) {
        if (!m_ok || n > left()) {
            m_ok = false;
            return nullptr;
        }
        const char* p = m_data + m_at;
        m_at += std::size_t(n);
        return p;
    }
    // Whether `count` items of `size` bytes each could still follow: a count read from the
    // input is checked so before anything is reserved for it.
    bool fits(std::uint64_t count, std::uint64_t size) const {
        return m_ok && (size == 0 || count <= left() / size);
    }
    // The same reads for callers that stop at the first one that does not fit: each answers
    // whether it did.
    template <typename T> bool read(T& value) {
        const char* p = bytes(sizeof(T));
        if (!p)
            return false;
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k)
            v |= std::uint64_t(std::uint8_t(p[k])) << (8 * k);
        value = T(v);
        return true;
    }
    bool take(std::uint64_t n, const char*& p) {
        p = bytes(n);
        return p != nullptr;
    }
    std::size_t at() const { return m_at; }
    std::size_t left() const { return m_size - m_at; }
    bool atEnd() const { return m_ok && m_at == m_size; }
    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

private:
    std::uint64_t get(int n) {
        const char* p = bytes(std::uint64_t(n));
        std::uint64_t v = 0;
        for (int i = 0; p && i < n; ++i)
            v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
        return v;
    }

    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

} // namespace zarn
