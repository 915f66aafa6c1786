// Another program that holds the lock while a save or clearing waits for it, and puts a new file
// in the old one's place before it lets go (as its Pack & Save does): what we write then goes
// into the file the path names, never into the unlinked old one.
#include "StoreFixture.h"
#include "userfile/Journal.h"
#include "userfile/LastRead.h"
#include "userfile/SaveUsers.h"

#include <QFileInfo>

#include <chrono>
#include <climits>
#include <memory>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace zarn;
using namespace zarn::test;

namespace {

// Whether process `pid` has the file `path` (absolute, links resolved) open.
bool hasOpen(pid_t pid, const char* path) {
    char dirName[64];
    std::snprintf(dirName, sizeof dirName, "/proc/%d/fd", int(pid));
    DIR* d = ::opendir(dirName);
    if (!d)
        return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        char link[PATH_MAX + 80];
        char target[PATH_MAX + 1];
        std::snprintf(link, sizeof link, "%s/%s", dirName, e->d_name);
        const ssize_t n = ::readlink(link, target, PATH_MAX);
        if (n > 0) {
            target[n] = '\0';
            found = found || std::strcmp(target, path) == 0;
        }
    }
    ::closedir(d);
    return found;
}

// A second process that locks `path`, and once this process has opened it too (and so waits
// for the lock), renames `replacement` over it and ends, which lets go of the lock on the old
// file.
class Replacer {
public:
    Replacer(const QString& path, const QByteArray& replacement) {
        const QByteArray target = resolvedPath(QFile::encodeName(path));
        const QByteArray fresh = target + ".new";
        if (!writeFile(QFile::decodeName(fresh), replacement))
            ADD_FAILURE() << "could not write " << fresh.constData();
        int ready[2];
        if (::pipe(ready) != 0)
            ADD_FAILURE() << "no pipe";
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(target.constData(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char c = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'L' : 'x';
            if (::write(ready[1], &c, 1) != 1 || c != 'L')
                _exit(2);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!hasOpen(parent, target.constData()))
                if (std::chrono::steady_clock::now() > giveUp)
                    _exit(3);
            // The waiting side has opened the old file; give it a moment to reach its lock.
            ::usleep(20000);
            _exit(::rename(fresh.constData(), target.constData()) == 0 ? 0 : 4);
        }
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c != 'L')
            ADD_FAILURE() << "the second process did not lock " << target.constData();
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // The second process's exit status: 0 when it did replace the file.
    int finish() {
        int status = -1;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    ~Replacer() {
        if (m_child > 0)
            finish();
    }

private:
    pid_t m_child = -1;
};

class SecondWriterTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        setLockWait(std::chrono::seconds(5));
    }
    static UserFileBuilder board(int count) {
        UserFileBuilder b;
        for (int i = 0; i < count; ++i)
            b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
        return b;
    }
};

TEST_F(SecondWriterTest, SaveWaitingForTheLockWritesIntoTheFileThatTookThePathsPlace) {
    UserFileBuilder users = board(6);
    load(users);
    state.record(4).set(field::credit, 44);
    refreshEntry(state, 4);
    // The other program's file: the same users, one of them changed by the board.
    users.at(1).set(field::credit, 11);
    Replacer other(state.settings.userBbs, users.bytes());

    EXPECT_TRUE(saveUserFile(state)) << state.lastStore.error.toStdString();
    ASSERT_EQ(other.finish(), 0);
    const QByteArray now = userFile();
    ASSERT_EQ(now.size(), 6 * 240);
    EXPECT_EQ(UserRecordView(reinterpret_cast<const std::uint8_t*>(now.constData()) + 4 * 240, 240)
                  .get(field::credit),
              44u);
    EXPECT_EQ(UserRecordView(reinterpret_cast<const std::uint8_t*>(now.constData()) + 240, 240)
                  .get(field::credit),
              11u);
}

// A pack waiting so would otherwise put back the users the other program's pack removed.
TEST_F(SecondWriterTest, SaveOrPackWaitingWhileAnotherProgramPacksIsRefusedAndWritesNothing) {
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "pack" : "save");
        UserFileBuilder users = board(6);
        users.at(2).set(field::flags, bit::del);
        load(users);
        state.record(4).set(field::credit, 44);
        refreshEntry(state, 4);
        UserFileBuilder packed;
        for (const int i : {0, 1, 3, 4, 5})
            packed.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
        Replacer other(state.settings.userBbs, packed.bytes());

        EXPECT_FALSE(pack ? packUsersQuiet(state) : saveUserFile(state));
        ASSERT_EQ(other.finish(), 0);
        EXPECT_TRUE(state.lastStore.error.contains(pack ? "it was not packed" : "nothing was saved"))
            << state.lastStore.error.toStdString();
        EXPECT_EQ(userFile(), packed.bytes());
        EXPECT_EQ(state.modified, 1);
    }
}

TEST_F(SecondWriterTest, ClearingWaitingForTheLockClearsTheLastreadFileThatTookThePathsPlace) {
    const QString lastRead = path("LASTREAD.BBS");
    ASSERT_TRUE(writeFile(lastRead, counting(20)));
    QByteArray replacement = counting(20);
    replacement[0] = 'R';
    Replacer other(lastRead, replacement);

    const FileOutcome cleared = clearSlotsInFile({QFile::encodeName(lastRead), 2}, {3, 5});
    EXPECT_TRUE(cleared.ok) << cleared.error.toStdString();
    ASSERT_EQ(other.finish(), 0);
    replacement.replace(6, 2, QByteArray(2, '\0'));
    replacement.replace(10, 2, QByteArray(2, '\0'));
    EXPECT_EQ(readFile(lastRead), replacement);
}

// Once the packed file has the user file's place, it stays locked until the pack is done with
// its journal: a second program's save or start waits for it and leaves that journal alone.
TEST_F(SecondWriterTest, PackedFileStaysLockedWhileItsJournalIsCarriedOut) {
    UserFileBuilder users = board(4);
    users.at(1).set(field::flags, bit::del);
    writeAreas({directoryArea("dir", counting(20))});
    load(users);
    const QByteArray userPath = QFile::encodeName(state.settings.userBbs);
    struct stat old {};
    ASSERT_EQ(::stat(userPath.constData(), &old), 0);

    bool sawJournal = false, lockedMeanwhile = false;
    // The board holds the lastread file, so the pack waits there after the swap.
    auto held = std::make_unique<ForeignLock>(path("dir/LASTREAD.BBS"));
    std::thread board([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        struct stat now {};
        while (std::chrono::steady_clock::now() < giveUp &&
               (::stat(userPath.constData(), &now) != 0 || now.st_ino == old.st_ino))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        sawJournal = QFileInfo::exists(QFile::decodeName(lastReadJournalPath(userPath)));
        const UniqueFd probe(::open(userPath.constData(), O_RDONLY));
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lockedMeanwhile = probe.isOpen() && fcntl(probe.get(), F_OFD_GETLK, &lock) == 0 &&
                          lock.l_type != F_UNLCK;
        held.reset();
    });
    EXPECT_TRUE(packUsersQuiet(state)) << state.lastStore.error.toStdString();
    board.join();
    EXPECT_TRUE(sawJournal);
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_EQ(state.userCount, 3);
    QByteArray cleared = counting(20);
    cleared.replace(2, 2, QByteArray(2, '\0'));
    EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), cleared);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(lastReadJournalPath(userPath))));
    EXPECT_TRUE(state.lastStore.warning.isEmpty()) << state.lastStore.warning.toStdString();
}

} // namespace
