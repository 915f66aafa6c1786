/*
 * Checks how a user record becomes the edit dialog's form and how the form is written back.
 * recordToDialog fills an EditUserForm from the record, and dialogToRecord stores it again or
 * refuses it when the expiry date is bad. A table of cases runs prepare, open, edit and store on a
 * new record per row, and several rows make sure that a value the dialog cannot show survives a
 * save that did not touch it. Other tests compare the file's bytes after an unchanged save and
 * after a refused one, and the last two cover the date text that the dialog offers and accepts.
 */
#include "edit/EditUserForm.h"
#include "UserFileBuilder.h"
#include "userfile/UserRecord.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zarn;
using zarn::test::UserFileBuilder;

namespace {

// Message areas come first, then file areas. The form holds positions in these lists, counted from
// 0: a stored "sysops" opens as msgArea 2, and fileArea 1 is saved as "DOSUTILS".
const EditUserLists kAreas{{"MUFFIN", "GENERAL", "SYSOPS"}, {"UPLOADS", "DOSUTILS"}};

// One row of the table. The functions run in the order they are declared, all on the same record
// and form, so checkRecord sees the result of setUp, edit and the save together.
struct TransferCase {
    const char* name;
    std::function<void(UserRecord&)> setUp;
    std::function<void(const EditUserForm&)> checkForm; // what the dialog opens with
    std::function<void(EditUserForm&)> edit;            // what the operator changes
    std::function<void(const UserRecord&)> checkRecord; // after Save
    // Rows that need other area lists give them as a sixth value. Rows are filled by position, so
    // a new member placed before this one would shift the values of the rows that set it.
    EditUserLists lists = kAreas;
};

// These three stand in where a row has nothing to do at a step. The test calls each function
// without asking whether it is set, and an empty std::function would throw std::bad_function_call.
void nothing(UserRecord&) {}
void noCheck(const EditUserForm&) {}
void noEdit(EditUserForm&) {}

// The rows do not depend on each other, because each starts from a new user. They can be added or
// moved freely.
std::vector<TransferCase> transferCases() {
    return {
        {"unnamed privilege shows empty and is kept", [](UserRecord& r) { r.set(field::priv, 9); },
         [](const EditUserForm& f) { EXPECT_EQ(f.privilege, ""); }, noEdit,
         [](const UserRecord& r) { EXPECT_EQ(r.get(field::priv), 9); }},
        {"privilege chosen by name", [](UserRecord& r) { r.set(field::priv, 2); },
         [](const EditUserForm& f) { EXPECT_EQ(f.privilege, "NORMAL"); },
         [](EditUserForm& f) { f.privilege = "SYSOP"; },
         [](const UserRecord& r) { EXPECT_EQ(r.get(field::priv), 10); }},
        {"unnamed expiry privilege shows TWIT, Demote stores -2",
         [](UserRecord& r) {
             // 9 has no name the dialog could show. In the expiry box that falls back to TWIT, and
             // since Demote makes the box count, the save replaces 9 by TWIT's value, -2. The
             // user's own privilege, in the first row, is kept instead.
             r.set(field::expiryPriv, 9);
             r.set(field::expiryFlags, bit::expireMinutes | bit::expireDemote);
         },
         [](const EditUserForm& f) {
             EXPECT_EQ(f.expiryPrivilege, "TWIT");
             EXPECT_EQ(f.expiryAction, ExpiryAction::Demote);
             EXPECT_TRUE(f.expiryPrivilegeEnabled());
         },
         noEdit, [](const UserRecord& r) { EXPECT_EQ(r.get(field::expiryPriv), -2); }},
        {"Axe keeps an unnamed expiry privilege",
         [](UserRecord& r) {
             // The same unnamed 9 as above, but with Axe the privilege box is disabled, so the
             // save must leave the stored number alone.
             r.set(field::expiryPriv, 9);
             r.set(field::expiryFlags, bit::expireMinutes | bit::expireAxe);
         },
         [](const EditUserForm& f) { EXPECT_FALSE(f.expiryPrivilegeEnabled()); }, noEdit,
         [](const UserRecord& r) {
             EXPECT_EQ(r.get(field::expiryPriv), 9);
             EXPECT_EQ(r.get(field::expiryFlags), bit::expireMinutes | bit::expireAxe);
         }},
        {"action None keeps an unnamed expiry privilege",
         [](UserRecord& r) {
             r.set(field::expiryPriv, 9);
             // DAYS without DEMOTE or AXE opens as kind Date with action None.
             r.set(field::expiryFlags, bit::expireDays);
             // The date word holds the year since 1980 from bit 9, the month from bit 5 and the
             // day below: 21, 3 and 7 make 7 March 2001. A real date is needed because a Date
             // expiry with an impossible one is refused.
             r.setStamp(field::expiryDate, {std::uint16_t((21 << 9) | (3 << 5) | 7), 0});
         },
         noCheck, noEdit, [](const UserRecord& r) { EXPECT_EQ(r.get(field::expiryPriv), 9); }},
        {"kind None clears every expiry field",
         [](UserRecord& r) {
             r.set(field::expiryPriv, 9);
             r.set(field::expiryFlags, bit::expireDays | bit::expireDemote);
             r.set(field::expiryMinutes, 77);
             // 0x2A42 splits into year 21, month 2 and day 2, which is 2 February 2001.
             r.setStamp(field::expiryDate, {0x2A42, 0x1234});
         },
         noCheck, [](EditUserForm& f) { f.expiryKind = ExpiryKind::None; },
         [](const UserRecord& r) {
             // Choosing None wipes the minutes, the date and the privilege along with the flags,
             // so nothing of the old expiry is left behind to come back when a kind is chosen
             // later.
             EXPECT_EQ(r.get(field::expiryPriv), 0);
             EXPECT_EQ(r.get(field::expiryFlags), 0);
             EXPECT_EQ(r.get(field::expiryMinutes), 0u);
             EXPECT_EQ(r.stamp(field::expiryDate), PackedStamp{});
         }},
        {"DEMOTE without a kind opens as None/None and saves as no expiry",
         [](UserRecord& r) {
             // The action bit is set but neither DAYS nor MINUTES, so there is no moment at which
             // to demote anybody.
             r.set(field::expiryFlags, bit::expireDemote);
             r.set(field::expiryPriv, 3);
             r.set(field::expiryMinutes, 5);
             r.setStamp(field::expiryDate, {0x2A42, 0x0001});
         },
         [](const EditUserForm& f) {
             EXPECT_EQ(f.expiryKind, ExpiryKind::None);
             EXPECT_EQ(f.expiryAction, ExpiryAction::None);
             EXPECT_FALSE(f.expiryTextEnabled());
             EXPECT_FALSE(f.expiryPrivilegeEnabled());
         },
         noEdit,
         [](const UserRecord& r) {
             // This record changes although the operator touched nothing: kind None clears the
             // expiry fields on save, including the stray privilege, minutes and date.
             EXPECT_EQ(r.get(field::expiryFlags), 0);
             EXPECT_EQ(r.get(field::expiryPriv), 0);
             EXPECT_EQ(r.get(field::expiryMinutes), 0u);
             EXPECT_EQ(r.stamp(field::expiryDate), PackedStamp{});
         }},
        {"DAYS and MINUTES open as Date, DEMOTE and AXE as Demote",
         [](UserRecord& r) {
             // All four expiry bits at once contradict each other. The form can hold one kind and
             // one action, so DAYS wins over MINUTES and DEMOTE over AXE.
             r.set(field::expiryFlags, 0x0F);
             r.setStamp(field::expiryDate, {std::uint16_t((21 << 9) | (3 << 5) | 7), 0x4321});
         },
         [](const EditUserForm& f) {
             EXPECT_EQ(f.expiryKind, ExpiryKind::Date);
             EXPECT_EQ(f.expiryAction, ExpiryAction::Demote);
             EXPECT_EQ(f.expiryText, "03/07/2001");
         },
         noEdit,
         [](const UserRecord& r) {
             // The save writes only the bits of the kind and action shown, so the losing MINUTES
             // and AXE bits are gone. The time 0x4321 is replaced by midnight, since the text
             // carries a date alone.
             EXPECT_EQ(r.get(field::expiryFlags), bit::expireDays | bit::expireDemote);
             EXPECT_EQ(r.stamp(field::expiryDate),
                       (PackedStamp{std::uint16_t((21 << 9) | (3 << 5) | 7), 0}));
         }},
        {"a date of 01/02/2001 stores day 2, month 1, year field 21, midnight, leaves minutes",
         [](UserRecord& r) { r.set(field::expiryMinutes, 99); }, noCheck,
         [](EditUserForm& f) {
             f.expiryKind = ExpiryKind::Date;
             // Both numbers could be a month, so a swap would show: month 1, day 2 gives the low
             // bits 34, month 2, day 1 would give 65.
             f.expiryText = "01/02/2001";
         },
         [](const UserRecord& r) {
             EXPECT_EQ(r.stamp(field::expiryDate),
                       (PackedStamp{std::uint16_t((21 << 9) | (1 << 5) | 2), 0}));
             // A Date expiry writes the stamp and leaves the minutes field as it was. The minutes
             // case further down checks the reverse.
             EXPECT_EQ(r.get(field::expiryMinutes), 99u);
         }},
        {"a date of 02/29/2104 (a leap day, near the last year the word holds) is stored",
         nothing, noCheck,
         [](EditUserForm& f) {
             f.expiryKind = ExpiryKind::Date;
             f.expiryText = "02/29/2104";
         },
         [](const UserRecord& r) {
             // 2104 is 124 years after 1980, and seven bits reach 127. The word comes to 63581,
             // above 32767, so it must be handled as unsigned on the way.
             EXPECT_EQ(r.stamp(field::expiryDate).date,
                       std::uint16_t((124 << 9) | (2 << 5) | 29));
         }},
        {"minutes keep all 32 bits, leave the date, text without digits gives 0",
         [](UserRecord& r) {
             r.set(field::expiryFlags, bit::expireMinutes);
             // Larger than 2147483647, so reading or parsing the text as a signed 32-bit number
             // would lose it.
             r.set(field::expiryMinutes, 4000000000u);
             r.setStamp(field::expiryDate, {0x2A42, 0x0101});
         },
         [](const EditUserForm& f) { EXPECT_EQ(f.expiryText, "4000000000"); }, noEdit,
         [](const UserRecord& r) {
             EXPECT_EQ(r.get(field::expiryMinutes), 4000000000u);
             EXPECT_EQ(r.stamp(field::expiryDate), (PackedStamp{0x2A42, 0x0101}));
         }},
        {"minutes text without digits gives 0", nothing, noCheck,
         [](EditUserForm& f) {
             f.expiryKind = ExpiryKind::Minutes;
             // Unlike a bad date, minutes text without a number does not stop the save. It counts
             // as 0, and the MINUTES flag is still set.
             f.expiryText = "soon";
         },
         [](const UserRecord& r) {
             EXPECT_EQ(r.get(field::expiryMinutes), 0u);
             EXPECT_EQ(r.get(field::expiryFlags), bit::expireMinutes);
         }},
        {"uploads of 100000 and more stay whole",
         [](UserRecord& r) {
             // 100000 does not fit in 16 bits and 4294967295 is the largest 32-bit value, so a
             // narrower type or a digit limit anywhere between record and form would show here.
             r.set(field::uploads, 100000u);
             r.set(field::downloads, 4294967295u);
         },
         [](const EditUserForm& f) { EXPECT_EQ(f.uploads, 100000u); }, noEdit,
         [](const UserRecord& r) {
             EXPECT_EQ(r.get(field::uploads), 100000u);
             EXPECT_EQ(r.get(field::downloads), 4294967295u);
         }},
        {"an empty message area list keeps the stored area",
         [](UserRecord& r) { r.setText(field::lastMsgArea, "NOWHERE"); },
         [](const EditUserForm& f) { EXPECT_EQ(f.msgArea, -1); }, noEdit,
         [](const UserRecord& r) { EXPECT_EQ(r.text(field::lastMsgArea), "NOWHERE"); },
         EditUserLists{{}, {"UPLOADS"}}},
        // What the dialog opened on stays as the record holds it: looking changes no byte.
        {"an unknown file area opens on the first and stays until another is chosen",
         [](UserRecord& r) { r.setText(field::lastFileArea, "GONE"); },
         [](const EditUserForm& f) { EXPECT_EQ(f.fileArea, 0); }, noEdit,
         [](const UserRecord& r) { EXPECT_EQ(r.text(field::lastFileArea), "GONE"); }},
        {"an unknown file area, another chosen",
         [](UserRecord& r) { r.setText(field::lastFileArea, "GONE"); }, noCheck,
         [](EditUserForm& f) { f.fileArea = 1; },
         [](const UserRecord& r) { EXPECT_EQ(r.text(field::lastFileArea), "DOSUTILS"); }},
        {"an area is found ignoring case and kept as it is written",
         [](UserRecord& r) { r.setText(field::lastMsgArea, "sysops"); },
         [](const EditUserForm& f) { EXPECT_EQ(f.msgArea, 2); }, noEdit,
         [](const UserRecord& r) { EXPECT_EQ(r.text(field::lastMsgArea), "sysops"); }},
        {"a long area name is stored as 9 characters, the next field untouched",
         [](UserRecord& r) {
             // The stored text starts out short and a neighbour is filled in, so a write running
             // past the end of the message area would damage "FILES".
             r.setText(field::lastMsgArea, "SHORT");
             r.setText(field::lastFileArea, "FILES");
         },
         noCheck, [](EditUserForm& f) { f.msgArea = 1; },
         [](const UserRecord& r) {
             // The chosen name has 39 characters and the field takes 9 of them. The cut happens on
             // saving, while the list keeps the full name.
             EXPECT_EQ(r.text(field::lastMsgArea), "ABCDEFGHI");
             EXPECT_EQ(r.text(field::lastFileArea), "FILES");
         },
         EditUserLists{{"SHORT", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZ"}, {"FILES"}}},
        {"help level 5 opens as NOVICE and stays until another is chosen",
         [](UserRecord& r) { r.set(field::helpLevel, 5); },
         [](const EditUserForm& f) { EXPECT_EQ(f.helpLevel, 0); }, noEdit,
         [](const UserRecord& r) { EXPECT_EQ(r.get(field::helpLevel), 5); }},
        {"help level 5, REGULAR chosen",
         [](UserRecord& r) { r.set(field::helpLevel, 5); }, noCheck,
         [](EditUserForm& f) { f.helpLevel = 1; },
         [](const UserRecord& r) { EXPECT_EQ(r.get(field::helpLevel), HelpLevelTable[1].value); }},
        {"help level and video by position",
         [](UserRecord& r) {
             // The form holds positions and the record holds values, and for help levels the two
             // differ: 32 opens at position 3, while position 2 is stored as 2. For video they
             // agree in this case.
             r.set(field::helpLevel, 32);
             r.set(field::video, 1);
         },
         [](const EditUserForm& f) {
             EXPECT_EQ(f.helpLevel, 3);
             EXPECT_EQ(f.video, 1);
         },
         [](EditUserForm& f) {
             f.helpLevel = 2;
             f.video = 2;
         },
         [](const UserRecord& r) {
             EXPECT_EQ(r.get(field::helpLevel), 2);
             EXPECT_EQ(r.get(field::video), 2);
         }},
        {"inverted check boxes and uninterpreted bits",
         [](UserRecord& r) {
             // The record stores "no chat" and "no user list" while the boxes say the opposite, so
             // a set bit opens as an unticked box. The bits in 0xC0 have no box on the form and
             // must come through the save unchanged.
             r.set(field::bits, 0xC0 | bit::noChat | bit::noUserList);
             // bored is the inverse of the maxEd box, while ibmChars is shown as it is. 0x8100
             // again stands for bits the form does not show.
             r.set(field::bits2, 0x8100 | bit::bored | bit::ibmChars);
             r.set(field::flags, 0x8000);
         },
         [](const EditUserForm& f) {
             EXPECT_FALSE(f.chatOk);
             EXPECT_FALSE(f.userList);
             EXPECT_FALSE(f.maxEd);
             EXPECT_TRUE(f.ibmChars);
         },
         [](EditUserForm& f) {
             f.chatOk = f.userList = f.maxEd = true;
             f.more = f.nerd = f.del = true;
         },
         [](const UserRecord& r) {
             // Ticking chatOk and userList clears their two bits, nerd is added, and 0xC0 is still
             // there. A save that built the byte from the boxes alone would lose it.
             EXPECT_EQ(r.get(field::bits), 0xC0 | bit::nerd);
             EXPECT_EQ(r.get(field::bits2), 0x8100 | bit::ibmChars | bit::more);
             EXPECT_EQ(r.get(field::flags), 0x8000 | bit::del);
         }},
        {"texts are cut to their field", nothing, noCheck,
         [](EditUserForm& f) {
             // 50 characters go into a field that keeps 35, and the phone text of 18 is cut to its
             // first 14. The location stays empty, so no overflow ran into it.
             f.name = QByteArray(50, 'N');
             f.phone = "555-1234-5678-9999";
         },
         [](const UserRecord& r) {
             EXPECT_EQ(r.text(field::name), QByteArray(35, 'N'));
             EXPECT_EQ(r.text(field::phone), "555-1234-5678-");
             EXPECT_EQ(r.text(field::location), "");
         }},
        {"the working key set goes into the record",
         [](UserRecord& r) { r.set(field::keys, 0x1u); }, noCheck,
         [](EditUserForm& f) { f.keys = 0x300u; },
         [](const UserRecord& r) { EXPECT_EQ(r.get(field::keys), 0x300u); }},
    };
}

} // namespace

// Runs every row of the table through the same steps. The record writes into the builder's bytes,
// so the builder has to live as long as the record is used.
TEST(EditUserTransfer, TableOfLoadEditAndStore) {
    for (const TransferCase& c : transferCases()) {
        SCOPED_TRACE(c.name);
        UserFileBuilder b;
        UserRecord rec = b.add("Some User");
        c.setUp(rec);
        // The keys are passed separately from the record because the dialog works on its own key
        // set, which reaches the record only on a save.
        EditUserForm form = recordToDialog(rec, rec.get(field::keys), c.lists);
        c.checkForm(form);
        c.edit(form);
        // Starts with the old keys on purpose. If the form holds other keys, dialogToRecord has to
        // bring both this set and the record up to date: 0x1 becomes 0x300 in the last row.
        KeySet working = rec.get(field::keys);
        // A refused save writes nothing, so the checks after it would mean little. ASSERT ends the
        // whole test here, and the rows after the failing one are not run.
        ASSERT_TRUE(dialogToRecord(form, rec, working, c.lists));
        EXPECT_EQ(working, rec.get(field::keys));
        c.checkRecord(rec);
    }
}

// Opening the dialog and pressing Save must not change a single byte, including those that no box
// shows.
TEST(EditUserTransfer, UnchangedFormWritesBackEveryByte) {
    UserFileBuilder b(260);
    UserRecord rec = b.add("Anna Example");
    // Fills the record from byte 36 on with a pattern in which no value repeats: 36 gives 253, 37
    // wraps round to 4. A byte cleared, moved or copied from its neighbour by the save therefore
    // shows.
    for (int i = 36; i < 260; ++i)
        rec.data()[i] = std::uint8_t(i * 7 + 1);
    // Give the coded fields values the dialog can show exactly.
    rec.setText(field::location, "Springfield");
    rec.setText(field::alias, "anna");
    rec.setText(field::phone, "555-0100");
    rec.setText(field::password, "SECRET");
    rec.setText(field::lastMsgArea, "GENERAL");
    rec.setText(field::lastFileArea, "UPLOADS");
    rec.set(field::priv, 4);
    // Has to be a privilege with a name, since Demote would turn an unnamed one into TWIT's -2. 2
    // is NORMAL.
    rec.set(field::expiryPriv, 2);
    rec.set(field::expiryFlags, bit::expireDays | bit::expireDemote);
    // The time is 0 because saving a Date expiry writes midnight. Any other time would be changed,
    // rightly, and fail the comparison.
    rec.setStamp(field::expiryDate, {0x2A42, 0});
    rec.set(field::helpLevel, 4);
    rec.set(field::video, 2);
    // A plain copy of a QByteArray shares its buffer. Writes through the record could then change
    // both sides, and the comparison would prove nothing.
    const QByteArray before(b.bytes().constData(), b.bytes().size()); // deep copy

    const EditUserForm form = recordToDialog(rec, rec.get(field::keys), kAreas);
    KeySet working = rec.get(field::keys);
    ASSERT_TRUE(dialogToRecord(form, rec, working, kAreas));
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(b.bytes().toHex(), before.toHex());
}

// The date must be checked before the first write. Otherwise a refused save would leave the record
// half changed.
TEST(EditUserTransfer, BadDatesAreRejectedAndTouchNothing) {
    // Impossible dates too: they would be stored cut to the bit fields as some other date. The
    // blank date the "Date" choice puts in is one of them, so it must be replaced by a real one.
    for (const char* text : {"1/2/2001", "", "01-02-2001", "aa/bb/cccc", "01/02/20011", "01/02",
                             "13/45/2001", "00/00/1980", "02/30/2000"}) {
        SCOPED_TRACE(text);
        UserFileBuilder b;
        UserRecord rec = b.add("Someone");
        // Start from another kind of expiry and a known key set, so that a kind or key written too
        // early can be seen.
        rec.set(field::expiryFlags, bit::expireMinutes);
        rec.set(field::keys, 0x1u);
        const QByteArray before(b.bytes().constData(), b.bytes().size()); // deep copy
        EditUserForm form = recordToDialog(rec, 0x1u, kAreas);
        form.expiryKind = ExpiryKind::Date;
        form.expiryText = text;
        // The name and keys are valid changes, yet they must not be stored either: the save takes
        // the whole form or none of it.
        form.name = "Changed";
        form.keys = 0xFFu;
        KeySet working = 0x1u;
        EXPECT_FALSE(dialogToRecord(form, rec, working, kAreas));
        EXPECT_EQ(b.bytes(), before);
        EXPECT_EQ(working, 0x1u);
    }
}

// The offer is the same day next year. Where that day does not exist it moves back: 29 February
// 2028 gives 28 February 2029, and from 2107, the last year the record can hold, it is 31 December
// 2107.
TEST(EditUserTransfer, TheDateChoiceOffersADayAYearAhead) {
    struct Case {
        CalendarDate today;
        const char* offered;
    };
    // The list type is spelled out because nested braces alone have no type that the loop could
    // deduce.
    for (const Case& c : std::initializer_list<Case>{{{2026, 12, 26}, "12/26/2027"},
                                                     {{2028, 2, 29}, "02/28/2029"},
                                                     {{2107, 6, 1}, "12/31/2107"}}) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(defaultExpiryDate(c.today), c.offered);
        // Whatever is offered must also be accepted on save, or the operator would get an error
        // for a date he never typed.
        EXPECT_TRUE(parseExpiryDate(defaultExpiryDate(c.today)));
    }
}

// The accepted texts are ten characters long with slashes between the numbers. Spaces in front of
// a number and letters after the year do no harm, which is why "1/2/2001xy" passes while
// "1/2/2001" is too short.
TEST(EditUserTransfer, DateTextRules) {
    struct Case {
        const char* text;
        bool valid;
        // Expected only when valid is true. The zeros in the other rows are not compared.
        int month, day, year;
    };
    // The limits follow from the 7-bit year: 1980 + 0 to 1980 + 127, which is 2107. 2000 is a leap
    // year and 2100 is not, being divisible by 100 but not by 400. "01/02/200a" is refused
    // although letters may follow the year, as the digits before the letter make only 200.
    for (const Case& c : std::initializer_list<Case>{{"01/02/2001", true, 1, 2, 2001},
                                                     {" 1/ 2/2001", true, 1, 2, 2001},
                                                     {"1/2/2001xy", true, 1, 2, 2001},
                                                     {"1/2/2001", false, 0, 0, 0},
                                                     {"01.02.2001", false, 0, 0, 0},
                                                     // the numbers must name a real date
                                                     {"00/00/1980", false, 0, 0, 0},
                                                     {"13/45/2001", false, 0, 0, 0},
                                                     {"00/10/2001", false, 0, 0, 0},
                                                     {"12/00/2001", false, 0, 0, 0},
                                                     {"04/31/2001", false, 0, 0, 0},
                                                     {"04/30/2001", true, 4, 30, 2001},
                                                     {"02/29/2001", false, 0, 0, 0},
                                                     {"02/29/2000", true, 2, 29, 2000},
                                                     {"02/29/2100", false, 0, 0, 0},
                                                     // and one the record's 7-bit year holds
                                                     {"12/31/1979", false, 0, 0, 0},
                                                     {"01/01/1980", true, 1, 1, 1980},
                                                     {"12/31/2107", true, 12, 31, 2107},
                                                     {"01/01/2108", false, 0, 0, 0},
                                                     {"01/02/200a", false, 0, 0, 0}}) {
        SCOPED_TRACE(c.text);
        const auto date = parseExpiryDate(c.text);
        ASSERT_EQ(date.has_value(), c.valid);
        if (date) {
            EXPECT_EQ(date->month, c.month);
            EXPECT_EQ(date->day, c.day);
            EXPECT_EQ(date->year, c.year);
        }
    }
}
