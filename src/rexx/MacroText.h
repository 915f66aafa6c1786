#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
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
// they are, the upper half of the code page becomes its characters.
class ToLocale {
public:
    QByteArray convert(QByteArrayView bytes);

private:
    QStringEncoder m_encoder{QStringEncoder::System};
};

// Input from a terminal in the locale's character set, for the macro: control characters pass
// as they are; a character the code page cannot hold becomes "?". A character split between two
// calls is put together.
class FromLocale {
public:
    QByteArray convert(QByteArrayView bytes);

private:
    QStringDecoder m_decoder{QStringDecoder::System};
};

} // namespace zarn::macrotext
