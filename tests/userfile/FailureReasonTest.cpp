#include "StoreFixture.h"
#include "userfile/FileCalls.h"
#include "userfile/FileRead.h"
#include "userfile/Journal.h"
#include "userfile/Recovery.h"

#include <cerrno>
#include <fcntl.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// Opens the user file for writing only where the store asks to read it too: every read of it
// through that descriptor fails (EBADF), as a disk that fails reads would make it.
class UnreadableUserFile : public FileCalls {
public:
    int open(const char* path, int flags, mode_t mode) override {
        if ((flags & O_ACCMODE) == O_RDWR && !(flags & O_CREAT) &&
            QByteArrayView(path).endsWith("USER.BBS"))
            flags = (flags & ~O_ACCMODE) | O_WRONLY;
        return FileCalls::open(path, flags, mode);
    }
};

class FailureReasonTest : public StoreFixture {
protected:
    void TearDown() override {
        setFileCalls(nullptr);
        StoreFixture::TearDown();
    }
    void twoUsers() {
        UserFileBuilder b;
        b.add("Ann").set(field::lastReadPtr, 1);
        b.add("Bob").set(field::lastReadPtr, 2);
        load(b);
    }
    QString unreadable(const QString& outcome) const {
        return QStringLiteral("The user file %1 could not be read (%2), so %3.")
            .arg(QDir::toNativeSeparators(state.settings.userBbs), systemErrorText(EBADF), outcome);
    }
};

// Save, Pack & Save and Append Record begin alike: each refuses a user file it cannot read, or
// one whose journal it cannot complete, with the same reason, and writes nothing.
TEST_F(FailureReasonTest, SavePackAndAppendRefuseAFileTheyCannotStartOnAlike) {
    UnreadableUserFile calls;
    const auto save = [&] {
        state.record(0).set(field::credit, 7);
        refreshEntry(state, 0);
        state.modified = 1;
        EXPECT_FALSE(saveUserFile(state));
        return state.lastStore.error;
    };
    const auto pack = [&] {
        state.record(0).setBits(field::flags, bit::del, true);
        refreshEntry(state, 0);
        state.modified = 1;
        EXPECT_FALSE(packUsersQuiet(state));
        return state.lastStore.error;
    };
    const auto append = [&] {
        appendUserRecord(state, {});
        return ui.shown.empty() ? QString() : ui.shown.back().text;
    };
    const std::pair<std::function<QString()>, QString> writes[] = {
        {save, "nothing was saved"},
        {pack, "it was not packed"},
        {append, "no record was appended"},
    };
    const QString journal = QFile::decodeName(journalPath(nativePath(state.settings.userBbs)));
    const QString blocked =
        QStringLiteral(
            "Something other than a save journal of Zarn/PM is at %1 (not a regular file "
            "but a directory); Zarn/PM leaves it alone and saves nothing to %2 while it is there. "
            "Remove it, or move it elsewhere, and start Zarn/PM again.")
            .arg(QDir::toNativeSeparators(journal),
                 QDir::toNativeSeparators(state.settings.userBbs));
    for (const bool unreadableFile : {true, false}) {
        for (const auto& [write, outcome] : writes) {
            SCOPED_TRACE(outcome.toStdString());
            twoUsers();
            const QByteArray before = userFile();
            if (unreadableFile)
                setFileCalls(&calls);
            else
                ASSERT_TRUE(QDir().mkdir(journal)); // a journal that is not one
            const QString error = write();
            setFileCalls(nullptr);
            QDir().rmdir(journal);
            EXPECT_EQ(error.toStdString(),
                      (unreadableFile ? unreadable(outcome) : blocked).toStdString());
            EXPECT_EQ(userFile(), before);
        }
    }
}

// Without a loaded list Append Record reads the file only to find a free lastread slot: when
// that read fails it appends nothing, rather than a user sharing slot 0 with another.
TEST_F(FailureReasonTest, AppendWithoutAListRefusesAFileItCannotRead) {
    QFile::remove(state.settings.userBbs);
    loadUserFile(state); // no user file yet: nothing is loaded
    UserFileBuilder b;
    b.add("Ann").set(field::lastReadPtr, 0);
    ASSERT_TRUE(b.writeTo(state.settings.userBbs));
    ui.clear();
    ui.answers = {Answer::Yes}; // the size changed since the load

    UnreadableUserFile calls;
    setFileCalls(&calls);
    appendUserRecord(state, {});
    setFileCalls(nullptr);

    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text.toStdString(),
              unreadable("no record was appended").toStdString());
    EXPECT_EQ(userFile(), b.bytes());
}

// A backup copy whose new file cannot be made says why.
TEST_F(FailureReasonTest, ABackupThatCannotBeCreatedSaysWhy) {
    twoUsers();
    state.record(1).set(field::credit, 3);
    refreshEntry(state, 1);
    state.modified = 1;
    setFileFaults(FileFaults{"USER.BAK", true, {}});
    EXPECT_TRUE(saveUserFile(state));
    setFileFaults(std::nullopt);
    EXPECT_EQ(state.lastStore.warning.toStdString(),
              QStringLiteral("The backup copy %1 could not be made (%2); it still holds an older "
                             "version of the user file.")
                  .arg(QDir::toNativeSeparators(backupPath(state.settings.userBbs)),
                       systemErrorText(EACCES))
                  .toStdString());
}

TEST_F(FailureReasonTest, AWholeFileThatCannotBeReadSaysWhy) {
    ASSERT_TRUE(writeFile(path("ten"), "0123456789"));
    QDir(dir.path()).mkdir("sub");
    const std::pair<QString, QString> cases[] = {
        {path("missing"), systemErrorText(ENOENT)},
        {path("sub"), "not a regular file but a directory"},
        {path("ten"), "larger than 4 bytes"},
    };
    for (const auto& [file, reason] : cases) {
        const WholeFile whole = readWholeFile(nativePath(file), 4);
        EXPECT_FALSE(whole.bytes) << file.toStdString();
        EXPECT_EQ(whole.error.toStdString(), reason.toStdString());
    }
}

} // namespace
