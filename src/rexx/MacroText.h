#pragma once

#include "config/LocaleText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// A macro reads and writes code page 437, the user file's own; the desktop and the terminal
// use Unicode. These convert what passes through the macro's standard input and output.
namespace zarn::macrotext {

// Output for the output window's pane: carriage returns are dropped, line feeds end lines,
// tabs stay tabs, every other byte shows as the code page's character.
QString forPane(QByteArrayView bytes);

// A line typed for the macro's standard input, with CR LF; nothing when the code page cannot
// hold one of its characters.
std::optional<QByteArray> fromTyped(QStringView line);

// Output for a terminal or a log in the locale's character set: control characters pass as
// they are, the upper half of the code page becomes its characters, and one the locale's set
// lacks (every one in the C locale, where that set is ASCII) becomes "?".
class ToLocale {
public:
    ToLocale() = default; // the environment's locale
    explicit ToLocale(const QByteArray& charset) : m_encoder(charset) {}
    QByteArray convert(QByteArrayView bytes);

private:
    LocaleEncoder m_encoder;
};

// Input from a terminal in the locale's character set, for the macro: control characters pass
// as they are; a character the code page cannot hold (or a byte that is not valid in the
// locale's set) becomes "?", and is counted. A character split between two calls is put
// together.
class FromLocale {
public:
    FromLocale() = default; // the environment's locale
    explicit FromLocale(const QByteArray& charset) : m_decoder(charset) {}
    QByteArray convert(QByteArrayView bytes);
    // How many characters became "?" so far.
    qsizetype replaced() const { return m_replaced; }

private:
    LocaleDecoder m_decoder;
    qsizetype m_replaced = 0;
};

} // namespace zarn::macrotext
