// Saves, packs and appends that fail at any byte, flush or rename leave, after the next start,
// every file as it was or as it was meant to become; nothing of another program's changes is
// written over.
#include "StoreFixture.h"
#include "edit/EditorStore.h"
#include "userfile/AppendUser.h"
#include "userfile/Journal.h"
#include "userfile/PackUsers.h"
#include "userfile/SaveUsers.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// A typical fault test loads a known board, changes it, calls setFileFaults to make the writes
// fail at a chosen point, runs the operation, clears the faults and compares the disk after
// afterNextStart(). The faults must be cleared before that call, or the recovery itself would run
// into them.
class CrashSafetyTest : public StoreFixture {
protected:
    // `count` users of 240 bytes on slots 0 to count - 1, with bytes past the fields set.
    static QByteArray board(int count) {
        UserFileBuilder b;
        for (int i = 0; i < count; ++i) {
            UserRecord r = b.add("User " + QByteArray::number(i));
            r.set(field::lastReadPtr, i);
            r.set(field::credit, 1000 + i);
        }
        return b.bytes() + QByteArray("tail");
    }
    // Changes every `step`-th user, beginning with user 1.
    void editEvery(int step) {
        for (std::size_t i = 1; i < state.userCount; i += step) {
            // board() gives users 1000 credits or more, so 7 is a real change the first time; a
            // second pass over the same user changes nothing.
            state.record(i).set(field::credit, 7);
            refreshEntry(state, i);
        }
    }
    // The user file as the next start of the program finds it: loaded by a fresh editor.
    QByteArray afterNextStart() {
        // Loading is what runs the recovery, so a separate EditorState keeps the edited image in
        // `state` for comparison. The bytes returned come from the disk, not from the loaded copy.
        EditorState next;
        next.settings = state.settings;
        loadUserFile(next);
        return userFile();
    }
    // Files of ours left in the board directory: journals and temporary files.
    QStringList leftovers() const {
        QStringList found;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (p.contains(".zarn-"))
                found << p;
        }
        return found;
    }
    // Byte budgets from 0 to past `total`, every write cut short somewhere.
    static std::vector<std::int64_t> budgets(std::int64_t total) {
        std::vector<std::int64_t> b;
        // At least 1, or a total below 50 would never advance. A total of 1800 gives steps of 36:
        // 0, 36 and so on to 1764, then 1799 as the last budget.
        const std::int64_t step = std::max<std::int64_t>(1, total / 50);
        for (std::int64_t n = 0; n < total; n += step)
            b.push_back(n);
        b.push_back(total - 1);
        return b;
    }
    QByteArray journal() const { return journalPath(QFile::encodeName(state.settings.userBbs)); }
};

// Few changed runs go out one write each, many through the shared mapping: both are cut short.
TEST_F(CrashSafetyTest, SaveCutShortAnywhereIsOldOrNewAfterTheNextStart) {
    // With 100 users, step 17 changes 6 of them (1, 18, 35, 52, 69 and 86) and step 2 changes 50.
    for (const int step : {17, 2}) {
        SCOPED_TRACE(testing::Message() << "every " << step << "th user changed");
        const QByteArray original = board(100);
        load(original);
        editEvery(step);
        ASSERT_TRUE(saveUserFile(state));
        const QByteArray saved = userFile();
        ASSERT_NE(saved, original);
        const std::int64_t changedBytes = std::int64_t(100 / step + 1) * 240;
        // For step 17 this is 2 * 6 * 240 + 2000 = 4880. The journal takes its share of the budget
        // first, so low budgets cut the journal and higher ones the writes in place.
        const std::int64_t total = 2 * changedBytes + 2000; // journal and in place, and more

        std::vector<FileFaults> faults;
        for (const std::int64_t budget : budgets(total))
            faults.push_back(FileFaults{"USER.BBS", false, budget});
        faults.push_back(FileFaults{"USER.BBS", false, {}, true});
        for (const FileFaults& f : faults) {
            SCOPED_TRACE(testing::Message()
                         << "budget " << f.writeBudget.value_or(-1) << " sync " << f.failSync);
            ASSERT_TRUE(writeFile(state.settings.userBbs, original));
            load(original);
            editEvery(step);
            setFileFaults(f);
            const bool ok = saveUserFile(state);
            setFileFaults(std::nullopt);
            EXPECT_EQ(ok, state.lastStore.error.isEmpty());
            const QByteArray next = afterNextStart();
            // A save that reported failure may still end as the new file, because a whole journal
            // is completed at the next start. A mixture of old and new records is what must not
            // occur.
            ASSERT_TRUE(next == original || next == saved);
            // Success is a stronger promise: once saveUserFile returns true, the old contents are
            // no longer acceptable.
            if (ok) {
                EXPECT_EQ(next, saved);
            }
            EXPECT_EQ(leftovers(), QStringList{});
        }
    }
}

TEST_F(CrashSafetyTest, JournalHasTheUserFilesPermissionsAndIsCompletedByTheNextStart) {
    const QByteArray original = board(50);
    load(original);
    const QByteArray path = QFile::encodeName(state.settings.userBbs);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    editEvery(3);
    const QByteArray expected = state.image;
    // The journal is whole (17 records and its frame) but the writes in place fail.
    setFileFaults(FileFaults{"USER.BBS", false, 17 * 240 + 56 + 8 + 16 * 17 + 16 + 240 + 10});
    // The budget's terms up to the second 16 add up to 4432 bytes for the journal; the other 250,
    // one record and 10 bytes, are left for the writes in place.
    EXPECT_FALSE(saveUserFile(state));
    setFileFaults(std::nullopt);
    EXPECT_TRUE(state.lastStore.error.contains("Writing")) << state.lastStore.error.toStdString();
    EXPECT_NE(userFile(), original); // torn
    struct stat st {};
    ASSERT_EQ(::stat(journal().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    EXPECT_EQ(afterNextStart(), expected);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(journal())));
}

TEST_F(CrashSafetyTest, JournalMeantForAnotherFileIsDropped) {
    const QByteArray original = board(50);
    load(original);
    editEvery(3);
    // The journal's 4432 bytes fit and 100 bytes are left for the user file, so a whole journal
    // stays behind, made for a file that is about to be replaced.
    setFileFaults(FileFaults{"USER.BBS", false, 17 * 240 + 56 + 8 + 16 * 17 + 16 + 100});
    EXPECT_FALSE(saveUserFile(state));
    setFileFaults(std::nullopt);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(journal())));
    // Another program puts a file of its own in place.
    const QByteArray replacement = board(40);
    // Written under another name and renamed, so the user file becomes a different file rather
    // than the old one with new bytes.
    ASSERT_TRUE(writeFile(path("other.bbs"), replacement));
    // QFile::rename does not overwrite an existing file.
    ASSERT_TRUE(QFile::remove(state.settings.userBbs));
    ASSERT_TRUE(QFile::rename(path("other.bbs"), state.settings.userBbs));

    EXPECT_EQ(afterNextStart(), replacement);
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(CrashSafetyTest, PackCutShortAnywhereIsOldOrNewWithItsSlotsAfterTheNextStart) {
    UserFileBuilder b;
    for (int i = 0; i < 8; ++i) {
        UserRecord r = b.add("User " + QByteArray::number(i));
        r.set(field::lastReadPtr, i);
        if (i % 3 == 1)
            r.set(field::flags, bit::del); // users 1, 4 and 7
    }
    const QByteArray original = b.bytes();
    // The directory area keeps 2 bytes per slot and the base file 4, so slot 7 lies at bytes 14 to
    // 15 in one and 28 to 31 in the other.
    writeAreas({directoryArea("dir", counting(40)), baseFileArea("base", counting(40))});
    load(original);
    ASSERT_TRUE(packUsersQuiet(state));
    const QByteArray packed = userFile();
    ASSERT_EQ(packed.size(), 5 * 240);
    QByteArray clearedDir = counting(40);
    QByteArray clearedBase = counting(40);
    for (const int slot : {1, 4, 7}) {
        clearedDir.replace(slot * 2, 2, QByteArray(2, '\0'));
        clearedBase.replace(slot * 4, 4, QByteArray(4, '\0'));
    }
    ASSERT_EQ(readFile(path("dir/LASTREAD.BBS")), clearedDir);

    std::vector<FileFaults> faults;
    for (const std::int64_t budget : budgets(5 * 240 + 600))
        faults.push_back(FileFaults{"", false, budget}); // every file of the pack
    faults.push_back(FileFaults{"USER.BBS", false, {}, true});
    faults.push_back(FileFaults{"", false, {}, true});
    faults.push_back(FileFaults{"USER.BBS", false, {}, false, true});
    for (const FileFaults& f : faults) {
        SCOPED_TRACE(testing::Message() << "budget " << f.writeBudget.value_or(-1) << " sync "
                                        << f.failSync << " rename " << f.failRename);
        // The pack before this may have cleared slots, whatever its outcome, so both files start
        // afresh.
        ASSERT_TRUE(writeFile(path("dir/LASTREAD.BBS"), counting(40)));
        ASSERT_TRUE(writeFile(path("base.sql"), counting(40)));
        load(original);
        setFileFaults(f);
        packUsersQuiet(state);
        setFileFaults(std::nullopt);
        const QByteArray next = afterNextStart();
        // The user file and the slots must agree. If the deleted users are still there, their
        // lastread entries must be too; if they are gone, their slots must be zero in both files.
        if (next == original) {
            EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), counting(40));
            EXPECT_EQ(readFile(path("base.sql")), counting(40));
        } else {
            ASSERT_EQ(next, packed);
            EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), clearedDir);
            EXPECT_EQ(readFile(path("base.sql")), clearedBase);
        }
        EXPECT_EQ(leftovers(), QStringList{});
    }
}

// A lastread file another program keeps locked: the pack still succeeds and says so, saves go
// on meanwhile, and the next start after the lock is gone clears the slots.
TEST_F(CrashSafetyTest, LockedLastreadFileIsClearedByTheNextStart) {
    UserFileBuilder b;
    for (int i = 0; i < 4; ++i)
        b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
    b.at(1).set(field::flags, bit::del);
    writeAreas({directoryArea("dir", counting(20))});
    load(b);
    QByteArray cleared = counting(20);
    cleared.replace(2, 2, QByteArray(2, '\0'));
    {
        // Held to the end of this block, so the pack and the save run under the lock and the next
        // start does not.
        ForeignLock board(path("dir/LASTREAD.BBS"));
        packUsers(state);
        EXPECT_EQ(state.userCount, 3);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.contains("the next start of Zarn/PM clears the rest"));
        EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), counting(20));
        EXPECT_TRUE(QFileInfo::exists(
            QFile::decodeName(lastReadJournalPath(QFile::encodeName(state.settings.userBbs)))));

        // Three users are left, so this changes user 1 only. The clearing still waiting in its own
        // journal must not block the save.
        editEvery(2);
        EXPECT_TRUE(saveUserFile(state)) << state.lastStore.error.toStdString();
    }
    const QByteArray saved = userFile();
    EXPECT_EQ(afterNextStart(), saved);
    EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), cleared);
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(CrashSafetyTest, AppendCutShortAnywhereIsOldOrNew) {
    const QByteArray original = board(3).left(3 * 240);
    std::vector<FileFaults> faults;
    // All below the 240 bytes of a record, so no run can append a whole one.
    for (const std::int64_t budget : {0, 1, 120, 239})
        faults.push_back(FileFaults{"USER.BBS", false, budget});
    // Here the whole record may be written before the flush fails, and it must still be gone
    // afterwards.
    faults.push_back(FileFaults{"USER.BBS", false, {}, true});
    for (const FileFaults& f : faults) {
        load(original);
        setFileFaults(f);
        appendUserRecord(state, {});
        setFileFaults(std::nullopt);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.startsWith("Error writing to user file."));
        EXPECT_EQ(afterNextStart(), original);
    }
}

TEST_F(CrashSafetyTest, FailedBackupIsReportedAndTheSaveGoesOn) {
    const QByteArray original = board(10);
    load(original);
    editEvery(4);
    ASSERT_TRUE(saveUserFile(state));
    const QByteArray firstSave = userFile();
    editEvery(3);
    setFileFaults(FileFaults{"USER.BAK", false, 0}); // the disk is full for the copy
    saveUserFileCommand(state);
    setFileFaults(std::nullopt);

    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(userFile(), state.image);
    EXPECT_EQ(readFile(path("USER.BAK")), original); // stale: the copy before the last save
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Backup copy failed");
    EXPECT_TRUE(ui.shown[0].text.contains("USER.BAK could not be made"));
    EXPECT_NE(firstSave, original);
}

TEST_F(CrashSafetyTest, SaveWaitsForALockHeldBrieflyByAnotherProcess) {
    load(board(10));
    editEvery(3);
    // The child reports through this pipe once it has the lock; without that the save could run
    // first and never wait.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(state.settings.userBbs).constData(), O_RDWR);
        // Zeroed start and length mean the whole file, and an open file description lock needs
        // l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
        const char c = locked ? 'L' : 'x';
        if (::write(ready[1], &c, 1) != 1)
            _exit(2);
        ::sleep(1);
        // _exit skips the exit handlers copied from the test process; the kernel closes the file
        // and so drops the lock.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    // Longer than the second the child sleeps, or the save could give up first.
    setLockWait(std::chrono::seconds(5));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(saveUserFile(state)) << state.lastStore.error.toStdString();
    // Not a full second, because the child may have been sleeping for a while before the timer
    // starts.
    EXPECT_GE(timer.elapsed(), 500);
    EXPECT_EQ(userFile(), state.image);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(CrashSafetyTest, NextStartRemovesOurUnheldTemporaryFilesOnly) {
    load(board(3));
    // Ours are named after the user file or its backup, with exactly six letters or digits after
    // the marker.
    const QStringList ours = {"USER.BBS.zarn-a1B2c3", "USER.BAK.zarn-ZZZZZZ"};
    // Each name fails one condition: three characters, seven, another base name, an underscore,
    // and a well-formed name whose file is locked.
    const QStringList others = {"USER.BBS.zarn-abc", "USER.BBS.zarn-abcdefg",
                                "OTHER.BBS.zarn-abcdef", "USER.BBS.zarn-ab_def",
                                "USER.BBS.zarn-held01"};
    for (const QString& name : ours + others)
        ASSERT_TRUE(writeFile(path(name), "x"));
    ForeignLock held(path("USER.BBS.zarn-held01")); // a pack of another process still writes it

    afterNextStart();

    for (const QString& name : ours)
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
}

} // namespace
