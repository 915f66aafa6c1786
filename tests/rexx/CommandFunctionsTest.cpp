/*
 * Runs short REXX macros against a small user list and checks sorting, template application,
 * saving and packing. Each test loads records into a fixture, calls the functions through f.value,
 * and compares the returned text with what the call leaves behind: the record image, the changed
 * marks, the modified value or the file on disk. A macro that names several calls in a row joins
 * their answers with blanks, so one string such as "OK 2 Cyd ann" shows both a command's answer
 * and its effect. Users are addressed by index, so the order in which they are added matters.
 */
#include "MacroFixture.h"

#include "userfile/Recovery.h"
#include "userfile/SaveUsers.h"

#include <QDir>
#include <QFile>

using namespace zarn;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

// Cid (priv 2, 9 calls), ann (priv 10, 3 calls), Bob (priv 2, 5 calls), flagged DEL.
UserFileBuilder commandUsers() {
    UserFileBuilder b;
    UserRecord cid = b.add("Cid");
    cid.set(field::priv, 2);
    cid.set(field::timesCalled, 9);
    UserRecord ann = b.add("ann");
    // With 10 here and 2 for the others, a numeric sort differs from a text sort, which would put
    // "10" before "2".
    ann.set(field::priv, 10);
    ann.set(field::timesCalled, 3);
    ann.set(field::lastReadPtr, 1);
    UserRecord bob = b.add("Bob");
    // The same privilege as Cid, so that a sort by privilege has a tie for the secondary key, or
    // the existing order, to settle.
    bob.set(field::priv, 2);
    bob.set(field::timesCalled, 5);
    bob.set(field::flags, bit::del);
    bob.set(field::lastReadPtr, 2);
    return b;
}

const QByteArray kNames = "return ZRN_QueryName(0) ZRN_QueryName(1) ZRN_QueryName(2)";

struct SortCase {
    const char* call;
    const char* answer;
    const char* order; // names afterwards
};

class SortUsers : public ::testing::TestWithParam<SortCase> {
protected:
    MacroFixture f;
    void SetUp() override { f.load(commandUsers()); }
};

TEST_P(SortUsers, OrdersAndReindexes) {
    const SortCase& c = GetParam();
    const int fillsBefore = f.ui.fills;
    EXPECT_EQ(f.value(QByteArray("return ") + c.call), c.answer) << c.call;
    EXPECT_EQ(f.value(kNames), c.order) << c.call;
    // The expected answer also decides the side effects: a sort that succeeds marks every entry
    // changed and refills the list once, while a refused one leaves marks, count and order alone.
    const bool sorted = QByteArrayView(c.answer) == "OK";
    EXPECT_EQ(f.state.modified, sorted ? 1 : 0);
    for (const UserEntry& e : f.state.entries)
        EXPECT_EQ(e.changed, sorted ? 1 : 0);
    EXPECT_EQ(f.ui.fills, fillsBefore + (sorted ? 1 : 0));
}

// Letter case matters neither in the arguments nor in the names, so ann comes before Bob. 'UP'
// sorts downwards, just as 'DESCENDING' does. By privilege and name, Bob and Cid (both 2) are
// ordered by name and ann (10) follows. The key word is spelled PRIVILEDGE; the spelling PRIVILEGE
// is answered with ERROR. A fourth argument changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SortUsers,
    ::testing::Values(
        SortCase{"ZRN_SortUsers('ascending', 'name')", "OK", "ann Bob Cid"},
        SortCase{"ZRN_SortUsers('DESCENDING', 'Name')", "OK", "Cid Bob ann"},
        SortCase{"ZRN_SortUsers('UP', 'NAME')", "OK", "Cid Bob ann"},
        SortCase{"ZRN_SortUsers('ASCENDING', 'CALLS')", "OK", "ann Bob Cid"},
        SortCase{"ZRN_SortUsers('ASCENDING', 'PRIVILEDGE', 'NAME')", "OK", "Bob Cid ann"},
        // an unknown secondary word leaves only the primary key: equal users keep
        // their order
        SortCase{"ZRN_SortUsers('ASCENDING', 'PRIVILEDGE', 'AGE')", "OK", "Cid Bob ann"},
        SortCase{"ZRN_SortUsers('ASCENDING', 'PRIVILEDGE', 'NAME', 'extra')", "OK", "Bob Cid ann"},
        SortCase{"ZRN_SortUsers('ASCENDING', 'AGE')", "ERROR", "Cid ann Bob"},
        SortCase{"ZRN_SortUsers('ASCENDING', 'PRIVILEGE')", "ERROR", "Cid ann Bob"}));

TEST(SortCommand, RefusedWhileTheBoardIsActive) {
    MacroFixture f;
    f.load(commandUsers());
    // The file is empty: its presence in the directory is enough to have the sort refused.
    ASSERT_TRUE(test::writeFile(f.dir.filePath(QStringLiteral("ACTIVE01.BBS")), ""));
    const QByteArray before = f.state.image;
    EXPECT_EQ(f.value("return ZRN_SortUsers('ASCENDING', 'NAME')"), "ERROR");
    EXPECT_EQ(f.state.image, before);
    EXPECT_EQ(f.state.modified, 0);
}

// One record cannot change place, yet the sort still counts as a modification.
TEST(SortCommand, OneUserIsSortedAndMarked) {
    UserFileBuilder b;
    b.add("Solo");
    MacroFixture f;
    f.load(b);
    EXPECT_EQ(f.value("return ZRN_SortUsers('ASCENDING', 'NAME')"), "OK");
    EXPECT_EQ(f.state.modified, 1);
}

// The template file is read from the current directory, as the editor reads it.
class ApplyTemplate : public ::testing::Test {
protected:
    MacroFixture f;
    QString previousDir;
    void SetUp() override {
        f.load(commandUsers());
        // Saved before the switch, because the current directory belongs to the whole process and
        // later tests would inherit it.
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(f.dir.path()));
    }
    void TearDown() override { QDir::setCurrent(previousDir); }
    void writeTemplates() {
        // 70000 does not fit in 16 bits and is read back as 70000 - 65536 = 4464. The second
        // section gives another Credit, which would show up if reading ran on past the next
        // header.
        ASSERT_TRUE(test::writeFile(QStringLiteral("ZARNPM.TPL"),
                                    "[New Users]\nPrivLevel=WORTHY\nCredit=70000\nKeys=ab\n"
                                    "[Other]\nCredit=1\n"));
    }
};

TEST_F(ApplyTemplate, AppliesTheSectionNamedByItsWholeHeaderLine) {
    writeTemplates();
    // The key is set in the record and in its list entry, so that both agree before the macro
    // runs. The answer "1AB" then shows that the template's keys are added to those the user has,
    // not put in their place.
    f.state.record(1).set(field::keys, KeySet(1));
    f.state.entries[1].keys = 1;
    EXPECT_EQ(f.value("return ZRN_ApplyTemplate(1, '[new users]') ZRN_QueryPriviledge(1) "
                      "ZRN_QueryCredit(1) ZRN_QueryKeys(1)"),
              "OK WORTHY 4464 1AB");
    EXPECT_EQ(f.state.entries[1].changed, 1);
    EXPECT_EQ(f.state.entries[0].changed, 0);
}

// A section that is not found is no error: the answer is OK and the user is marked as changed
// although the image stays the same. The brackets are part of the name to match, so 'New Users'
// finds nothing.
TEST_F(ApplyTemplate, WithoutBracketsOrFileChangesNoFieldButMarksTheUser) {
    writeTemplates();
    const QByteArray before = f.state.image;
    EXPECT_EQ(f.value("return ZRN_ApplyTemplate(0, 'New Users')"), "OK");
    EXPECT_EQ(f.state.image, before);
    EXPECT_EQ(f.state.modified, 1);
    EXPECT_EQ(f.state.entries[0].changed, 1);

    QFile::remove(QStringLiteral("ZARNPM.TPL"));
    // User 2 gets OK even with no template file. The ERROR comes from index 3, which is past the
    // last of the three users.
    EXPECT_EQ(f.value("return ZRN_ApplyTemplate(2, '[New Users]') ZRN_ApplyTemplate(3, '[x]')"),
              "OK ERROR");
    EXPECT_EQ(f.state.image, before);
}

TEST(SaveCommand, WritesChangedRecordsAndAnswersOkAgainAfterASave) {
    MacroFixture f;
    f.load(commandUsers());
    // Read before the macro runs, because the save overwrites this file and the backup must equal
    // its earlier content.
    const QByteArray original = test::readFile(f.state.settings.userBbs);
    EXPECT_EQ(f.value("call ZRN_SetName 1, 'Anne'\nreturn ZRN_SaveUsers()"), "OK");
    EXPECT_EQ(f.state.modified, 0);
    EXPECT_EQ(test::readFile(f.state.settings.userBbs), f.state.image);
    EXPECT_EQ(test::readFile(backupPath(f.state.settings.userBbs)), original);
    // Arguments are ignored; a save right after a save has nothing left to do.
    EXPECT_EQ(f.value("return ZRN_SaveUsers(1, 2)"), "OK");
    EXPECT_EQ(test::readFile(f.state.settings.userBbs), f.state.image);
}

TEST(SaveCommand, AFailedSaveAnswersErrorAndKeepsTheChanges) {
    MacroFixture f;
    f.load(commandUsers());
    EXPECT_EQ(f.value("return ZRN_SaveUsers()"), "OK"); // nothing to save
    // The user file goes away behind the editor: nothing can be written.
    ASSERT_TRUE(QFile::remove(f.state.settings.userBbs));
    // A directory now holds the user file's name, so no file can be created there either.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("USER.BBS")));
    EXPECT_EQ(f.value("call ZRN_SetName 1, 'Anne'\nreturn ZRN_SaveUsers()"), "ERROR");
    // The count stays at 1 and the new name stays in memory, so the edit is not lost with the
    // failed write.
    EXPECT_EQ(f.state.modified, 1);
    EXPECT_EQ(f.value("return ZRN_QueryName(1)"), "Anne");
}

TEST(PackCommand, DropsFlaggedUsersAndReloads) {
    MacroFixture f;
    f.load(commandUsers());
    // The rename is not saved before packing, so "Cyd" in the answer shows that pending edits
    // survive it. Bob, flagged as deleted, is gone, and the later calls in the same macro already
    // see two users.
    EXPECT_EQ(f.value("call ZRN_SetName 0, 'Cyd'\nreturn ZRN_PackUsers() ZRN_QueryUserCount() "
                      "ZRN_QueryName(0) ZRN_QueryName(1)"),
              "OK 2 Cyd ann");
    EXPECT_EQ(f.state.modified, 0);
    EXPECT_EQ(test::readFile(f.state.settings.userBbs).size(), 2 * kFullRecordLength);
}

TEST(PackCommand, RefusedWhileTheBoardIsActive) {
    MacroFixture f;
    f.load(commandUsers());
    // The characters after ACTIVE need not all be decimal digits for the board to count as active.
    ASSERT_TRUE(test::writeFile(f.dir.filePath(QStringLiteral("ACTIVE1A.BBS")), ""));
    const QByteArray onDisk = test::readFile(f.state.settings.userBbs);
    EXPECT_EQ(f.value("return ZRN_PackUsers() ZRN_QueryUserCount()"), "ERROR 3");
    EXPECT_EQ(test::readFile(f.state.settings.userBbs), onDisk);
}

} // namespace
