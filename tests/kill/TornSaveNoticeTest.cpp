// The runner's next start after a save cut short whose journal was damaged since: it says so on
// standard error, with what USER.BAK holds, and goes on with the file as it is.
#include "ProgramRun.h"
#include "UserFileBuilder.h"
#include "userfile/Journal.h"
#include "userfile/JournalFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// Builds a journal by hand that is complete in form but fails its checksum, then starts the runner
// with a macro that does nothing, so the notice can come only from start-up.
TEST(TornSaveNotice, TheRunnerReportsADroppedJournalOnStandardError) {
    QTemporaryDir dir;
    UserFileBuilder b;
    for (int i = 0; i < 3; ++i)
        b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
    const QString userFile = dir.filePath("USER.BBS");
    ASSERT_TRUE(b.writeTo(userFile));
    ASSERT_TRUE(writeFile(dir.filePath("USER.BAK"), b.bytes()));
    ASSERT_TRUE(writeFile(dir.filePath("m.cmd"), "exit 0\n"));
    // The header names its target by device, inode and size, so these are read from the user file
    // after it has been written.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(userFile).constData(), &st), 0);
    const FileIdentity target{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino),
                              std::int64_t(st.st_size)};
    // The body describes 240 bytes at offset 240, the second user's record. Had the journal been
    // applied, that record would be all 'x' and the last comparison would fail.
    const QByteArray record(240, 'x');
    const QByteArray body = journal::saveBody({{240, 240, record.constData()}});
    QByteArray journal = journal::header(journal::kSaveKind, target, std::uint64_t(body.size()),
                                         240) +
                         body + record;
    journal::Crc32 sum;
    sum.add(journal.constData(), std::size_t(journal.size()));
    journal += journal::trailer(journal::kBackupMade, sum);
    // The byte is flipped after the sum was taken, so the trailer no longer matches the contents.
    // Flipping it earlier would give a journal that checks out.
    journal[100] = char(journal[100] ^ 0x20); // a block that did not reach the disk whole
    const QString journalFile = QFile::decodeName(journalPath(QFile::encodeName(userFile)));
    ASSERT_TRUE(writeFile(journalFile, journal));

    const RunResult run = runProgram(QStringLiteral(ZARNPM_RUN_PATH),
                                     {"--user-file", userFile, "--max-dir", dir.filePath("max"),
                                      dir.filePath("m.cmd")},
                                     dir.path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString err = QString::fromLocal8Bit(run.err);
    EXPECT_TRUE(err.contains("An earlier save was cut short: An earlier save of " + userFile +
                             " was cut short, and its journal " + journalFile + " was damaged"))
        << run.err.toStdString();
    EXPECT_TRUE(err.contains(dir.filePath("USER.BAK") + " holds the user file as it was before"))
        << run.err.toStdString();
    // One notice holds the phrase twice, in its lead-in and in the message itself, so a repeated
    // notice would give 4.
    EXPECT_EQ(err.count("earlier save"), 2); // on one line, once
    EXPECT_FALSE(QFileInfo::exists(journalFile));
    EXPECT_EQ(readFile(userFile), b.bytes());
}

} // namespace
