#include "ScriptedDialogs.h"
#include "UserFileFixture.h"
#include "edit/EditUser.h"
#include "edit/EditorState.h"
#include "edit/Find.h"
#include "userfile/UserList.h"

#include <gtest/gtest.h>

using namespace zarn;
using zarn::test::ScriptedDialogs;
using zarn::test::UserFileBuilder;

namespace {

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
        ASSERT_EQ(state.userCount, 4);
    }
};

TEST_F(EditCommandsTest, NoSelectedRowDoesNothing) {
    editUser(state, dialogs);
    EXPECT_TRUE(dialogs.formsShown.empty());
    EXPECT_EQ(state.modified, 0);
}

TEST_F(EditCommandsTest, SaveStoresTheRecordAndRefreshesTheRow) {
    ui.selected = 1;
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
    EXPECT_EQ(state.editRecord, 1u);
    const UserRecord rec = state.record(1);
    EXPECT_EQ(rec.text(field::name), "Mary Smith");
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

} // namespace
