/*
 * Converts between code page 437 bytes and Unicode, for the pane, for typed lines and for the
 * locale's character set. The free functions keep nothing between calls, while the two classes
 * hold their encoder or decoder from one call to the next.
 */
#include "rexx/MacroText.h"

#include "userfile/Cp437.h"

namespace zarn::macrotext {
namespace {

bool isControl(char16_t c) {
    return c < 0x20 || c == 0x7F;
}

bool allAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString forPane(QByteArrayView bytes) {
    // One character per byte is the upper limit; "a\r\n" fills only two of its three places, and
    // the rest is truncated.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b == '\r')
            continue;
        to[n++] = b == '\n' || b == '\t' ? char16_t(b) : cp437::toUnicode(b);
    }
    out.truncate(n);
    return out;
}

std::optional<QByteArray> fromTyped(QStringView line) {
    std::optional<QByteArray> bytes = cp437::fromUnicode(line);
    if (bytes)
        bytes->append("\r\n");
    return bytes;
}

QByteArray ToLocale::convert(QByteArrayView bytes) {
    if (allAscii(bytes))
        return bytes.toByteArray();
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // Below 0x80 the value is kept, so control bytes do not go through the table.
        text[i] = QChar(b < 0x80 ? char16_t(b) : cp437::toUnicode(b));
    }
    return m_encoder.encode(text);
}

// For example, "a€" gives "a?" and raises m_replaced by one, as the code page has no euro sign.
QByteArray FromLocale::convert(QByteArrayView bytes) {
    const QString text = m_decoder.decode(bytes);
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch.isLowSurrogate())
            continue; // its high half already gave the "?"
        if (isControl(ch.unicode())) {
            out.append(char(ch.unicode()));
            continue;
        }
        const std::optional<std::uint8_t> b = cp437::fromUnicode(ch.unicode());
        out.append(b ? char(*b) : '?');
        if (!b)
            ++m_replaced;
    }
    return out;
}

} // namespace zarn::macrotext
