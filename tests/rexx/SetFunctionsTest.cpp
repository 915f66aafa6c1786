/*
 * Checks the REXX functions that change a user, by running short macros against a user file held
 * in memory. Most cases are rows of one table: a macro sets a field and queries it back, and an
 * optional check looks at the stored bytes or the list entry. Every row starts from the same two
 * users, with today's date fixed, and must leave the second user untouched. The separate tests at
 * the end cover bad indexes, the split between memory and disk, and records too short for a field.
 */
#include "MacroFixture.h"

#include "userfile/Dates.h"

#include <functional>

using namespace zarn;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

// Late in December, so that adding 30 days crosses into the next year. It has static lifetime
// because setFixedToday is given its address.
const CalendarDate kToday{2026, 12, 21};

// Ann starts with odd, non-zero values so that a row can show which bits a setter keeps and which
// it clears. Ben is there to show that a neighbour's record doesn't change.
UserFileBuilder setUsers() {
    UserFileBuilder b;
    UserRecord ann = b.add("Ann");
    ann.setText(field::alias, "annie");
    ann.set(field::priv, 2);
    ann.set(field::helpLevel, 6);
    ann.set(field::bits, 0xFF);
    ann.set(field::bits2, 0xFFFF);
    ann.set(field::flags, std::uint16_t(0x0100));
    ann.set(field::keys, 0xFFFF0000u);
    ann.set(field::expiryFlags, 0x0A);
    ann.set(field::expiryMinutes, 77u);
    ann.set(field::expiryPriv, 5);
    ann.setStamp(field::expiryDate, {0x1234, 0x5678});
    b.add("Ben");
    return b;
}

// REXX evaluates an expression from left to right, so in "ZRN_SetX(...) ZRN_QueryX(...)" the set
// has run before the query. The blank between them joins the answers with one space, as in "OK
// 4464". Brackets around a query make an empty answer visible.
struct SetCase {
    const char* statements; // runs against user 0, ends with a RETURN
    const char* expected;
    // Checks on user 0's record after the run, when the answer alone does not show it.
    std::function<void(const EditorState&, UserRecord)> check = {};
};

class SetFunctions : public ::testing::TestWithParam<SetCase> {
protected:
    MacroFixture f;
    void SetUp() override {
        setFixedToday(&kToday);
        f.load(setUsers());
    }
    // Goes back to the real date, also after a failed check, so that later tests in the same
    // process don't inherit the fixed one.
    void TearDown() override { setFixedToday(nullptr); }
};

TEST_P(SetFunctions, StoresAndAnswers) {
    const SetCase& c = GetParam();
    const QByteArray before = f.state.image;
    EXPECT_EQ(f.value(c.statements), c.expected) << c.statements;
    // Holds for every row, including those that answer ERROR or store nothing new: a setter called
    // with a valid index marks both the file and the user as changed.
    EXPECT_EQ(f.state.modified, 1);
    EXPECT_EQ(f.state.entries[0].changed, 1);
    EXPECT_EQ(f.state.entries[1].changed, 0);
    // Nothing outside user 0's record changes.
    EXPECT_EQ(f.state.image.mid(f.state.recordLength), before.mid(f.state.recordLength));
    if (c.check)
        c.check(f.state, f.state.record(0));
}

const QByteArray k50 = QByteArray(50, 'x');

// Numbers keep only the low bits that fit: 70000 - 65536 is 4464 in a 16-bit field, and 300 - 256
// is 44 in an 8-bit one. Text that isn't a number gives 0, and '12abc' gives its leading 12. An
// unknown privilege word answers OK and leaves the old level, while an unknown help level or video
// word answers ERROR. The year of a last call has seven bits counted from 1980, so 2108 comes back
// as 1980.
const SetCase kSets[] = {
    // texts: cut to the field, the rest of the field NUL
    {"return ZRN_SetName(0, '') '['ZRN_QueryName(0)']'", "OK []",
     [](const EditorState&, UserRecord r) {
         // The name is the first field of the record, 36 bytes long. Clearing it must wipe the
         // whole field, not just put a NUL at its start.
         EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.data()), 36), QByteArray(36, '\0'));
     }},
    {"return ZRN_SetName(0, copies('x', 50)) ZRN_QueryName(0)",
     "OK xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
     [](const EditorState&, UserRecord r) { EXPECT_EQ(r.data()[35], 0); }},
    {"return ZRN_SetAlias(0, copies('a', 30)) length(ZRN_QueryAlias(0))", "OK 20"},
    {"return ZRN_SetLocation(0, 'Here') ZRN_QueryLocation(0)", "OK Here"},
    {"return ZRN_SetPhone(0, '1234567890123456') ZRN_QueryPhone(0)", "OK 12345678901234"},
    {"return ZRN_SetPassword(0, copies('p', 20)) length(ZRN_QueryPassword(0))", "OK 15"},
    {"return ZRN_SetLastMsgArea(0, 'ABCDEFGHIJKL') ZRN_QueryLastMsgArea(0)", "OK ABCDEFGHI"},
    {"return ZRN_SetLastFileArea(0, 'files') ZRN_QueryLastFileArea(0)", "OK files"},
    // numbers: low bits of the value
    {"return ZRN_SetCredit(0, 70000) ZRN_QueryCredit(0)", "OK 4464"},
    {"return ZRN_SetCredit(0, -1) ZRN_QueryCredit(0)", "OK 65535"},
    {"return ZRN_SetCredit(0, 'abc') ZRN_QueryCredit(0)", "OK 0"},
    {"return ZRN_SetDebit(0, '12abc') ZRN_QueryDebit(0)", "OK 12"},
    {"return ZRN_SetProtocol(0, -1) ZRN_QueryProtocol(0)", "OK -1"},
    {"return ZRN_SetNulls(0, 256) ZRN_QueryNulls(0)", "OK 0"},
    {"return ZRN_SetUploads(0, 4294967295) ZRN_QueryUploads(0)", "OK 4294967295"},
    {"return ZRN_SetDownloads(0, 4294967296) ZRN_QueryDownloads(0)", "OK 0"},
    {"return ZRN_SetDownloadsToday(0, 5) ZRN_QueryDownloadsToday(0)", "OK 5"},
    {"return ZRN_SetExtra(0, 4294967295) ZRN_QueryExtra(0)", "OK -1"},
    {"return ZRN_SetLastRead(0, 65536) ZRN_QueryLastRead(0)", "OK 0"},
    {"return ZRN_SetSysCalls(0, ' 42') ZRN_QuerySysCalls(0)", "OK 42"},
    {"return ZRN_SetTimeToday(0, 61) ZRN_QueryTimeToday(0)", "OK 61"},
    {"return ZRN_SetLanguage(0, 2) ZRN_QueryLanguage(0)", "OK 2"},
    {"return ZRN_SetCompressor(0, 258) ZRN_QueryCompressor(0)", "OK 2"},
    {"return ZRN_SetScreen(0, 132, 300) ZRN_QueryScreen(0)", "OK 132, 44"},
    // words
    {"return ZRN_SetHelpLevel(0, 'expert') ZRN_QueryHelpLevel(0)", "OK EXPERT"},
    {"return ZRN_SetHelpLevel(0, 'GURU') ZRN_QueryHelpLevel(0)", "ERROR NOVICE"},
    {"return ZRN_SetVideo(0, 'Ansi') ZRN_QueryVideo(0)", "OK ANSI"},
    {"return ZRN_SetVideo(0, 'VGA') ZRN_QueryVideo(0)", "ERROR TTY"},
    {"return ZRN_SetPriviledge(0, 'BOSS') ZRN_QueryPriviledge(0)", "OK NORMAL"},
    {"return ZRN_SetPriviledge(0, 'sysop') ZRN_QueryPriviledge(0)", "OK SYSOP",
     [](const EditorState& s, UserRecord) {
         EXPECT_EQ(s.entries[0].privKeysLabel(), "SYSOP/IJKLMNOPQRSTUVWX");
     }},
    // word lists
    {"return ZRN_SetBits(0, '') ZRN_QueryBits(0)", "OK ",
     [](const EditorState&, UserRecord r) { EXPECT_EQ(r.get(field::bits), 0xC0); }},
    {"return ZRN_SetBits(0, 'hotkeys, notabs') ZRN_QueryBits(0)", "OK HOTKEYS,TABS"},
    {"return ZRN_SetBits(0, copies(' ', 300) 'nerd') ZRN_QueryBits(0)", "OK NERD"},
    {"return ZRN_SetBits2(0, 'more cls') ZRN_QueryBits2(0)", "OK MORE,CLS",
     [](const EditorState&, UserRecord r) { EXPECT_EQ(r.get(field::bits2), 0xFFB4); }},
    {"return ZRN_SetFlags(0, 'del perm') ZRN_QueryFlags(0)", "OK ",
     [](const EditorState& s, UserRecord r) {
         // Flag words are matched in upper case only, so 'del perm' sets neither flag, unlike the
         // lower-case words that ZRN_SetBits accepts. Bit 0x0100 belongs to no named flag and is
         // kept.
         EXPECT_EQ(r.get(field::flags), 0x0100);
         EXPECT_EQ(s.anyDeleted, 0);
     }},
    {"return ZRN_SetFlags(0, 'xDELx') ZRN_QueryFlags(0)", "OK DEL",
     [](const EditorState& s, UserRecord) {
         // The word is found anywhere in the text, so 'xDELx' counts as DEL. The list's own
         // deletion state has to follow the record.
         EXPECT_EQ(s.anyDeleted, 1);
         EXPECT_EQ(s.entries[0].delMark(), QByteArrayView(DEL_MARK));
     }},
    // keys become exactly the named set
    {"return ZRN_SetKeys(0, '1a') ZRN_QueryKeys(0)", "OK 1A",
     [](const EditorState& s, UserRecord r) {
         // 1 is bit 0 and A is bit 8, together 0x101. The old upper 16 keys are gone, because the
         // set replaces and doesn't add. The entry keeps its own copy of the keys, which must
         // change along with the record.
         EXPECT_EQ(r.get(field::keys), 0x101u);
         EXPECT_EQ(s.entries[0].keys, 0x101u);
         EXPECT_EQ(s.entries[0].privKeysLabel(), "NORMAL/1A");
     }},
    {"return ZRN_SetKeys(0, '') '['ZRN_QueryKeys(0)']'", "OK []"},
    // expiry
    {"return ZRN_SetExpiryInfo(0, 'days', 30, 'Demote', 'normal') ZRN_QueryExpiryInfo(0)",
     "OK DAYS,30,DEMOTE,NORMAL",
     [](const EditorState&, UserRecord r) {
         // The old 0x0A is replaced, not merged: 0x05 holds just DAYS and DEMOTE.
         EXPECT_EQ(r.get(field::expiryFlags), 0x05);
         EXPECT_EQ(r.get(field::expiryPriv), 2);
         // An expiry by days leaves the stored minutes as they were.
         EXPECT_EQ(r.get(field::expiryMinutes), 77u);
         const PackedStamp s = r.stamp(field::expiryDate);
         // December 21 plus 10 days is December 31, and 20 more give January 20.
         EXPECT_EQ(stampDate(s.date), (CalendarDate{2027, 1, 20}));
         EXPECT_EQ(s.time, 0);
     }},
    {"return ZRN_SetExpiryInfo(0, 'DAYS', -10, 'DEMOTE', 'BOSS') ZRN_QueryExpiryInfo(0)",
     "OK DAYS,-10,DEMOTE,FAVORED"},
    // a count of days past any date stops at the last day of the calendar
    {"return ZRN_SetExpiryInfo(0, 'DAYS', '99999999999999999999', 'AXE', '')", "OK",
     [](const EditorState&, UserRecord r) {
         const PackedStamp s = r.stamp(field::expiryDate);
         // The calendar ends on 31 December 9999, but the stamp keeps only seven bits of the year:
         // 9999 - 1980 is 8019, its low seven bits are 83, and so 2063 is read back.
         EXPECT_EQ(stampDate(s.date), (CalendarDate{1980 + ((9999 - 1980) & 0x7F), 12, 31}));
     }},
    {"return ZRN_SetExpiryInfo(0, 'NONE', 0, '', '') ZRN_QueryExpiryInfo(0)", "OK NONE,NONE",
     [](const EditorState&, UserRecord r) {
         // NONE clears all four expiry fields, while the other kinds leave alone the ones they
         // don't use.
         EXPECT_EQ(r.get(field::expiryFlags), 0);
         EXPECT_EQ(r.get(field::expiryMinutes), 0u);
         EXPECT_EQ(r.get(field::expiryPriv), 0);
         EXPECT_EQ(r.stamp(field::expiryDate), PackedStamp{});
     }},
    {"return ZRN_SetExpiryInfo(0, 'MINUTES', 600, 'AXE', '') ZRN_QueryExpiryInfo(0)",
     "OK MINUTES,600,AXE",
     [](const EditorState&, UserRecord r) {
         // An expiry by minutes doesn't touch the stored date.
         EXPECT_EQ(r.stamp(field::expiryDate), (PackedStamp{0x1234, 0x5678}));
     }},
    {"return ZRN_SetExpiryInfo(0, 'WEEKS', 1, 'AXE', '')", "OK",
     [](const EditorState&, UserRecord r) {
         // An unknown kind answers OK but leaves flags, minutes and privilege as they were.
         EXPECT_EQ(r.get(field::expiryFlags), 0x0A);
         EXPECT_EQ(r.get(field::expiryMinutes), 77u);
         EXPECT_EQ(r.get(field::expiryPriv), 5);
     }},
    // last call, year first, unchecked
    {"return ZRN_SetLastCallDate(0, 1995, 3, 15, 14, 5, 12) ZRN_QueryLastCallDate(0)",
     "OK 03-15-1995 14:05:12"},
    {"return ZRN_SetLastCallDate(0, 2108, 13, 31, 23, 59, 31) ZRN_QueryLastCallDate(0)",
     "OK 13-31-1980 23:59:31"},
};

// The test names end in the row's position in the table, so a row added in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Table, SetFunctions, ::testing::ValuesIn(kSets));

TEST(SetFunctionsFrame, BadIndexChangesNothing) {
    MacroFixture f;
    f.load(setUsers());
    const QByteArray before = f.state.image;
    // With two users, 2 is the first index past the end. The other arguments are valid, so the
    // index alone causes the four errors.
    EXPECT_EQ(f.value("return ZRN_SetName(2, 'x') ZRN_SetCredit(-1, 5) ZRN_SetKeys(9, '1') "
                      "ZRN_ApplyTemplate(2, '[New Users]')"),
              "ERROR ERROR ERROR ERROR");
    EXPECT_EQ(f.state.image, before);
    EXPECT_EQ(f.state.modified, 0);
}

TEST(SetFunctionsFrame, ChangesStayInMemoryAndMarkTheListModified) {
    MacroFixture f;
    f.load(setUsers());
    const QByteArray onDisk = test::readFile(f.state.settings.userBbs);
    // The CALL form drops the setter's answer, so the result is the name alone.
    EXPECT_EQ(f.value("call ZRN_SetName 1, 'Benjamin'\nreturn ZRN_QueryName(1)"), "Benjamin");
    EXPECT_EQ(f.state.modified, 1);
    EXPECT_EQ(f.state.entries[1].changed, 1);
    EXPECT_EQ(test::readFile(f.state.settings.userBbs), onDisk);
}

TEST(SetFunctionsFrame, ShortRecordsIgnoreFieldsTheyDoNotHold) {
    // The records are made too short to hold the last message area and the extra field.
    UserFileBuilder b(kShortRecordLength);
    b.add("Short");
    MacroFixture f;
    f.load(b);
    const QByteArray before = f.state.image;
    // The setters still answer OK, though nothing is stored. The queries then give an empty text
    // and 0, hence the blank before the bar.
    EXPECT_EQ(f.value("return ZRN_SetLastMsgArea(0, 'MUF') ZRN_SetExtra(0, 5) "
                      "ZRN_QueryLastMsgArea(0)'|'ZRN_QueryExtra(0)"),
              "OK OK |0");
    EXPECT_EQ(f.state.image, before);
}

} // namespace
