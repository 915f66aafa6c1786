#include "config/LocaleText.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

struct EncodeCase {
    const char* charset;
    QByteArray expected; // of kText
};

// An umlaut, a euro sign, a box corner and an emoji (two UTF-16 units), with controls.
const QString kText = QStringLiteral("M\u00FCller \u20AC\t\u2554 \U0001F600\n");

class LocaleEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(LocaleEncoding, WritesWhatTheSetHoldsAndQuestionMarksForTheRest) {
    LocaleEncoder encoder{QByteArray(GetParam().charset)};
    EXPECT_EQ(encoder.encode(kText), GetParam().expected);
    EXPECT_EQ(encoder.encode(kText), GetParam().expected) << "the second text alike";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleEncoding,
    ::testing::Values(EncodeCase{"UTF-8", kText.toUtf8()}, EncodeCase{"utf8", kText.toUtf8()},
                      // What the C and POSIX locales answer, in glibc's words and others'.
                      EncodeCase{"ANSI_X3.4-1968", "M?ller ?\t? ?\n"},
                      EncodeCase{"US-ASCII", "M?ller ?\t? ?\n"}, EncodeCase{"", "M?ller ?\t? ?\n"},
                      // Through iconv: Latin-9 has the euro, Latin-1 not.
                      EncodeCase{"ISO-8859-15", "M\xFCller \xA4\t? ?\n"},
                      EncodeCase{"ISO-8859-1", "M\xFCller ?\t? ?\n"},
                      EncodeCase{"CP437", "M\x81ller ?\t\xC9 ?\n"},
                      // A set nobody knows is taken for ASCII.
                      EncodeCase{"NO-SUCH-SET", "M?ller ?\t? ?\n"}));

TEST(LocaleDecoding, PutsSplitCharactersTogetherAndMarksInvalidBytes) {
    LocaleDecoder utf8{QByteArray("UTF-8")};
    EXPECT_EQ(utf8.decode("M\xC3"), QStringLiteral("M"));
    EXPECT_EQ(utf8.decode("\xBCller \xFF."), QStringLiteral("M\u00FCller \uFFFD.").mid(1));

    LocaleDecoder ascii{QByteArray("ANSI_X3.4-1968")};
    EXPECT_EQ(ascii.decode("M\xC3\xBC!"), QStringLiteral("M\uFFFD\uFFFD!"));

    // EUC-JP through iconv: "日本" is C6FC CBDC; split in the middle of the first.
    LocaleDecoder eucJp{QByteArray("EUC-JP")};
    EXPECT_EQ(eucJp.decode("a\xC6"), QStringLiteral("a"));
    EXPECT_EQ(eucJp.decode("\xFC\xCB\xDC"
                           "b"),
              QStringLiteral("\u65E5\u672Cb"));
    EXPECT_EQ(eucJp.decode("\xFF"
                           "c"),
              QStringLiteral("\uFFFDc"));

    LocaleDecoder latin9{QByteArray("ISO-8859-15")};
    EXPECT_EQ(latin9.decode("5 \xA4 M\xFCller"), QStringLiteral("5 \u20AC M\u00FCller"));
}

} // namespace
