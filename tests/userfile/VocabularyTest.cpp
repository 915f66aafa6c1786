#include "userfile/Vocabulary.h"
#include "UserFileBuilder.h"
#include "edit/EditorState.h"
#include "userfile/UserList.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(Vocabulary, PrivilegeNamesBothWays) {
    EXPECT_EQ(privilegeName(-2), "TWIT");
    EXPECT_EQ(privilegeName(10), "SYSOP");
    for (std::int16_t unnamed : {9, 12, -1, -3, 32767})
        EXPECT_EQ(privilegeName(unnamed), "") << unnamed;
    EXPECT_EQ(privilegeFromName("sysop"), 10);
    EXPECT_EQ(privilegeFromName("AsstSysop"), 8);
    EXPECT_EQ(privilegeFromName(" SYSOP"), std::nullopt);
    EXPECT_EQ(privilegeFromName("SYSOP "), std::nullopt);
    EXPECT_EQ(privilegeFromName(""), std::nullopt);
    EXPECT_EQ(privilegeFromName("SYS"), std::nullopt);
    // Only a-z fold: a byte above 0x7F never matches a letter.
    EXPECT_EQ(privilegeFromName("TW\x89T"), std::nullopt);
}

TEST(Vocabulary, HelpLevelsAndVideoModes) {
    EXPECT_EQ(helpLevelFromName("hotflash"), 32);
    EXPECT_EQ(helpLevelFromName("NOVICE "), std::nullopt);
    EXPECT_EQ(helpLevelPosition(6), 0);
    EXPECT_EQ(helpLevelPosition(4), 1);
    EXPECT_EQ(helpLevelPosition(2), 2);
    EXPECT_EQ(helpLevelPosition(32), 3);
    EXPECT_EQ(helpLevelPosition(5), 0); // no name: NOVICE
    EXPECT_EQ(helpLevelName(5), "");
    EXPECT_EQ(videoModeFromName("Avatar"), 2);
    EXPECT_EQ(videoModeFromName("VT100"), std::nullopt);
    EXPECT_EQ(videoModeName(1), "ANSI");
    EXPECT_EQ(videoModeName(3), "");
}

TEST(Vocabulary, KeysFormatInBitOrder) {
    EXPECT_EQ(formatKeys(0x80000001u), "1X");
    EXPECT_EQ(formatKeys(0xFFFFFFFFu), "12345678ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(formatKeys(0), "");
    QByteArray label("NORMAL/");
    formatKeys(label, 0x103u);
    EXPECT_EQ(label, "NORMAL/12A");
    EXPECT_EQ(formatPrivKeysLabel(8, 0xFFFFFFFFu), "ASSTSYSOP/12345678ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(formatPrivKeysLabel(9, 0), "/");
    EXPECT_EQ(formatPrivKeysLabel(-2, 0x0101), "TWIT/1A");
}

TEST(Vocabulary, MergeKeysAddsToTheWorkingSetAndWritesBoth) {
    test::UserFileBuilder b;
    b.add("A").set(field::keys, 0x0100u); // the record says A; the working copy will say 1
    EditorState state;
    state.image = b.bytes();
    state.recordLength = 240;
    state.userCount = 1;
    state.entries.resize(1);
    state.entries[0].keys = 0x1;

    mergeKeysFromText(state, 0, "a,b 9z");
    EXPECT_EQ(state.entries[0].keys, 0x0301u); // 1, A, B
    EXPECT_EQ(state.record(0).get(field::keys), 0x0301u);

    state.entries[0].keys = 0x4;
    mergeKeysFromText(state, 0, "");
    EXPECT_EQ(state.record(0).get(field::keys), 0x4u);
}

TEST(Vocabulary, OptionAndExpiryWords) {
    const OptionWord* w = optionWord("ibmchars");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->field, OptionField::Bits2);
    EXPECT_EQ(w->bit, 0x02);
    EXPECT_EQ(optionWord("PERM")->field, OptionField::Flags);
    EXPECT_EQ(optionWord("NOTABS"), nullptr);
    EXPECT_EQ(ExpiryWords[3].value, 0x08);
}
