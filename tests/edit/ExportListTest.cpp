#include "edit/ExportList.h"
#include "ScriptedDialogs.h"
#include "UserFileFixture.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

TEST(CsvTest, FieldsAreQuotedAndGuardedWhereTheyMustBe) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"", ""},
        {"Anna Smith", "Anna Smith"},
        {"Smith, Anna", "\"Smith, Anna\""},
        {"Anna \"Red\" Smith", "\"Anna \"\"Red\"\" Smith\""},
        {"two\nlines", "\"two\nlines\""},
        {" padded ", "\" padded \""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+49 30 1234", "'+49 30 1234"},
        {"-\xE2\x88\x9A-", "'-\xE2\x88\x9A-"}, // the Del mark
        {"@SUM(A1)", "'@SUM(A1)"},
        {"M\xC3\xBCller", "M\xC3\xBCller"},
        {"12:30:00", "12:30:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvField(QString::fromUtf8(c.text)), QString::fromUtf8(c.field)) << c.text;
}

TEST(CsvTest, TextIsUtf8WithAByteOrderMarkAndCrLfLines) {
    const QByteArray text =
        csvText({{"#", "Real Name"}, {"0", QString::fromUtf8("M\xC3\xBCller, J\xC3\xB6rg")}});
    EXPECT_EQ(text, QByteArray("\xEF\xBB\xBF#,Real Name\r\n0,\"M\xC3\xBCller, J\xC3\xB6rg\"\r\n"));
}

class ExportListTest : public test::TempUserFileTest {
protected:
    test::ScriptedDialogs dialogs;
};

TEST_F(ExportListTest, WritesWhatTheViewShows) {
    ui.table = {{"#", "Real Name"}, {"2", "Carl"}, {"0", "Anna, \"A\""}};
    dialogs.exportPath = path("users.csv");
    exportUserList(state, dialogs);
    EXPECT_EQ(test::readFile(path("users.csv")),
              QByteArray("\xEF\xBB\xBF#,Real Name\r\n2,Carl\r\n0,\"Anna, \"\"A\"\"\"\r\n"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ExportListTest, CancelWritesNothingAndAFailedWriteSaysWhy) {
    ui.table = {{"#"}, {"0"}};
    exportUserList(state, dialogs);
    EXPECT_TRUE(ui.shown.empty());

    dialogs.exportPath = path("no such directory/users.csv");
    exportUserList(state, dialogs);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Error exporting user list!");
    EXPECT_TRUE(ui.shown[0].text.contains("no such directory/users.csv"))
        << ui.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(path("no such directory/users.csv")));
}

} // namespace
