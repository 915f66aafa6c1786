/*
 * Checks which users count as inactive and what flagging them does to the file. isInactive judges
 * one user by a rule of days or a date, and markInactiveUsers applies the rule to all users as one
 * step that can be undone. markInactiveCommand puts a dialog in front of that and reports when the
 * filter hides some of the flagged users. The fixture fixes today's date, so the counts of days
 * below hold whenever the tests run.
 */
#include "edit/MarkInactive.h"
#include "ScriptedDialogs.h"
#include "UserFileFixture.h"
#include "userfile/UndoHistory.h"

#include <gtest/gtest.h>

using namespace zarn;
using zarn::test::ScriptedDialogs;
using zarn::test::UserFileBuilder;

namespace {

constexpr CalendarDate kToday{2026, 12, 22};

// Leaves the cutoff kind alone and so relies on days being the default. Without a keep value no
// privilege protects a user.
InactiveRule daysAgo(int days, std::optional<std::int16_t> keep = std::nullopt) {
    InactiveRule rule;
    rule.days = days;
    rule.keepFromPriv = keep;
    return rule;
}

InactiveRule beforeDate(CalendarDate date) {
    InactiveRule rule;
    rule.cutoff = InactiveRule::Cutoff::BeforeDate;
    rule.before = date;
    return rule;
}

// The record is taken by value, yet the change reaches the builder, because a UserRecord refers to
// bytes held there. The time is just some value other than zero, as the rule goes by whole days.
void setLastCall(UserRecord rec, CalendarDate d) {
    PackedStamp stamp{0, 0x7A3D};
    setStampDate(stamp.date, d.day, d.month, d.year);
    rec.setStamp(field::lastCall, stamp);
}

class MarkInactiveTest : public test::TempUserFileTest {
protected:
    void SetUp() override { setFixedToday(&kToday); }
    void TearDown() override { setFixedToday(nullptr); }
};

// One user per case, each judged by its own rule.
TEST_F(MarkInactiveTest, WhichUsersTheRuleTakes) {
    // A user is inactive only if the last call lies before the limit, so the limit day itself is
    // kept: 30 days before 22 December is 22 November, and 21 November is taken. From 29 February
    // 2024 to today is exactly 1027 days, which fails if the leap day is miscounted. The kept
    // privilege is inclusive and compared with its sign: 8 and 10 stay, 7 and -2 go.
    struct Case {
        const char* name;
        // Without a readable date there is nothing to count from. Such users are not taken even at
        // 0 days, and the same goes for an impossible stamp.
        std::optional<CalendarDate> lastCall; // nothing: a zero stamp
        std::int16_t priv;
        std::uint16_t flags;
        InactiveRule rule;
        bool inactive;
    };
    const Case cases[] = {
        {"exactly 30 days ago", CalendarDate{2026, 11, 22}, 2, 0, daysAgo(30), false},
        {"31 days ago", CalendarDate{2026, 11, 21}, 2, 0, daysAgo(30), true},
        {"called today, 0 days", CalendarDate{2026, 12, 22}, 2, 0, daysAgo(0), false},
        {"called yesterday, 0 days", CalendarDate{2026, 12, 21}, 2, 0, daysAgo(0), true},
        {"the day before a leap day", CalendarDate{2024, 2, 28}, 2, 0, daysAgo(1027), true},
        {"leap day itself kept", CalendarDate{2024, 2, 29}, 2, 0, daysAgo(1027), false},
        {"on the date kept", CalendarDate{2025, 1, 1}, 2, 0, beforeDate({2025, 1, 1}), false},
        {"the day before the date", CalendarDate{2024, 12, 31}, 2, 0, beforeDate({2025, 1, 1}),
         true},
        {"Perm kept", CalendarDate{1999, 1, 1}, 2, bit::perm, daysAgo(30), false},
        {"already flagged left alone", CalendarDate{1999, 1, 1}, 2, bit::del, daysAgo(30), false},
        {"at the kept privilege", CalendarDate{1999, 1, 1}, 8, 0, daysAgo(30, 8), false},
        {"above the kept privilege", CalendarDate{1999, 1, 1}, 10, 0, daysAgo(30, 8), false},
        {"below the kept privilege", CalendarDate{1999, 1, 1}, 7, 0, daysAgo(30, 8), true},
        {"TWIT below any kept privilege", CalendarDate{1999, 1, 1}, -2, 0, daysAgo(30, 0), true},
        {"never called", std::nullopt, 2, 0, daysAgo(0), false},
        {"impossible stamp (31 February)", CalendarDate{2001, 2, 31}, 2, 0, daysAgo(0), false},
    };
    UserFileBuilder b;
    for (const Case& c : cases) {
        UserRecord rec = b.add(c.name);
        if (c.lastCall)
            setLastCall(rec, *c.lastCall);
        rec.set(field::priv, c.priv);
        rec.set(field::flags, c.flags);
    }
    load(b);
    const std::vector<InactiveCandidate> users = inactiveCandidates(state);
    // The list holds every user in file order, protected ones too. The loop below pairs it with
    // the cases by position and would read past its end if it were shorter.
    ASSERT_EQ(users.size(), std::size(cases));
    for (std::size_t i = 0; i < users.size(); ++i)
        EXPECT_EQ(isInactive(users[i], cases[i].rule, dayNumber(kToday)), cases[i].inactive)
            << cases[i].name;
}

TEST_F(MarkInactiveTest, FlagsOnlyTheDelBitAndCanBeUndone) {
    UserFileBuilder b;
    for (int i = 0; i < 6; ++i) {
        UserRecord rec = b.add(QByteArray("User ") + char('A' + i));
        // Users 1, 3 and 5 called long ago, but 5 has the Perm flag, so 1 and 3 are left to be
        // flagged. The 0x8000 bit is there to show that other flags survive.
        setLastCall(rec, i % 2 ? CalendarDate{2020, 5, 1} : CalendarDate{2026, 12, 1});
        rec.set(field::flags, 0x8000 | (i == 5 ? bit::perm : 0));
        rec.set(field::priv, 2);
    }
    load(b);
    ui.selected = 0;
    const QByteArray before = state.image;
    const InactiveRule rule = daysAgo(365);
    // The count made beforehand must match what is then flagged.
    ASSERT_EQ(countInactive(inactiveCandidates(state), rule, dayNumber(kToday)), 2u);

    EXPECT_EQ(markInactiveUsers(state, rule), 2u);
    for (std::size_t i = 0; i < 6; ++i) {
        const bool flagged = i == 1 || i == 3;
        EXPECT_EQ(state.record(i).isDeleted(), flagged) << i;
        EXPECT_EQ(state.entries[i].changed, flagged ? 1 : 0) << i;
        // The list keeps its own copy of the Del mark, which has to follow the record.
        EXPECT_EQ(ui.rows.shown(i, UserRows::Shown::Del).isEmpty(), !flagged) << i;
    }
    // Nothing but the DEL bits differ.
    QByteArray expected = before;
    // The flags word is stored low byte first, so 0x8000 is 00 80. Setting DEL changes only the
    // first of these bytes, to 01.
    for (const int i : {1, 3})
        expected[i * kFullRecordLength + field::flags.offset] = char(0x01);
    EXPECT_EQ(state.image, expected);
    EXPECT_EQ(state.anyDeleted, 1);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(state.history.undoLabel(), "Mark Inactive Users");

    // Both users were flagged in one step, so a single undo brings back the bytes, the counters,
    // the changed marks and the list.
    ASSERT_TRUE(undoChange(state));
    EXPECT_EQ(state.image, before);
    EXPECT_EQ(state.anyDeleted, 0);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.entries[1].changed, 0);
    EXPECT_TRUE(ui.rows.shown(1, UserRows::Shown::Del).isEmpty());
}

// With no user to flag there must be no step in the history, or Undo would offer something that
// does nothing.
TEST_F(MarkInactiveTest, NothingToFlagChangesNothing) {
    UserFileBuilder b;
    setLastCall(b.add("Recent"), {2026, 12, 20});
    load(b);
    EXPECT_EQ(markInactiveUsers(state, daysAgo(30)), 0u);
    EXPECT_EQ(state.modified, 0);
    EXPECT_FALSE(state.history.canUndo());
}

TEST_F(MarkInactiveTest, TheCommandShowsTheBoardToTheDialogAndAppliesItsChoice) {
    UserFileBuilder b;
    setLastCall(b.add("Old"), {2010, 1, 1});
    setLastCall(b.add("New"), {2026, 12, 1});
    load(b);
    ScriptedDialogs dialogs;

    markInactiveCommand(state, dialogs); // Cancel
    // The dialog is given every user, not just the inactive ones, since the rule is chosen there.
    // Without a scripted choice it acts as a cancel, and the file stays as it was.
    ASSERT_EQ(dialogs.inactiveShown.size(), 2u);
    EXPECT_EQ(dialogs.inactiveToday, dayNumber(kToday));
    EXPECT_EQ(dialogs.inactiveShown[0].lastCall, dayNumber(2010, 1, 1));
    EXPECT_EQ(state.modified, 0);
    EXPECT_FALSE(state.record(0).isDeleted());

    dialogs.inactiveChoice = beforeDate({2020, 1, 1});
    markInactiveCommand(state, dialogs);
    EXPECT_TRUE(state.record(0).isDeleted());
    EXPECT_FALSE(state.record(1).isDeleted());
    EXPECT_EQ(state.modified, 1);
    EXPECT_TRUE(ui.statusMessages.isEmpty()); // every user it flagged is shown
}

TEST_F(MarkInactiveTest, TheCommandSaysHowManyOfTheFlaggedTheFilterHides) {
    UserFileBuilder b;
    setLastCall(b.add("Old"), {2010, 1, 1});
    setLastCall(b.add("Older"), {2009, 1, 1});
    setLastCall(b.add("New"), {2026, 12, 1});
    load(b);
    // Hides "Older", which the rule flags, and "New", which it does not. Only the first may count,
    // so the message says 1 of 2.
    ui.hiddenUsers = {1, 2};
    ScriptedDialogs dialogs;
    dialogs.inactiveChoice = beforeDate({2020, 1, 1});
    markInactiveCommand(state, dialogs);
    // The filter does not protect anyone: a hidden user is flagged all the same, which is why the
    // message has to say so.
    EXPECT_TRUE(state.record(1).isDeleted());
    ASSERT_EQ(ui.statusMessages.size(), 1);
    EXPECT_EQ(ui.statusMessages[0],
              "Mark Inactive Users: 2 users flagged for deletion, 1 of them hidden by the filter");
}

} // namespace
