/*
 * Stores values through one Profile and reads them through another on the same path, or from a
 * file written by hand, so that what is compared has been through the INI file on disk.
 */
#include "config/Profile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;

TEST(Profile, TextsIntegersAndBytesRoundTrip) {
    QTemporaryDir dir;
    Profile p(dir.filePath("ZARNPM.INI"));
    EXPECT_FALSE(p.text("UserBBS").has_value());
    EXPECT_EQ(p.integer("xVertBar", 255), 255);
    ASSERT_TRUE(p.setText("UserBBS", "/board/USER.BBS"));
    ASSERT_TRUE(p.setInteger("xVertBar", 310));
    QByteArray raw;
    // All 256 byte values are stored, among them NUL, line feed and '=', which a plain INI line
    // could not carry.
    for (int i = 0; i < 256; ++i)
        raw.append(char(i));
    ASSERT_TRUE(p.setBytes("SortData", raw));

    Profile again(dir.filePath("ZARNPM.INI"));
    EXPECT_EQ(again.text("UserBBS").value(), "/board/USER.BBS");
    EXPECT_EQ(again.integer("xVertBar", 255), 310);
    EXPECT_EQ(again.bytes("SortData").value(), raw);
    // Plain text under a key is not taken for stored bytes.
    EXPECT_FALSE(again.bytes("UserBBS").has_value());

    QFile f(dir.filePath("ZARNPM.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    EXPECT_TRUE(ini.contains("[ZARNPM]"));
    EXPECT_TRUE(ini.contains("UserBBS=/board/USER.BBS"));
}

TEST(Profile, AProfileThatCannotBeWrittenStoresNothing) {
    Profile p("/nonexistent-dir/ZARNPM.INI");
    EXPECT_FALSE(p.setText("Version", "1.02B"));
    EXPECT_FALSE(p.exists());
}

TEST(Profile, AHandWrittenTextWithACommaIsReadWhole) {
    QTemporaryDir dir;
    QFile f(dir.filePath("ZARNPM.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The comma stands unquoted, as a person would type it; a reader that takes commas for list
    // separators would lose the single text.
    f.write("[ZARNPM]\nUserBBS=/bbs/main,old/USER.BBS\n");
    f.close();
    Profile p(dir.filePath("ZARNPM.INI"));
    EXPECT_EQ(p.text("UserBBS").value_or(QString()), "/bbs/main,old/USER.BBS");
}
