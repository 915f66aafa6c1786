#include "rexx/MacroText.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

TEST(MacroText, ThePaneDropsCarriageReturnsAndShowsTheCodePage) {
    EXPECT_EQ(macrotext::forPane("A\r\nB\tC\x81\x01\xC9"),
              QStringLiteral("A\nB\tC\u00FC\u263A\u2554"));
    EXPECT_EQ(macrotext::forPane(""), QString());
}

TEST(MacroText, ATypedLineGoesOutInTheCodePageWithCrLf) {
    EXPECT_EQ(macrotext::fromTyped(QStringLiteral("M\u00FCller")), QByteArray("M\x81ller\r\n"));
    EXPECT_EQ(macrotext::fromTyped(QString()), QByteArray("\r\n"));
    EXPECT_FALSE(macrotext::fromTyped(QStringLiteral("5 \u20AC")));
}

TEST(MacroText, TheTerminalGetsTheLocalesCharactersAndControlsAsTheyAre) {
    macrotext::ToLocale out{QByteArray("UTF-8")};
    EXPECT_EQ(out.convert("plain\n"), "plain\n");
    EXPECT_EQ(out.convert("M\x81ller\t\x1B[0m\r\n"), "M\xC3\xBCller\t\x1B[0m\r\n");
    macrotext::ToLocale ascii{QByteArray("ANSI_X3.4-1968")};
    EXPECT_EQ(ascii.convert("M\x81ller\t\x1B[0m\xC9\r\n"), "M?ller\t\x1B[0m?\r\n");
}

TEST(MacroText, TerminalInputIsPutTogetherAcrossReadsAndReplacementsCounted) {
    macrotext::FromLocale in{QByteArray("UTF-8")};
    // "ü" split between two reads, then a euro and an emoji the code page lacks.
    EXPECT_EQ(in.convert("M\xC3"), "M");
    EXPECT_EQ(in.convert("\xBCller ?\n"), "\x81ller ?\n");
    EXPECT_EQ(in.replaced(), 0);
    EXPECT_EQ(in.convert("\xE2\x82\xAC \xF0\x9F\x98\x80\t\xFF\n"), "? ?\t?\n");
    EXPECT_EQ(in.replaced(), 3);
    // In the C locale every byte above ASCII is one "?".
    macrotext::FromLocale ascii{QByteArray("ANSI_X3.4-1968")};
    EXPECT_EQ(ascii.convert("M\xC3\xBCller\n"), "M??ller\n");
    EXPECT_EQ(ascii.replaced(), 2);
}

} // namespace
