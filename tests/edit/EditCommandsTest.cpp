/*
 * Runs the edit and find commands on a small user file, with scripted dialogs in place of windows.
 * A scripted step stands for one showing of the edit dialog: it changes the form and returns how
 * the dialog ended. A test sets the selected row, queues its steps and calls the command once,
 * then checks the records, the list entries, the modified flag, the undo history and the messages.
 * Stepping to another user or a refused date opens the dialog again within the same call, so one
 * call can use up several steps.
 */
#include "ScriptedDialogs.h"
#include "UserFileFixture.h"
#include "edit/EditUser.h"
#include "edit/EditorState.h"
#include "edit/Find.h"
#include "userfile/UndoHistory.h"
#include "userfile/UserList.h"

#include <gtest/gtest.h>

using namespace zarn;
using zarn::test::ScriptedDialogs;
using zarn::test::UserFileBuilder;

namespace {

// Loads the same four users before each test. `state`, `ui` and load() come from the base class.
// The tests refer to users by the order in which they are added, 0 to 3, so a new one belongs at
// the end.
class EditCommandsTest : public test::TempUserFileTest {
protected:
    ScriptedDialogs dialogs;

    void SetUp() override {
        UserFileBuilder b;
        b.add("JOHN SMITH").set(field::priv, 2);
        b.add("Mary Jones").set(field::keys, 0x1u);
        b.add("John Smithers");
        b.add("Old Joe").set(field::flags, bit::del);
        load(b);
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test indexes into
        // a file that failed to load.
        ASSERT_EQ(state.userCount, 4);
    }
};

TEST_F(EditCommandsTest, NoSelectedRowDoesNothing) {
    // With nothing selected and nothing hidden the command stays silent; the status message is
    // kept for a selection that the filter hides.
    editUser(state, dialogs);
    EXPECT_TRUE(dialogs.formsShown.empty());
    EXPECT_EQ(state.modified, 0);
    EXPECT_TRUE(ui.statusMessages.isEmpty());
    // Selected users the filter hides: still nothing, and the status bar says why.
    ui.hiddenSelected = 2;
    editUser(state, dialogs);
    EXPECT_TRUE(dialogs.formsShown.empty());
    EXPECT_EQ(ui.statusMessages,
              QStringList{"Edit User: nothing done, the filter hides all 2 selected users"});
}

TEST_F(EditCommandsTest, SaveStoresTheRecordAndRefreshesTheRow) {
    ui.selected = 1;
    // Returning true stands for Save and false for Cancel; other steps return an EditUserEnd where
    // they need Previous or Next.
    dialogs.editSteps.push_back([](EditUserForm& f) {
        f.name = "Mary Smith";
        f.privilege = "SYSOP";
        f.keys = 0x102u; // as the Keys dialog left it
        f.del = true;
        return true;
    });
    editUser(state, dialogs);
    ASSERT_EQ(dialogs.formsShown.size(), 1u);
    EXPECT_EQ(dialogs.formsShown[0].name, "Mary Jones");
    const UserRecord rec = state.record(1);
    EXPECT_EQ(rec.text(field::name), "Mary Smith");
    // 0x102 is bits 1 and 8, which the label shows as "2" and "A". The entry holds its own copy of
    // keys, privilege and delete mark for the list, so both it and the record must be updated.
    EXPECT_EQ(rec.get(field::keys), 0x102u);
    EXPECT_EQ(state.entries[1].keys, 0x102u);
    EXPECT_EQ(state.entries[1].privKeysLabel(), "SYSOP/2A");
    EXPECT_EQ(state.entries[1].delMark().toByteArray(), DEL_MARK);
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_EQ(state.entries[0].changed, 0);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(ui.redraws, 1);
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Name), "Mary Smith");
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Priv), "SYSOP/2A");
}

// User 3 is the only one marked for deletion, so unmarking it must bring the file-wide flag back
// to 0 as well as clear the row's mark.
TEST_F(EditCommandsTest, ClearingTheLastDelFlagClearsAnyDeleted) {
    ASSERT_EQ(state.anyDeleted, 1);
    ui.selected = 3;
    dialogs.editSteps.push_back([](EditUserForm& f) {
        f.del = false;
        return true;
    });
    editUser(state, dialogs);
    EXPECT_EQ(state.anyDeleted, 0);
    EXPECT_EQ(state.entries[3].delMark().toByteArray(), "");
}

TEST_F(EditCommandsTest, CancelDiscardsEverythingIncludingChosenKeys) {
    ui.selected = 1;
    // Built from pointer and size to force a deep copy; a plain copy would share its buffer with
    // the image, and a write through a raw pointer would then alter both.
    const QByteArray before(state.image.constData(), state.image.size());
    dialogs.editSteps.push_back([](EditUserForm& f) {
        f.name = "Changed";
        f.keys = 0xFFFFFFFFu;
        return false;
    });
    editUser(state, dialogs);
    EXPECT_EQ(state.image, before);
    EXPECT_EQ(state.entries[1].keys, 0x1u);
    EXPECT_EQ(state.entries[1].changed, 0);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(ui.redraws, 0);
}

// The second step sets just the date, so the stored name and expiry kind can only come from the
// form as the first step left it.
TEST_F(EditCommandsTest, BadDateShowsTheMessageAndReopensWithWhatWasTyped) {
    ui.selected = 0;
    dialogs.editSteps.push_back([](EditUserForm& f) {
        f.name = "Typed";
        f.expiryKind = ExpiryKind::Date;
        f.expiryText = "1/2/2001";
        return true;
    });
    dialogs.editSteps.push_back([](EditUserForm& f) {
        f.expiryText = "01/02/2001";
        return true;
    });
    editUser(state, dialogs);
    ASSERT_EQ(dialogs.formsShown.size(), 2u);
    EXPECT_EQ(dialogs.formsShown[1].name, "Typed");
    EXPECT_EQ(
        ui.messages(),
        QStringList{"Zarn/PM - Date format error|Expiry date must in the format MM/DD/YYYY."});
    EXPECT_EQ(state.record(0).text(field::name), "Typed");
    EXPECT_EQ(state.record(0).get(field::expiryFlags), bit::expireDays);
}

TEST_F(EditCommandsTest, FindByPrefixFromTheTop) {
    struct Case {
        std::optional<QString> text;
        std::optional<std::uint32_t> selectedBefore, selectedAfter;
    };
    // "john s" fits users 0 and 2, and the first in the list wins; the longer "JOHN SMITHE" fits
    // user 2 alone. An empty text and a cancelled dialog both leave the selection as it was.
    for (const Case& c : std::initializer_list<Case>{
             {"john s", std::nullopt, 0u}, // lower case finds capitals
             {"john s", 0u, 0u},           // again from the top, not after the selection
             {"JOHN SMITHE", 1u, 2u},
             {"mary", 2u, 1u},
             {"Smith", 1u, 1u}, // only inside names: nothing, selection stays
             {"", 2u, 2u},
             {std::nullopt, 2u, 2u}, // Cancel
         }) {
        SCOPED_TRACE(c.text.value_or("<cancel>").toStdString());
        ui.selected = c.selectedBefore;
        dialogs.findText = c.text;
        findUser(state, dialogs);
        EXPECT_EQ(ui.selected, c.selectedAfter);
    }
    EXPECT_EQ(state.modified, 0);
}

TEST_F(EditCommandsTest, PreviousAndNextStepThroughTheShownRowsAndStoreEachUser) {
    ui.shownOrder = {3, 1, 0}; // a filtered, sorted view
    ui.selected = 1;
    const auto rename = [](QByteArray name, EditUserEnd end) {
        return [name, end](EditUserForm& f) -> ScriptedDialogs::StepEnd {
            f.name = name;
            return end;
        };
    };
    // The path through the shown rows is 1, 0, 1, 3. User 2 is filtered out and must stay
    // untouched.
    dialogs.editSteps = {rename("B1", EditUserEnd::Next), rename("A1", EditUserEnd::Previous),
                         rename("B2", EditUserEnd::Previous), rename("D1", EditUserEnd::Save)};
    int stored = 0; // the users stored while the command still runs
    state.changeStored = [&] { ++stored; };
    editUser(state, dialogs);
    // The callback counts the three users left by stepping; the closing Save does not add to it.
    EXPECT_EQ(stored, 3);

    // The third form opens as "B1", the name given in the first step, which proves that a user is
    // stored before the dialog moves on.
    ASSERT_EQ(dialogs.formsShown.size(), 4u);
    const std::vector<QByteArray> opened = {"Mary Jones", "JOHN SMITH", "B1", "Old Joe"};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(dialogs.formsShown[k].name, opened[k]) << k;
    // 1 is in the middle, 0 the last shown row, 3 the first.
    const bool previous[] = {true, true, true, false}, next[] = {true, false, true, true};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(dialogs.neighboursShown[k].previous, previous[k]) << k;
        EXPECT_EQ(dialogs.neighboursShown[k].next, next[k]) << k;
    }
    EXPECT_EQ(state.record(0).text(field::name), "A1");
    EXPECT_EQ(state.record(1).text(field::name), "B2");
    EXPECT_EQ(state.record(3).text(field::name), "D1");
    EXPECT_EQ(state.record(2).text(field::name), "John Smithers");
    EXPECT_EQ(ui.selected, 3u); // the list follows the dialog
    EXPECT_EQ(ui.rows.shown(0, UserRows::Shown::Name), "A1");
    int steps = 0;
    // Each stored form is an undo step of its own, so user 1, edited twice, takes two of the four,
    // and undoing them all brings back "Mary Jones".
    while (undoChange(state))
        ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(state.record(1).text(field::name), "Mary Jones");
}

TEST_F(EditCommandsTest, BrowsingWithoutAChangeRecordsNothing) {
    ui.selected = 0;
    // Help levels the dialog knows: it stores an unknown one as NOVICE, a change of a byte.
    for (std::size_t i = 0; i < state.userCount; ++i)
        state.record(i).set(field::helpLevel, 6);
    const QByteArray image = state.image;
    const auto browse = [](EditUserEnd end) {
        return [end](EditUserForm&) -> ScriptedDialogs::StepEnd { return end; };
    };
    // Visits users 0, 1, 2 and 1 again. Leaving a user whose form is unchanged must write no byte,
    // add no undo step and mark no row.
    dialogs.editSteps = {browse(EditUserEnd::Next), browse(EditUserEnd::Next),
                         browse(EditUserEnd::Previous), browse(EditUserEnd::Save)};
    editUser(state, dialogs);
    ASSERT_EQ(dialogs.formsShown.size(), 4u);
    EXPECT_EQ(state.modified, 0);
    EXPECT_TRUE(state.history.isEmpty());
    EXPECT_EQ(state.image, image);
    for (std::size_t i = 0; i < state.entries.size(); ++i)
        EXPECT_EQ(state.entries[i].changed, 0) << i;

    // One real change among the steps is one step, on that user alone.
    dialogs.formsShown.clear();
    // Only the second user visited is edited, so one undo must restore the whole image and a
    // second must find nothing to do.
    dialogs.editSteps = {browse(EditUserEnd::Next),
                         [](EditUserForm& f) -> ScriptedDialogs::StepEnd {
                             f.location = "Bremen";
                             return EditUserEnd::Next;
                         },
                         browse(EditUserEnd::Save)};
    ui.selected = 0;
    editUser(state, dialogs);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(state.history.undoLabel(), "Edit User");
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_EQ(state.entries[0].changed + state.entries[2].changed, 0);
    EXPECT_TRUE(undoChange(state));
    EXPECT_FALSE(undoChange(state));
    EXPECT_EQ(state.image, image);
}

TEST_F(EditCommandsTest, ARefusedDateKeepsTheDialogOnTheUser) {
    ui.selected = 0;
    // Next with a bad date must not move on: the message appears and the same user opens again
    // with the typed values.
    dialogs.editSteps.push_back([](EditUserForm& f) -> ScriptedDialogs::StepEnd {
        f.name = "Typed";
        f.expiryKind = ExpiryKind::Date;
        f.expiryText = "1/2/2001";
        return EditUserEnd::Next;
    });
    dialogs.editSteps.push_back([](EditUserForm& f) -> ScriptedDialogs::StepEnd {
        f.expiryText = "01/02/2001";
        return EditUserEnd::Next;
    });
    editUser(state, dialogs);
    // The third opening is user 1, reached by the accepted Next. The queue has no step left for
    // it, and it adds no change of its own: the first user alone has been edited.
    ASSERT_EQ(dialogs.formsShown.size(), 3u);
    EXPECT_EQ(dialogs.formsShown[1].name, "Typed"); // the same user, as typed
    EXPECT_EQ(dialogs.formsShown[2].name, "Mary Jones");
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(state.record(0).text(field::name), "Typed");
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(ui.selected, 1u);
}

} // namespace
