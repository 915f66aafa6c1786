/*
 * Checks saving, reverting and flagging users against a real user file. A test loads a file, edits
 * records in memory and refreshes their entries, then saves and compares the file, USER.BAK and
 * the marks for outstanding changes. A save writes just the changed records and clears their marks
 * only on success, so a failed one can be repeated. saveUserFile reports through its return value,
 * while saveUserFileCommand also shows a box on failure.
 */
#include "StoreFixture.h"
#include "edit/EditorStore.h"
#include "userfile/Recovery.h"
#include "userfile/Journal.h"
#include "userfile/SaveUsers.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace zarn;
using namespace zarn::test;

namespace {

class SaveTest : public StoreFixture {
protected:
    // 100 users of `length` bytes, every byte distinct enough to show a stray write.
    QByteArray hundredUsers(std::uint16_t length) {
        // The filler goes only into bytes past kFullRecordLength, so at lengths up to that the
        // loop changes nothing. The 5 bytes at the end are no whole record; a save has to leave
        // them as they are.
        UserFileBuilder b(length);
        for (int i = 0; i < 100; ++i)
            b.add(QByteArray("User ") + QByteArray::number(i));
        for (qsizetype k = 0; k < b.bytes().size(); ++k)
            if (k % length >= kFullRecordLength)
                b.bytes()[k] = char(k * 7);
        return b.bytes() + QByteArray("tail!");
    }
    // refreshEntry has to follow the change to the record: it brings the list entry into line, and
    // the tests count on the user then being marked as changed.
    void edit(std::size_t i, QByteArrayView name) {
        state.record(i).setText(field::name, name);
        refreshEntry(state, i);
    }
};

// The last dot of the whole path counts, also one in a directory name: /bbs/max.d/USERS becomes
// /bbs/max.BAK. Without a dot the suffix is added at the end.
TEST(BackupPathTest, ReplacesFromTheLastDotOrAppends) {
    const std::pair<QString, QString> cases[] = {
        {"/bbs/max/USER.BBS", "/bbs/max/USER.BAK"},
        {"/bbs/max/USERS", "/bbs/max/USERS.BAK"},
        {"/bbs/max.d/USERS", "/bbs/max.BAK"},
        {"user.file.bbs", "user.file.BAK"},
        {"USER.", "USER.BAK"},
    };
    for (const auto& [path, backup] : cases)
        EXPECT_EQ(backupPath(path), backup) << path.toStdString();
}

TEST_F(SaveTest, WritesOnlyTheChangedRecordsAndKeepsABackup) {
    for (const std::uint16_t length :
         {std::uint16_t(180), std::uint16_t(240), std::uint16_t(260)}) {
        const QByteArray before = hundredUsers(length);
        load(before);
        // Users 41 and 42 are neighbours and form one run of changed records, while 97 stands
        // alone; the save has to handle both shapes.
        edit(41, "Changed");
        // Each run of changed records ends in a field the record ends with, not a name: a write
        // one byte short of the run would lose that field's last byte.
        state.record(42).set(field::debit, 0xABCD);
        // debit ends at byte 180 and so closes the short record; extra is there for the longer
        // lengths.
        state.record(42).set(field::extra, 0x7E112233);
        refreshEntry(state, 42);
        edit(97, "Third");
        state.record(97).set(field::debit, 0x1234);
        state.record(97).set(field::extra, -1);
        refreshEntry(state, 97);

        EXPECT_TRUE(saveUserFile(state));
        EXPECT_EQ(state.modified, 0);
        const QByteArray after = userFile();
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype k = 0; k < after.size(); ++k) {
            // The bytes after the last record give user 100, which is none of the edited ones, so
            // the tail is compared as well.
            const qsizetype user = k / length;
            if (user != 41 && user != 42 && user != 97) {
                ASSERT_EQ(after[k], before[k]) << "byte " << k << ", length " << length;
            }
        }
        for (const int user : {41, 42, 97})
            EXPECT_EQ(after.mid(user * length, length), state.image.mid(user * length, length))
                << "user " << user << ", length " << length;
        // The explicit size of 6 takes in the NUL, so the check covers the end of the name too.
        EXPECT_EQ(after.mid(97 * length, 6), QByteArray("Third\0", 6));
        EXPECT_EQ(readFile(path("USER.BAK")), before);
        for (const UserEntry& e : state.entries)
            EXPECT_EQ(e.changed, 0);
    }
}

// The backup is the file as it stood just before the latest save. After a second save it therefore
// equals the saved file, and the original content is in neither file any more.
TEST_F(SaveTest, SecondSaveWritesNothingButCopiesTheBackupAgain) {
    const QByteArray original = hundredUsers(240);
    load(original);
    edit(3, "Once");
    ASSERT_TRUE(saveUserFile(state));
    const QByteArray saved = userFile();
    EXPECT_EQ(readFile(path("USER.BAK")), original);

    ASSERT_TRUE(saveUserFile(state));
    EXPECT_EQ(userFile(), saved);
    EXPECT_EQ(readFile(path("USER.BAK")), saved);
}

TEST_F(SaveTest, FileLockedByAnotherProcessFailsAndKeepsTheChanges) {
    const QByteArray original = hundredUsers(240);
    load(original);
    edit(5, "Pending");
    {
        // Lives only in this block; the save after it runs with the file free again.
        ForeignLock other(state.settings.userBbs);
        EXPECT_FALSE(saveUserFile(state));
        EXPECT_EQ(state.modified, 1);
        EXPECT_EQ(state.entries[5].changed, 1);
        EXPECT_EQ(userFile(), original);

        saveUserFileCommand(state);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Error saving user file!");
        // The box names the file that is locked.
        EXPECT_EQ(ui.shown[0].text,
                  "An error occurred while saving the user file.\n\nThe user file " +
                      state.settings.userBbs +
                      " is locked by another program; Zarn/PM waited 0.1 seconds for it.");
        EXPECT_EQ(ui.shown.at(0).icon, MessageIcon::Error);
    }
    // The same edit is still pending, so this retry writes it. The count of one box is the earlier
    // failure's; the success adds none.
    saveUserFileCommand(state);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(userFile().mid(5 * 240, 8), QByteArray("Pending\0", 8));
}

TEST_F(SaveTest, FailedWriteLeavesEverythingOutstandingForTheNextSave) {
    const QByteArray original = hundredUsers(240);
    load(original);
    edit(2, "First");
    edit(50, "Second");
    edit(51, "Third");
    // Three changed records come to 720 bytes, and the limit of 340 stops the writing after one
    // record and 100 bytes of the next.
    setFileFaults(FileFaults{"USER.BBS", false, 240 + 100}); // the disk fills up

    EXPECT_FALSE(saveUserFile(state));
    EXPECT_EQ(state.modified, 1);
    for (const std::size_t i : {2, 50, 51})
        EXPECT_EQ(state.entries[i].changed, 1) << i;
    // What was written before the failure has been undone, so the file holds no mixture of old and
    // new records.
    EXPECT_EQ(userFile(), original);

    setFileFaults(std::nullopt);
    EXPECT_TRUE(saveUserFile(state));
    EXPECT_EQ(userFile(), state.image);
}

TEST_F(SaveTest, UnopenableFileLeavesModifiedAsItWas) {
    load(hundredUsers(240));
    // With no changes outstanding a save succeeds even without a file; with an edit it fails,
    // because a save only updates an existing file and must not create one holding just the
    // changed records.
    ASSERT_TRUE(QFile::remove(state.settings.userBbs));
    EXPECT_TRUE(saveUserFile(state)); // nothing was outstanding
    edit(1, "x");
    EXPECT_FALSE(saveUserFile(state));
    EXPECT_FALSE(QFileInfo::exists(state.settings.userBbs)); // never created
}

// A FIFO put where the user file was: save and load say what is there instead of "Invalid
// argument", and neither waits for a writer.
TEST_F(SaveTest, AFifoAsTheUserFileIsReportedAsNotARegularFile) {
    load(hundredUsers(240));
    ASSERT_TRUE(QFile::remove(state.settings.userBbs));
    ASSERT_EQ(::mkfifo(QFile::encodeName(state.settings.userBbs).constData(), 0600), 0);
    edit(1, "x");
    saveUserFileCommand(state);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.endsWith(state.settings.userBbs +
                                          " could not be opened for writing: not a regular "
                                          "file but a FIFO (named pipe)."))
        << ui.shown[0].text.toStdString();
    // The edit stays outstanding, so it is not lost when the save is refused.
    EXPECT_EQ(state.modified, 1);

    EXPECT_FALSE(loadUserFile(state, state.settings.userBbs));
    EXPECT_TRUE(state.lastStore.error.endsWith("not a regular file but a FIFO (named pipe)"))
        << state.lastStore.error.toStdString();
}

// A FIFO or a directory where the save's journal goes: the save says what is there.
TEST_F(SaveTest, AFifoOrDirectoryAtTheJournalsPathIsNamed) {
    const QByteArray journal = journalPath(QFile::encodeName(state.settings.userBbs));
    // Both kinds of obstacle are tried at the same path, each with a newly loaded file and a new
    // edit.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "directory");
        load(hundredUsers(240));
        ASSERT_EQ(fifo ? ::mkfifo(journal.constData(), 0600) : ::mkdir(journal.constData(), 0700),
                  0);
        edit(1, "x");
        saveUserFileCommand(state);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.contains(
            QString::fromLocal8Bit(journal) +
            (fifo ? " (not a regular file but a FIFO (named pipe))"
                  : " (not a regular file but a directory)")))
            << ui.shown[0].text.toStdString();
        EXPECT_EQ(state.modified, 1);
        // The C library's remove deletes a FIFO as well as an empty directory, which frees the
        // path for the next pass.
        ASSERT_EQ(::remove(journal.constData()), 0);
    }
}

TEST_F(SaveTest, FailedBackupDoesNotStopTheSave) {
    load(hundredUsers(240));
    // A directory at the backup's path makes the copy fail. The save goes on regardless and
    // returns true.
    ASSERT_TRUE(QDir(dir.path()).mkdir("USER.BAK"));
    edit(0, "Still saved");
    EXPECT_TRUE(saveUserFile(state));
    EXPECT_EQ(userFile().left(11), "Still saved");
}

TEST_F(SaveTest, ToggleDelFlipsOnlyTheDelBitAndRedrawsTheRow) {
    UserFileBuilder b;
    b.add("A");
    // 0x8002 has other bits set but not DEL, so the toggles must go to 0x8003 and back with those
    // bits kept.
    b.add("B").set(field::flags, 0x8002);
    load(b);
    ui.selected = 1;

    toggleDelFlag(state);
    EXPECT_EQ(state.record(1).get(field::flags), 0x8003);
    EXPECT_EQ(state.entries[1].delMark(), QByteArrayView(DEL_MARK));
    EXPECT_EQ(state.anyDeleted, 1);
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(ui.redraws, 1);
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Del), QString::fromUtf8("-√-"));

    toggleDelFlag(state);
    EXPECT_EQ(state.record(1).get(field::flags), 0x8002);
    EXPECT_TRUE(state.entries[1].delMark().isEmpty());
    EXPECT_EQ(state.anyDeleted, 0);
    // Flipping back restores the flag but not the mark: a user once touched stays changed until a
    // save or a reload, even if the record equals the file again.
    EXPECT_EQ(state.entries[1].changed, 1);
    EXPECT_EQ(state.modified, 1);
    EXPECT_TRUE(ui.rows.shown(1, UserRows::Shown::Del).isEmpty());
}

TEST_F(SaveTest, ToggleDelWithoutSelectionDoesNothing) {
    UserFileBuilder b;
    b.add("A");
    load(b);
    // Without a selection there is no row to act on, so the flag, the modified mark and the redraw
    // count must all stay at zero.
    ui.selected.reset();
    toggleDelFlag(state);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.record(0).get(field::flags), 0);
    EXPECT_EQ(ui.redraws, 0);
}

TEST_F(SaveTest, RevertRestoresFlagsFromTheFile) {
    UserFileBuilder b;
    b.add("A");
    b.add("B").set(field::flags, bit::del);
    b.add("C");
    load(b);
    // Turns every flag round: A and C become flagged and B is cleared. A revert that kept any of
    // the toggles would show in one of the records.
    for (std::uint32_t i = 0; i < 3; ++i) {
        ui.selected = i;
        toggleDelFlag(state);
    }
    ASSERT_EQ(state.anyDeleted, 1);
    // The toggles changed memory only, so this is still the file as loaded, and the revert must
    // read it without writing.
    const QByteArray file = userFile();

    revertUserFile(state);
    EXPECT_EQ(state.modified, 0);
    // Still 1 after the revert, now because of B, whose flag is set in the file.
    EXPECT_EQ(state.anyDeleted, 1);
    EXPECT_EQ(state.image, file);
    EXPECT_FALSE(state.record(0).isDeleted());
    EXPECT_TRUE(state.record(1).isDeleted());
    EXPECT_EQ(userFile(), file);
}

} // namespace
