/*
 * Checks the export of the user list as CSV, from a single field up to the command with its file
 * dialog. csvField quotes and guards one text, and csvText joins the rows in the order shown,
 * which is compared with a plain version built here cell by cell. LastCallTexts, which puts dates
 * and times together from prepared pieces, must agree with the ordinary text functions in several
 * locales. The last tests run exportUserList with scripted dialogs for success, cancel and a
 * failed write.
 */
#include "edit/ExportList.h"
#include "ScriptedDialogs.h"
#include "UserFileFixture.h"
#include "userfile/Dates.h"
#include "userfile/ListTexts.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Commas, quotes, line breaks and outer spaces call for quoting, with inner quotes doubled. A
// guarded text starting with =, +, - or @ gets an apostrophe so that a spreadsheet does not read
// it as a formula. The apostrophe goes on first and ends up inside the quotes, as the HYPERLINK
// row shows.
TEST(CsvTest, FieldsAreQuotedAndGuardedWhereTheyMustBe) {
    struct Case {
        const char* text;
        // The same "+49 30 1234" appears with both settings: guarded it gains an apostrophe,
        // unguarded it stays as it is.
        bool guard; // the user's text
        const char* field;
    };
    const Case cases[] = {
        {"", true, ""},
        {"Anna Smith", true, "Anna Smith"},
        {"Smith, Anna", true, "\"Smith, Anna\""},
        {"Anna \"Red\" Smith", true, "\"Anna \"\"Red\"\" Smith\""},
        {"two\nlines", false, "\"two\nlines\""},
        {" padded ", true, "\" padded \""},
        {"=HYPERLINK(\"x\")", true, "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+49 30 1234", true, "'+49 30 1234"},
        {"-1", true, "'-1"},
        {"@SUM(A1)", true, "'@SUM(A1)"},
        {"-\xE2\x88\x9A-", false, "-\xE2\x88\x9A-"}, // the Del mark is ours
        {"+49 30 1234", false, "+49 30 1234"},
        {"M\xC3\xBCller", true, "M\xC3\xBCller"},
        {"12:30:00", false, "12:30:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvField(c.text, c.guard), QByteArray(c.field)) << c.text;
}

// Rows with every kind of cell the list shows, and the texts they show.
UserRows trickyRows() {
    UserRows rows;
    std::uint16_t date = 0, time = 0;
    setStampDate(date, 24, 12, 2026);
    setStampTime(time, 23, 59, 58);
    // The calls are index * 7, so each row has its own number and a cell taken from the wrong row
    // is noticed: row 2 must show 14.
    const auto add = [&](std::uint32_t index, bool deleted, std::int16_t priv,
                         const UserRows::Texts& texts, std::uint16_t d, std::uint16_t t) {
        rows.append({index, 0x3u, priv, std::uint16_t(index * 7), d, t, deleted}, texts);
    };
    add(0, false, 0, {"Anna Smith", "anna", "555-0100", "Springfield"}, date, time);
    add(1, true, 2, {"Smith, Anna", "=1+1", "+49 30 1234", " Bonn "}, date, time);     // flagged
    // The bytes 0x81 and 0x9A are stored in the board's character set, not UTF-8. They must come
    // out as the two-byte UTF-8 letters that the CSV test expects.
    add(2, false, -2, {"Bob \"The Builder\"", "@bob", "-5", "M\x81nchen \x9A"}, 0, 0); // never
    add(3, true, 0x7FFF, {"", "", "", ""}, 0xFFFF, 0xFFFF); // dates no calendar has
    return rows;
}

// The CSV of the list's cells as QString texts, by the rules the export follows.
QByteArray referenceCsv(const UserRows& rows, const std::vector<std::uint32_t>& order) {
    using S = UserRows::Shown;
    // The file starts with the UTF-8 byte order mark, by which spreadsheets recognise the
    // encoding, and its lines end in CR LF.
    QByteArray csv("\xEF\xBB\xBF#,Del,Real Name,Alias,Phone,Location,Priv,# Calls,"
                   "Last Call Date,Last Call Time\r\n");
    for (const std::uint32_t r : order) {
        const UserRow& row = rows.row(r);
        // A user who never called gets two empty cells rather than the text of a zero stamp.
        const bool never = isNeverCalled(row.lastCallDate, row.lastCallTime);
        // The flag says whether the cell is guarded. That applies to the four texts a user can
        // choose; the other cells are made by the program and keep a leading minus.
        const std::pair<QString, bool> cells[] = {
            {QString::number(row.index), false},
            {rows.shown(r, S::Del), false},
            {rows.shown(r, S::Name), true},
            {rows.shown(r, S::Alias), true},
            {rows.shown(r, S::Phone), true},
            {rows.shown(r, S::Location), true},
            {rows.shown(r, S::Priv), false},
            {QString::number(row.calls), false},
            {never ? QString() : lastCallDateText(row.lastCallDate), false},
            {never ? QString() : lastCallTimeText(row.lastCallTime), false}};
        QByteArrayList fields;
        for (const auto& [text, guard] : cells)
            fields << csvField(text.toUtf8(), guard);
        csv += fields.join(',') + "\r\n";
    }
    return csv;
}

TEST(CsvTest, TheShownRowsAsTheirCellsShowThem) {
    const auto rows = std::make_shared<const UserRows>(trickyRows());
    // Neither the file's order nor its reverse, so an export that ignored the shown order would
    // fail.
    const std::vector<std::uint32_t> order = {3, 1, 2, 0};
    const QByteArray csv = csvText({rows, order});
    // The reference uses csvField and the same cell texts, so a mistake in those would pass here.
    // The literal rows below check the final bytes on their own.
    EXPECT_EQ(csv, referenceCsv(*rows, order));
    // The Del mark is never guarded; the user's texts are, phone numbers too.
    EXPECT_TRUE(
        csv.contains("\r\n1,-\xE2\x88\x9A-,\"Smith, Anna\",'=1+1,'+49 30 1234,\" Bonn \","));
    EXPECT_TRUE(csv.contains(
        "\r\n2,,\"Bob \"\"The Builder\"\"\",'@bob,'-5,M\xC3\xBCnchen \xC3\x9C,TWIT/12,14,,\r\n"))
        << csv.toStdString();
    // With no rows shown, the header line is still written.
    EXPECT_EQ(csvText({rows, {}}), referenceCsv(*rows, {}));
}

// Dates and times joined from the pieces of the locale's format give what the locale gives for
// the whole.
TEST(CsvTest, StampsJoinedFromPiecesReadAsTheLocaleWritesThem) {
    // These locales differ in the order of the parts, in separators and, for some, in the digits
    // or the AM/PM marker.
    const QLocale locales[] = {QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Arabic, QLocale::Egypt),
                               QLocale(QLocale::Korean, QLocale::SouthKorea),
                               QLocale(QLocale::Finnish, QLocale::Finland),
                               QLocale(QLocale::Russian, QLocale::Russia)};
    for (const QLocale& locale : locales) {
        // One object per locale serves every word, so anything left over from one stamp would
        // spoil the next.
        const LastCallTexts dates(LastCallTexts::Dates, locale);
        const LastCallTexts times(LastCallTexts::Times, locale);
        // Every fifth word: every value of every part, and words no calendar or clock has.
        for (int word = 0; word < 65536; word += 5) {
            QByteArray date, time;
            dates.append(date, std::uint16_t(word));
            times.append(time, std::uint16_t(word));
            ASSERT_EQ(date, lastCallDateText(std::uint16_t(word), locale).toUtf8())
                << locale.name().toStdString() << " " << word;
            ASSERT_EQ(time, lastCallTimeText(std::uint16_t(word), locale).toUtf8())
                << locale.name().toStdString() << " " << word;
        }
    }
}

class ExportListTest : public test::TempUserFileTest {
protected:
    test::ScriptedDialogs dialogs;
    // The fixed day is shared by the whole program. Clearing it here also covers a test that an
    // ASSERT ended early.
    void TearDown() override { setFixedToday(nullptr); }
};

TEST_F(ExportListTest, WritesWhatTheViewShowsAndSaysSo) {
    const CalendarDate day{2026, 3, 9};
    setFixedToday(&day);
    ui.rows = trickyRows();
    // Two of the four rows, out of file order. The file and the count in the message must follow
    // this list and not the number of users.
    ui.shownOrder = {2, 0};
    dialogs.exportPath = path("users.csv");
    exportUserList(state, dialogs);
    // The suggested name carries the current day, here the fixed one, with month and day padded to
    // two digits.
    EXPECT_EQ(dialogs.exportSuggested, "USER-2026-03-09.csv");
    EXPECT_EQ(test::readFile(path("users.csv")), referenceCsv(ui.rows, {2, 0}));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(ui.statusMessages,
              QStringList{"Exported 2 users to " + QDir::toNativeSeparators(path("users.csv"))});
}

// Without an export path the scripted dialog acts as a cancel, which is silent. A missing
// directory is not created: the user gets one error box naming the path, and no message claims
// success.
TEST_F(ExportListTest, CancelWritesNothingAndAFailedWriteSaysWhy) {
    ui.rows = trickyRows();
    exportUserList(state, dialogs);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(ui.statusMessages.isEmpty());

    dialogs.exportPath = path("no such directory/users.csv");
    exportUserList(state, dialogs);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Error exporting user list!");
    EXPECT_TRUE(ui.shown[0].text.contains("no such directory/users.csv"))
        << ui.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(path("no such directory/users.csv")));
    EXPECT_TRUE(ui.statusMessages.isEmpty());
}

} // namespace
