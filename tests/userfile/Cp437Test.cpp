/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, for single
 * characters and for whole strings.
 */
#include "userfile/Cp437.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(Cp437, EveryByteRoundTrips) {
    // Byte 0 is left out because the conversion back refuses character 0, as the last test checks.
    for (int b = 1; b < 256; ++b) {
        const char16_t ch = cp437::toUnicode(std::uint8_t(b));
        const auto back = cp437::fromUnicode(ch);
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
}

TEST(Cp437, DelMarkAndAccentsShowAsTheirCharacters) {
    EXPECT_EQ(cp437::toUnicode(QByteArrayView("\x2D\xFB\x2D")), QString::fromUtf8("-√-"));
    EXPECT_EQ(cp437::toUnicode(QByteArrayView("Jos\x82 M\x81ller")),
              QString::fromUtf8("José Müller"));
}

TEST(Cp437, CharactersTheFileCannotHoldAreRefused) {
    // One character without a byte makes the whole string fail; nothing is dropped or replaced.
    EXPECT_EQ(cp437::fromUnicode(QString::fromUtf8("Åke Ørsted")), std::nullopt); // Ø missing
    EXPECT_EQ(cp437::fromUnicode(QStringLiteral("a\u20ACb")), std::nullopt);      // euro sign
    EXPECT_EQ(cp437::fromUnicode(QString(QChar(0))), std::nullopt);
    EXPECT_EQ(*cp437::fromUnicode(QString::fromUtf8("Åke")), QByteArray("\x8F"
                                                                        "ke"));
}
