#include "config/LocaleText.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace zarn {
namespace {

enum class Kind { Utf8, Ascii, Other };

Kind kindOf(const QByteArray& charset) {
    QByteArray name = charset.toUpper();
    name.replace('-', "").replace('_', "");
    if (name == "UTF8")
        return Kind::Utf8;
    if (name.isEmpty() || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII")
        return Kind::Ascii;
    return Kind::Other;
}

// A conversion descriptor of iconv; not valid when the pair of character sets is unknown.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Iconv() {
        if (isValid())
            ::iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool isValid() const { return m_cd != iconv_t(-1); }
    // Converts what it can of `from`, appending to `out`; the errno of the stop, 0 at the end.
    int convert(char*& from, std::size_t& left, QByteArray& out) {
        char buffer[4096];
        for (;;) {
            char* to = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t done = ::iconv(m_cd, from ? &from : nullptr, &left, &to, &room);
            out.append(buffer, to - buffer);
            if (done != std::size_t(-1))
                return 0;
            if (errno != E2BIG)
                return errno;
        }
    }

private:
    iconv_t m_cd;
};

// How text reaches or leaves a character set: UTF-8 and ASCII by hand, any other through iconv;
// a set iconv does not know is taken for ASCII.
struct Route {
    Route(const QByteArray& charset, bool toCharset) : kind(kindOf(charset)) {
        if (kind != Kind::Other)
            return;
        const char* set = charset.constData();
        iconv.emplace(toCharset ? set : "UTF-8", toCharset ? "UTF-8" : set);
        if (!iconv->isValid()) {
            iconv.reset();
            kind = Kind::Ascii;
        }
    }
    Kind kind;
    std::optional<Iconv> iconv;
};

std::size_t utf8SequenceLength(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

const QByteArray& environmentCharset() {
    static const QByteArray charset = localeCharset();
    return charset;
}

} // namespace

QByteArray localeCharset() {
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale == locale_t(0))
        return QByteArrayLiteral("ANSI_X3.4-1968"); // a locale not installed: the C locale's
    const QByteArray charset(::nl_langinfo_l(CODESET, locale));
    ::freelocale(locale);
    return charset;
}

class LocaleEncoder::Impl {
public:
    explicit Impl(const QByteArray& charset) : m_route(charset, true) {}

    QByteArray encode(QStringView text) {
        switch (m_route.kind) {
        case Kind::Utf8:
            return text.toUtf8();
        case Kind::Ascii:
            return ascii(text);
        case Kind::Other:
            break;
        }
        QByteArray in = text.toUtf8();
        QByteArray out;
        out.reserve(in.size());
        char* from = in.data();
        std::size_t left = std::size_t(in.size());
        while (m_route.iconv->convert(from, left, out) != 0 && left > 0) {
            // A character the set lacks (the text is whole, so nothing is cut short).
            out.append('?');
            const std::size_t skip =
                std::min(left, utf8SequenceLength(static_cast<unsigned char>(*from)));
            from += skip;
            left -= skip;
        }
        char* reset = nullptr; // back to the set's initial state, for the next text
        std::size_t none = 0;
        m_route.iconv->convert(reset, none, out);
        return out;
    }

private:
    static QByteArray ascii(QStringView text) {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // one character, one "?"
            out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
        }
        return out;
    }

    Route m_route;
};

LocaleEncoder::LocaleEncoder() : LocaleEncoder(environmentCharset()) {}
LocaleEncoder::LocaleEncoder(const QByteArray& charset) : m_impl(std::make_unique<Impl>(charset)) {}
LocaleEncoder::~LocaleEncoder() = default;

QByteArray LocaleEncoder::encode(QStringView text) {
    return m_impl->encode(text);
}

class LocaleDecoder::Impl {
public:
    explicit Impl(const QByteArray& charset) : m_route(charset, false) {}

    QString decode(QByteArrayView bytes) {
        switch (m_route.kind) {
        case Kind::Utf8:
            return m_utf8.decode(bytes);
        case Kind::Ascii: {
            QString out(bytes.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                const auto b = static_cast<unsigned char>(bytes[i]);
                out[i] = b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter);
            }
            return out;
        }
        case Kind::Other:
            break;
        }
        m_pending.append(bytes);
        QByteArray out;
        char* from = m_pending.data();
        std::size_t left = std::size_t(m_pending.size());
        for (;;) {
            const int stop = m_route.iconv->convert(from, left, out);
            if (stop != EILSEQ || left == 0)
                break; // done, or the rest begins a character that the next bytes complete
            out.append("\xEF\xBF\xBD"); // not valid in the set
            ++from;
            --left;
        }
        m_pending = QByteArray(from, qsizetype(left));
        return QString::fromUtf8(out);
    }

private:
    Route m_route;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QByteArray m_pending;
};

LocaleDecoder::LocaleDecoder() : LocaleDecoder(environmentCharset()) {}
LocaleDecoder::LocaleDecoder(const QByteArray& charset) : m_impl(std::make_unique<Impl>(charset)) {}
LocaleDecoder::~LocaleDecoder() = default;

QString LocaleDecoder::decode(QByteArrayView bytes) {
    return m_impl->decode(bytes);
}

QByteArray toLocaleText(QStringView text) {
    return LocaleEncoder().encode(text);
}

} // namespace zarn
