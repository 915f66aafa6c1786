// A save killed at the moment its journal became one the next start completes: the backup copy
// is then already the file as it was before that save, never an older one.
#include "UserFileFixture.h"
#include "userfile/FileCalls.h"
#include "userfile/Journal.h"
#include "userfile/SaveUsers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// Ends the process with SIGKILL at the first flush after which the journal at `journal` is whole
// on disk. The backup's rename waits a moment for that, so that a save that made its journal
// whole while the backup was still being copied is caught in between.
class KillOnceTheJournalIsWhole : public FileCalls {
public:
    explicit KillOnceTheJournalIsWhole(QByteArray journal) : m_journal(std::move(journal)) {}

    int fsync(int fd) override { return afterFlush(FileCalls::fsync(fd)); }
    int fdatasync(int fd) override { return afterFlush(FileCalls::fdatasync(fd)); }
    int rename(const char* from, const char* to) override {
        if (QByteArrayView(to).endsWith(".BAK")) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (!m_whole && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return FileCalls::rename(from, to);
    }

private:
    int afterFlush(int result) {
        QFile f(QFile::decodeName(m_journal));
        if (f.open(QIODevice::ReadOnly) && f.size() >= 8) {
            f.seek(f.size() - 8);
            if (f.read(7) == "ZARNEND") {
                m_whole = true;
                ::raise(SIGKILL);
            }
        }
        return result;
    }

    QByteArray m_journal;
    std::atomic<bool> m_whole{false};
};

class BackupBeforeJournalTest : public TempUserFileTest {};

TEST_F(BackupBeforeJournalTest, AKillOnceTheJournalIsWholeLeavesTheBackupOfTheFileBeforeTheSave) {
    UserFileBuilder b;
    for (int i = 0; i < 400; ++i)
        b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
    const QByteArray ancient = b.bytes();
    b.at(7).set(field::credit, 70);
    const QByteArray before = b.bytes();
    ASSERT_TRUE(writeFile(path("USER.BAK"), ancient)); // from a save long ago
    load(before);
    for (std::size_t i = 1; i < state.userCount; i += 3) {
        state.record(i).set(field::credit, 9);
        refreshEntry(state, i);
    }
    const QByteArray saved = state.image;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KillOnceTheJournalIsWhole calls(journalPath(QFile::encodeName(state.settings.userBbs)));
        setFileCalls(&calls);
        saveUserFile(state);
        _exit(0); // not killed: the journal was never whole
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    // The next start completes the save; the backup holds the file before it.
    EditorState next;
    next.settings = state.settings;
    loadUserFile(next);
    EXPECT_EQ(readFile(state.settings.userBbs), saved);
    EXPECT_EQ(readFile(path("USER.BAK")), before);
}

} // namespace
