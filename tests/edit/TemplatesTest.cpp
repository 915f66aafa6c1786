/*
 * Checks how a template file is read and how one of its sections changes a user record. Most tests
 * write a template text into the temporary folder and call applyTemplate, which looks up the
 * section and edits the second user in the shared state, then compare the record and the change
 * marks. The command tests go through ScriptedDialogs, which records the names and the scope text
 * offered and answers with a preset choice. Tests that depend on the date fix today first, and
 * TearDown releases it.
 */
#include "edit/Templates.h"
#include "ScriptedDialogs.h"
#include "UserFileFixture.h"
#include "edit/EditorState.h"
#include "userfile/Dates.h"
#include "userfile/UserList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zarn;
using zarn::test::ScriptedDialogs;
using zarn::test::UserFileBuilder;

namespace {

// One text holds all the odd lines at once, so their order matters: a lookup takes the first line
// that matches. For "Credit" that is "CreditLimit=5", because just the length of the key word is
// compared, and so "Credit=9" is not reached.
TEST(TemplateFile, ReadingRules) {
    // "[Long]" and 122 x make exactly 128 characters, so the cut falls right before "Credit=7",
    // which becomes a setting of that section.
    const QByteArray longLine = "[Long]" + QByteArray(122, 'x') + "Credit=7";
    const TemplateFile file = TemplateFile::parse("PrivLevel=SYSOP\n"
                                                  "[New Users]\r\n"
                                                  "; a comment\n"
                                                  "CreditLimit=5\n"
                                                  "Credit=9\n"
                                                  "privlevel = NORMAL\n"
                                                  "Keys\n"
                                                  "Keys=ab\n"
                                                  "ExpiryType=a=b \n"
                                                  "[new users]\n"
                                                  "Credit=1\n"
                                                  "ExpiryAction=AXE\n"
                                                  "[Trailing]  \n"
                                                  "Credit=3\n" +
                                                  longLine + "\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<QByteArray> value;
    };
    // The type is spelled out because a range-for cannot deduce it from nested braces.
    for (const Case& c : std::initializer_list<Case>{
             {"[New Users]", "Credit", "5"},                // key word matched over its length
             {"[NEW USERS]", "PrivLevel", " NORMAL"},       // untrimmed, any case
             {"[New Users]", "Keys", std::nullopt},         // first line for a key has no "="
             {"[New Users]", "ExpiryType", "a=b "},         // first "=", nothing trimmed
             {"[new users]", "ExpiryAction", std::nullopt}, // first section wins
             {"[New Users]", "ExpiryTime", std::nullopt},
             {"New Users", "Credit", std::nullopt}, // the whole line names the section
             {"[Trailing]", "Credit", std::nullopt},
             {"[Trailing]  ", "Credit", "3"},
             {"[Nowhere]", "Credit", std::nullopt},
         }) {
        SCOPED_TRACE((QByteArray(c.section) + " " + c.key).toStdString());
        EXPECT_EQ(file.value(c.section, c.key), c.value);
    }
    // A line longer than 128 characters reads as two lines: the second is a body line.
    const QByteArray header = longLine.left(kTemplateLinePiece);
    EXPECT_EQ(file.value(header, "Credit"), QByteArray("7"));
    const std::vector<QByteArray> names = file.sectionNames();
    // Both spellings of New Users are listed, although a lookup finds just the first. The long
    // header counts as a section without a closing bracket.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "[New Users]");
    EXPECT_EQ(names[1], "[new users]");
    EXPECT_EQ(names[2], "[Trailing]  ");
    EXPECT_EQ(names[3], header);
}

class ApplyTemplateTest : public test::TempUserFileTest {
protected:
    QString tpl;

    // Gives the second user a nonzero value in the fields the templates touch, so a value that is
    // wrongly cleared, replaced or kept shows up.
    void SetUp() override {
        tpl = dir.filePath("ZARNPM.TPL");
        UserFileBuilder b;
        b.add("First User");
        UserRecord second = b.add("Second User");
        second.set(field::priv, 2);
        second.set(field::credit, 100);
        second.set(field::keys, 0x1u);
        second.set(field::expiryFlags, bit::expireMinutes | bit::expireAxe);
        second.set(field::expiryMinutes, 55);
        second.setStamp(field::expiryDate, {0x2A42, 0x1234});
        load(b);
        ASSERT_EQ(state.userCount, 2);
    }
    // Runs after a failed assertion too, so a day fixed by one test does not reach the next.
    void TearDown() override { setFixedToday(nullptr); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the
    // test that called it.
    void writeTemplates(const QByteArray& text) { ASSERT_TRUE(test::writeFile(tpl, text)); }
    UserRecord second() { return state.record(1); }
};

TEST_F(ApplyTemplateTest, DaysFromTodayWithDemote) {
    writeTemplates("[Trial]\nExpiryType=days\nExpiryTime=30\nExpiryAction=Demote\n"
                   "ExpiryPriv=normal\n");
    struct Case {
        CalendarDate today, expected;
    };
    // Thirty days from 15 February cross the month's end: in 2000 it has 29 days, which leaves 16
    // for March, and in 2001 it has 28, which leaves 17.
    for (const Case& c : {Case{{2000, 2, 15}, {2000, 3, 16}}, Case{{2001, 2, 15}, {2001, 3, 17}}}) {
        setFixedToday(&c.today);
        applyTemplate(state, 1, "[trial]", tpl);
        // The flags are replaced as a whole: the minutes and axe bits from SetUp are gone.
        EXPECT_EQ(second().get(field::expiryFlags), bit::expireDays | bit::expireDemote);
        const PackedStamp stamp = second().stamp(field::expiryDate);
        const CalendarDate d = stampDate(stamp.date);
        EXPECT_EQ((CalendarDate{d.year, d.month, d.day}), c.expected);
        EXPECT_EQ(stamp.time, 0x1234); // the time word stays
        EXPECT_EQ(second().get(field::expiryPriv), 2);
        // The minutes are left alone even though the expiry now goes by date.
        EXPECT_EQ(second().get(field::expiryMinutes), 55u);
    }
}

TEST_F(ApplyTemplateTest, DaysBeyondTheCalendarStopAtItsLastDay) {
    // The number is too large for 64 bits, so it has to be limited rather than wrapped to some
    // nearer day.
    writeTemplates("[Far]\nExpiryType=DAYS\nExpiryTime=99999999999999999999\n");
    const CalendarDate today{2026, 12, 21};
    setFixedToday(&today);
    applyTemplate(state, 1, "[Far]", tpl);
    // 31 December 9999, its year cut to the stamp's 7 bits
    EXPECT_EQ(stampDate(second().stamp(field::expiryDate).date),
              (CalendarDate{1980 + ((9999 - 1980) & 0x7F), 12, 31}));
}

TEST_F(ApplyTemplateTest, MinutesAndTheOtherSettings) {
    writeTemplates("[Full]\nPrivLevel=sysop\nCredit=70000\nExpiryType=MINUTES\nExpiryTime=120\n"
                   "Keys=ab\n");
    applyTemplate(state, 1, "[Full]", tpl);
    EXPECT_EQ(second().get(field::priv), 10);
    // The field keeps 16 bits: 70000 - 65536 = 4464. The 100 from before is replaced, not added
    // to.
    EXPECT_EQ(second().get(field::credit), 4464);
    // The template names no action, so the axe bit from SetUp is dropped.
    EXPECT_EQ(second().get(field::expiryFlags), bit::expireMinutes);
    EXPECT_EQ(second().get(field::expiryMinutes), 120u);
    EXPECT_EQ(second().stamp(field::expiryDate), (PackedStamp{0x2A42, 0x1234}));
    // Key 1 is bit 0, A is bit 8 and B is bit 9, so adding A and B to 0x1 gives 0x301.
    EXPECT_EQ(second().get(field::keys), 0x301u); // 1, A, B: nothing removed
    EXPECT_EQ(state.entries[1].keys, 0x301u);
    EXPECT_EQ(state.entries[1].privKeysLabel(), "SYSOP/1AB");
}

TEST_F(ApplyTemplateTest, SkippedSettingsLeaveTheRecordAndStillMarkIt) {
    struct Case {
        const char* name;
        QByteArray text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"action without a type", "[T]\nExpiryAction=AXE\nExpiryPriv=SYSOP\n"},
             {"blank after =", "[T]\nPrivLevel= NORMAL\nExpiryType= DAYS\n"},
             {"credit 0", "[T]\nCredit=0\n"},
             {"unknown words", "[T]\nPrivLevel=KING\nExpiryType=WEEKS\nExpiryTime=3\n"},
             {"other section", "[U]\nCredit=5\n[T]\n"},
             {"no file", {}},
         }) {
        SCOPED_TRACE(c.name);
        // A null text stands for the missing file; the file of the previous case has to be removed
        // or it would be read again.
        if (c.text.isNull())
            QFile::remove(tpl);
        else
            writeTemplates(c.text);
        // The previous case left both marks set, so they are cleared to show that this call sets
        // them again.
        state.modified = 0;
        state.entries[1].changed = 0;
        // Copies the bytes, so later writes to the image cannot reach the copy.
        const QByteArray before(state.image.constData(), state.image.size());
        applyTemplate(state, 1, "[T]", tpl);
        EXPECT_EQ(state.image, before);
        EXPECT_EQ(state.entries[1].changed, 1);
        EXPECT_EQ(state.modified, 1);
    }
}

TEST_F(ApplyTemplateTest, DuplicateHeadersApplyTheFirstSection) {
    writeTemplates("[Dup]\nCredit=11\n[DUP]\nCredit=22\n");
    // The name matches the second header letter for letter, yet the first wins because case is
    // ignored.
    applyTemplate(state, 1, "[DUP]", tpl);
    EXPECT_EQ(second().get(field::credit), 11);
}

TEST_F(ApplyTemplateTest, CommandAppliesTheChosenSectionToTheSelectedRow) {
    writeTemplates("[Zeta]\nCredit=1\n[Alpha]\nCredit=2\n");
    ScriptedDialogs dialogs;
    applyTemplateCommand(state, dialogs, tpl); // no selected row: nothing at all
    EXPECT_TRUE(dialogs.templatesShown.empty());
    EXPECT_EQ(state.modified, 0);

    ui.selected = 1;
    applyTemplateCommand(state, dialogs, tpl); // cancelled
    // The names come in file order, not sorted, and the dialog's answer is an index into this
    // list.
    EXPECT_EQ(dialogs.templatesShown, (std::vector<QByteArray>{"[Zeta]", "[Alpha]"}));
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(ui.redraws, 0);

    EXPECT_EQ(dialogs.templateScope, "Applies to 1 selected user.");

    // Index 1 is "[Alpha]", which sets the credit to 2; taking the wrong section would give 1.
    dialogs.templateChoice = 1;
    applyTemplateCommand(state, dialogs, tpl);
    EXPECT_EQ(state.templateName, "[Alpha]");
    EXPECT_EQ(second().get(field::credit), 2);
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_EQ(state.entries[0].changed, 0);
    EXPECT_EQ(ui.redraws, 1);
}

TEST_F(ApplyTemplateTest, TheDialogSaysHowManyUsersItChanges) {
    writeTemplates("[Alpha]\nCredit=2\n");
    ScriptedDialogs dialogs;
    // No choice is set, so each dialog here is cancelled after recording its scope text.
    ui.selection = {0, 1};
    applyTemplateCommand(state, dialogs, tpl);
    EXPECT_EQ(dialogs.templateScope, "Applies to 2 selected users.");
    ui.hiddenSelected = 1200;
    applyTemplateCommand(state, dialogs, tpl);
    // Counts in the locale's digit groups, as the status bar has them.
    EXPECT_EQ(dialogs.templateScope, "Applies to 2 selected users. " + countText(1200) +
                                         " more selected users are hidden by the filter and "
                                         "stay as they are.");
    EXPECT_EQ(templateScopeText(3800, 1),
              "Applies to " + countText(3800) +
                  " selected users. 1 more selected user is hidden by the filter and stays as "
                  "it is.");
    // Every selected user hidden: no dialog, and the status bar says why.
    ui.selection.clear();
    // The current row is cleared along with the selection, so no visible user is left to apply to
    // and just the 1200 hidden ones remain.
    ui.selected.reset();
    // Emptied first, so that a text found afterwards could only come from a dialog that was
    // opened.
    dialogs.templateScope.clear();
    applyTemplateCommand(state, dialogs, tpl);
    EXPECT_TRUE(dialogs.templateScope.isEmpty());
    EXPECT_EQ(ui.statusMessages.back(),
              "Apply Template: nothing done, the filter hides all " + countText(1200) +
                  " selected users");
}

TEST_F(ApplyTemplateTest, MissingFileOffersNoTemplates) {
    ScriptedDialogs dialogs;
    ui.selected = 0;
    // Would pick the first template, but with no file there is none, so the command must end
    // without using the index.
    dialogs.templateChoice = 0;
    applyTemplateCommand(state, dialogs, dir.filePath("NONE.TPL"));
    EXPECT_TRUE(dialogs.templatesShown.empty());
    EXPECT_EQ(state.modified, 0);
}

TEST_F(ApplyTemplateTest, AFifoInThePlaceOfTheFileReadsAsNoFile) {
    const QString fifo = dir.filePath("FIFO.TPL");
    // Opening a FIFO for reading normally blocks until some program opens it for writing, so a
    // reader that did not turn it away would hang this test.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(TemplateFile::read(fifo).has_value());
}

} // namespace
