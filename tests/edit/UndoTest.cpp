/*
 * Runs the editor's commands on a small loaded user file and checks that undo and redo restore the
 * whole editing state, not just the record bytes. SetUp writes four users and a template file;
 * helper methods then issue a command through ui.selected, ui.selection or a scripted dialog.
 * Snapshots taken around a command are compared with the state after undoChange and redoChange.
 * The later tests check which users a command on a selection touches, and the flags, list rows and
 * change marks it leaves. Order matters within a test, because its commands build on the same
 * state and history.
 */
#include "ScriptedDialogs.h"
#include "UserFileFixture.h"
#include "edit/EditUser.h"
#include "edit/MarkInactive.h"
#include "edit/Sort.h"
#include "edit/Templates.h"
#include "userfile/SaveUsers.h"
#include "userfile/UndoHistory.h"

#include <gtest/gtest.h>

using namespace zarn;
using zarn::test::ScriptedDialogs;
using zarn::test::UserFileBuilder;

namespace {

// Four users; the last one flagged. The template file gives [Sysop] a privilege and keys.
class UndoTest : public test::TempUserFileTest {
protected:
    ScriptedDialogs dialogs;
    QString tpl;

    void SetUp() override {
        UserFileBuilder b;
        b.add("Anna").set(field::priv, 2);
        b.add("Bert").set(field::keys, 0x1u);
        b.add("Carl");
        b.add("Dora").set(field::flags, bit::del);
        // All four stamps lie before the cutoff of 1 January 2001 that markAllInactive uses, so
        // the date leaves no user out.
        for (int i = 0; i < b.count(); ++i)
            b.at(i).setStamp(field::lastCall, {0x2821, 0}); // 1 January 2000
        load(b);
        tpl = path("ZARNPM.TPL");
        ASSERT_TRUE(test::writeFile(tpl, "[Sysop]\nPrivLevel=SYSOP\nKeys=AB\n"));
        dialogs.templateChoice = 0;
    }

    // Each kind of change, made on users 0 and 1 (or user 1 alone).
    void editName(std::uint32_t user, QByteArray name) {
        ui.selected = user;
        // The step is queued first and consumed by the editUser call below. It holds its own copy
        // of name, so it does not depend on this call's parameter.
        dialogs.editSteps.push_back([name](EditUserForm& f) {
            f.name = name;
            return true;
        });
        editUser(state, dialogs);
    }
    // Neither user is flagged after loading, so a first call flags both and a second one clears
    // both. The selection is emptied afterwards so that it does not carry over into the next
    // command.
    void toggleBoth() {
        ui.selection = {0, 1};
        toggleDelFlag(state);
        ui.selection.clear();
    }
    void templateBoth() {
        ui.selection = {0, 1};
        applyTemplateCommand(state, dialogs, tpl);
        ui.selection.clear();
    }
    void markAllInactive() {
        InactiveRule rule;
        rule.cutoff = InactiveRule::Cutoff::BeforeDate;
        rule.before = {2001, 1, 1};
        // All four users are old enough, but Dora already has the flag, so three are counted. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(markInactiveUsers(state, rule), 3u);
    }

    // Holds the records together with what the editor keeps beside them. An undo that put the
    // bytes back but left a stale change mark, label or total flag would therefore still compare
    // unequal.
    struct Snapshot {
        QByteArray image;
        std::vector<std::int32_t> changed;
        std::vector<QByteArray> labels;
        int modified, anyDeleted;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    Snapshot snapshot() {
        Snapshot s{state.image, {}, {}, state.modified, state.anyDeleted};
        for (const UserEntry& e : state.entries) {
            s.changed.push_back(e.changed);
            s.labels.push_back(e.privKeysLabel() + e.delMark().toByteArray());
        }
        return s;
    }
};

TEST_F(UndoTest, EachKindOfChangeIsUndoneAndRedoneExactly) {
    struct Kind {
        const char* label;
        std::function<void()> change;
    };
    const Kind kinds[] = {
        {"Edit User", [this] { editName(1, "Bertram"); }},
        {"Toggle DEL Flag", [this] { toggleBoth(); }},
        {"Apply Template", [this] { templateBoth(); }},
        {"Mark Inactive Users", [this] { markAllInactive(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.label);
        // Each kind must start from the loaded file with an empty history. The redo at the end of
        // a round leaves one step behind, which would make the canUndo check of the next round
        // fail.
        revertUserFile(state);
        const Snapshot before = snapshot();
        kind.change();
        const Snapshot after = snapshot();
        // A change that did nothing would let the undo and redo comparisons below pass without
        // proving anything.
        ASSERT_NE(after, before);
        EXPECT_EQ(state.history.undoLabel(), kind.label);

        ASSERT_TRUE(undoChange(state));
        EXPECT_EQ(snapshot(), before);
        // The snapshot does not cover the rows shown in the list, so they are compared separately
        // with the restored record.
        EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Name), QString::fromLatin1(state.record(1).text(field::name)));
        EXPECT_FALSE(state.history.canUndo());
        EXPECT_EQ(state.history.redoLabel(), kind.label);

        ASSERT_TRUE(redoChange(state));
        EXPECT_EQ(snapshot(), after);
        EXPECT_EQ(ui.rows.shown(0, UserRows::Shown::Priv), QString::fromLatin1(state.entries[0].privKeysLabel()));
    }
}

TEST_F(UndoTest, StepsGoBackInOrderAndANewChangeDropsWhatWasUndone) {
    const Snapshot s0 = snapshot();
    editName(1, "Bertram");
    const Snapshot s1 = snapshot();
    toggleBoth();
    const Snapshot s2 = snapshot();
    editName(1, "Bertie");

    ASSERT_TRUE(undoChange(state));
    EXPECT_EQ(snapshot(), s2);
    ASSERT_TRUE(undoChange(state));
    EXPECT_EQ(snapshot(), s1);
    ASSERT_TRUE(undoChange(state));
    EXPECT_EQ(snapshot(), s0);
    EXPECT_FALSE(undoChange(state));
    EXPECT_EQ(state.modified, 0); // back to the file as loaded

    // One redo leaves the first edit done and two steps ahead, the toggle and "Bertie". The new
    // toggle must drop both, and undoing it must lead back to s1.
    ASSERT_TRUE(redoChange(state));
    EXPECT_EQ(snapshot(), s1);
    toggleBoth();
    EXPECT_FALSE(state.history.canRedo());
    EXPECT_FALSE(redoChange(state));
    ASSERT_TRUE(undoChange(state));
    EXPECT_EQ(snapshot(), s1);
}

// Undo has to put back each user's earlier change mark rather than clear it. Bert was marked by
// the edit before the toggle and stays at 1, while Anna was marked by the toggle alone and returns
// to 0.
TEST_F(UndoTest, AChangeOfAnAlreadyChangedUserKeepsItChangedWhenUndone) {
    editName(1, "Bertram");
    toggleBoth();
    ASSERT_TRUE(undoChange(state));
    EXPECT_EQ(state.entries[1].changed, 1); // the edit is still to be saved
    EXPECT_EQ(state.entries[0].changed, 0);
    EXPECT_EQ(state.modified, 1);
}

TEST_F(UndoTest, SaveRevertSortAndLoadClearTheHistory) {
    const std::function<void()> clearers[] = {
        [&] { saveUserFile(state); },
        [&] { revertUserFile(state); },
        [&] { sortUsersBy(state, SortSpec{}); },
        [&] { loadUserFile(state); },
    };
    int round = 0;
    for (const auto& clear : clearers) {
        // New names each round: an edit that changes nothing is no step.
        const QByteArray n = QByteArray::number(++round);
        editName(1, "Bertram " + n);
        editName(2, "Carla " + n);
        // Two edits and one undo leave a step in each direction, so the checks after clear() show
        // that both sides were emptied.
        ASSERT_TRUE(undoChange(state));
        ASSERT_TRUE(state.history.canUndo());
        ASSERT_TRUE(state.history.canRedo());
        clear();
        EXPECT_FALSE(state.history.canUndo());
        EXPECT_FALSE(state.history.canRedo());
        EXPECT_FALSE(undoChange(state));
    }
}

TEST_F(UndoTest, AStepKeepsOnlyTheBytesThatDiffer) {
    toggleBoth();
    ASSERT_TRUE(undoChange(state));
    // The step has been undone, so it now lies on the redo side and is read from there.
    const UndoStep* step = state.history.stepForward();
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->patches.size(), 2u);
    // Anna's record starts the image, so the offset of the field within a record is also its
    // offset in the image.
    EXPECT_EQ(step->patches[0].offset, field::flags.offset);
    EXPECT_EQ(step->patches[0].length, 1u);
    // Two patches of one byte each give two bytes in all: a step stores one byte per changed
    // position, not an old and a new one.
    EXPECT_EQ(step->bytes.size(), 2);
}

using SeveralUsersTest = UndoTest;

// If at least one selected user lacks the flag, all of them get it; only when all have it is it
// cleared. A user whose flag already had the wanted value is not marked as changed, which is why
// Dora stays at 0 in the second case and becomes 1 only when the third clears her flag.
TEST_F(SeveralUsersTest, ToggleDelGivesEverySelectedUserTheSameFlag) {
    struct Case {
        std::vector<std::uint32_t> selection;
        std::vector<bool> flagsAfter; // of all four users
        std::vector<std::int32_t> changedAfter;
    };
    // Applied one after the other.
    const Case cases[] = {
        {{0, 1}, {true, true, false, true}, {1, 1, 0, 0}},
        {{1, 2, 3}, {true, true, true, true}, {1, 1, 1, 0}}, // only Carl lacked it
        {{0, 3}, {false, true, true, false}, {1, 1, 1, 1}},  // all had it: all cleared
        {{2}, {false, true, false, false}, {1, 1, 1, 1}},    // one user: flipped
    };
    for (const Case& c : cases) {
        ui.selection = c.selection;
        toggleDelFlag(state);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(state.record(i).isDeleted(), c.flagsAfter[i]) << i;
            EXPECT_EQ(ui.rows.shown(i, UserRows::Shown::Del).isEmpty(), !c.flagsAfter[i]) << i;
            EXPECT_EQ(state.entries[i].changed, c.changedAfter[i]) << i;
        }
    }
    // After the last case only Bert is still flagged, so clearing his flag must bring anyDeleted
    // down to 0.
    EXPECT_EQ(state.anyDeleted, 1);
    ui.selection = {1};
    toggleDelFlag(state);
    EXPECT_EQ(state.anyDeleted, 0);
}

TEST_F(SeveralUsersTest, ApplyTemplateAsksOnceAndAppliesToEachSelectedUser) {
    ui.selection = {0, 1, 3};
    applyTemplateCommand(state, dialogs, tpl);
    // A single entry for three selected users shows that the choice was asked for once, not per
    // user.
    EXPECT_EQ(dialogs.templatesShown, std::vector<QByteArray>{"[Sysop]"});
    for (const std::size_t i : {0, 1, 3}) {
        EXPECT_EQ(state.record(i).get(field::priv), 10) << i;
        EXPECT_EQ(state.entries[i].changed, 1) << i;
    }
    // The template's keys are combined with those the user has: 0x001 for key 1, 0x100 for A and
    // 0x200 for B make 0x301.
    EXPECT_EQ(state.record(1).get(field::keys), 0x301u); // key 1 kept, A and B added
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Priv), "SYSOP/1AB");
    EXPECT_EQ(ui.rows.shown(3, UserRows::Shown::Priv), "SYSOP/AB");
    EXPECT_EQ(state.record(2).get(field::priv), 0);
    EXPECT_EQ(state.entries[2].changed, 0);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(state.anyDeleted, 1);
}

TEST_F(SeveralUsersTest, NoSelectionAsksNothing) {
    ui.selected.reset();
    applyTemplateCommand(state, dialogs, tpl);
    toggleDelFlag(state);
    EXPECT_TRUE(dialogs.templatesShown.empty());
    EXPECT_EQ(state.modified, 0);
}

} // namespace
