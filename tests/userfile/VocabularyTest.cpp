/*
 * Tests the conversions between numbers kept in a user record and the words and key letters shown
 * for them. Lookups by name ignore ASCII case but want the whole word, untrimmed; a miss gives
 * nullopt, except for expiry actions, which fall back to None. Numbers without a name give an
 * empty one. Keys map bit by bit to 32 characters, 1 to 8 and then A to X, and merging typed keys
 * also updates the record in an EditorState.
 */
#include "userfile/Vocabulary.h"
#include "UserFileBuilder.h"
#include "edit/EditorState.h"
#include "userfile/Expiry.h"
#include "userfile/UserList.h"

#include <gtest/gtest.h>

using namespace zarn;

TEST(Vocabulary, PrivilegeNamesBothWays) {
    EXPECT_EQ(privilegeName(-2), "TWIT");
    EXPECT_EQ(privilegeName(10), "SYSOP");
    // 9 and -1 lie between named levels, so a plain range check would not be enough to find the
    // unnamed ones.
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
    // The position is a place in the list of levels, not the stored number: 6, 4, 2 and 32 stand
    // at 0, 1, 2 and 3.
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
    // Bit 0 is the key 1 and bit 31 the key X.
    EXPECT_EQ(formatKeys(0x80000001u), "1X");
    EXPECT_EQ(formatKeys(0xFFFFFFFFu), "12345678ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(formatKeys(0), "");
    QByteArray label("NORMAL/");
    // This overload appends, so the text already in the label stays. Bits 0, 1 and 8 of 0x103 add
    // 1, 2 and A.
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

    // The letters a and b set bits 8 and 9, 0x0300, on top of the working 0x1. The comma, the
    // blank, 9 and z name no key and are skipped.
    mergeKeysFromText(state, 0, "a,b 9z");
    EXPECT_EQ(state.entries[0].keys, 0x0301u); // 1, A, B
    EXPECT_EQ(state.record(0).get(field::keys), 0x0301u);

    state.entries[0].keys = 0x4;
    // Empty text adds no key but still writes the working set, so 0x4 replaces the 0x0301 in the
    // record and is not merged with it.
    mergeKeysFromText(state, 0, "");
    EXPECT_EQ(state.record(0).get(field::keys), 0x4u);
}

TEST(Vocabulary, ExpiryWordsAreWholeAndIgnoreCase) {
    EXPECT_EQ(expiryKindFromWord("days"), ExpiryKind::Date);
    EXPECT_EQ(expiryKindFromWord("Minutes"), ExpiryKind::Minutes);
    EXPECT_EQ(expiryKindFromWord("NONE"), ExpiryKind::None);
    EXPECT_EQ(expiryKindFromWord("DAYS "), std::nullopt);
    EXPECT_EQ(expiryKindFromWord("DAY"), std::nullopt);
    EXPECT_EQ(expiryActionFromWord("demote"), ExpiryAction::Demote);
    EXPECT_EQ(expiryActionFromWord("AXE"), ExpiryAction::Axe);
    // NONE and an unknown word give the same result, so a caller cannot tell them apart.
    EXPECT_EQ(expiryActionFromWord("NONE"), ExpiryAction::None);
    EXPECT_EQ(expiryActionFromWord(" AXE"), ExpiryAction::None);
}

TEST(Vocabulary, DecimalNumbers) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Leading blanks and tabs are skipped, one sign may stand directly before the digits, and
    // reading stops at the first other character. Without digits the result is 0; values beyond 64
    // bits stick at the nearer limit.
    for (const Case& c : std::initializer_list<Case>{{"30", 30},
                                                     {"  -12abc", -12},
                                                     {"+7", 7},
                                                     {"", 0},
                                                     {"abc", 0},
                                                     {"- 5", 0},
                                                     {"\t70000", 70000},
                                                     {"99999999999999999999999", INT64_MAX},
                                                     {"9223372036854775807", INT64_MAX},
                                                     {"9223372036854775808", INT64_MAX},
                                                     {"-9223372036854775808", INT64_MIN},
                                                     {"-99999999999999999999999", INT64_MIN},
                                                     {"--5", 0},
                                                     {"12 34", 12}}) {
        // Puts the text into a failure message, as the cases share one check.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimalNumber(c.text), c.value);
    }
}

