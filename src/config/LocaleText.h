#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

namespace zarn {

// Text that leaves or enters the program through a terminal, a pipe or a log is in the character
// set of the user's locale (LC_ALL, LC_CTYPE or LANG), as nl_langinfo(CODESET) names it. Qt's
// "System" codec cannot serve here: on Unix it is UTF-8 whatever the locale says. In the C and
// POSIX locales the character set is ASCII.
//
// The locale is read from the environment without changing the process's own, so that the
// interpreter's idea of letters and case stays that of the C locale.

// The character set of the environment's locale, as nl_langinfo(CODESET) gives it ("UTF-8",
// "ANSI_X3.4-1968", "ISO-8859-15", ...).
QByteArray localeCharset();

// Writes text in a character set; a character the set cannot hold becomes "?".
class LocaleEncoder {
public:
    // The environment's locale's character set.
    LocaleEncoder();
    explicit LocaleEncoder(const QByteArray& charset);
    ~LocaleEncoder();
    LocaleEncoder(const LocaleEncoder&) = delete;
    LocaleEncoder& operator=(const LocaleEncoder&) = delete;

    QByteArray encode(QStringView text);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Reads text in a character set; a byte that is not valid there becomes U+FFFD. A character
// split between two calls is put together.
class LocaleDecoder {
public:
    LocaleDecoder();
    explicit LocaleDecoder(const QByteArray& charset);
    ~LocaleDecoder();
    LocaleDecoder(const LocaleDecoder&) = delete;
    LocaleDecoder& operator=(const LocaleDecoder&) = delete;

    QString decode(QByteArrayView bytes);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// The text in the environment's locale's character set, in one piece.
QByteArray toLocaleText(QStringView text);

} // namespace zarn
