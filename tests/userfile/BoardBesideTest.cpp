// The editor's store working beside a board that rewrites callers' records and appends new
// callers: nothing either side writes is lost.

#include "StoreFixture.h"
#include "edit/EditorStore.h"
#include "userfile/AppendUser.h"
#include "userfile/PackUsers.h"
#include "userfile/SaveUsers.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::test;

namespace {

class BoardBesideTest : public StoreFixture {
protected:
    void edit(std::size_t i, const std::function<void(UserRecord)>& change) {
        change(state.record(i));
        refreshEntry(state, i);
    }
};

TEST_F(BoardBesideTest, SaveKeepsTheBoardsUpdatesAndItsNewCallers) {
    UserFileBuilder b;
    for (const char* name : {"Alice", "Bob", "Carol"})
        b.add(name).set(field::lastReadPtr, std::uint16_t(name[0]));
    load(b);
    edit(0, [](UserRecord r) { r.set(field::credit, 300); });
    edit(1, [](UserRecord r) { r.set(field::timesCalled, 50); });

    // The board: Alice and Bob log on, a new caller signs up.
    UserFileBuilder board = b;
    board.at(0).set(field::timesCalled, 1);
    board.at(0).setStamp(field::lastCall, {0x5A21, 0x6000});
    board.at(1).set(field::timesCalled, 7);
    board.add("Dave").set(field::lastReadPtr, 'D');
    ASSERT_TRUE(board.writeTo(state.settings.userBbs));

    saveUserFileCommand(state);
    UserFileBuilder expected = board;
    expected.at(0).set(field::credit, 300);
    expected.at(1).set(field::timesCalled, 50); // both changed the calls: the sysop's value
    EXPECT_EQ(userFile(), expected.bytes());
    EXPECT_EQ(state.image, expected.bytes());
    EXPECT_EQ(state.base.image, expected.bytes());
    EXPECT_EQ(state.userCount, 4);
    EXPECT_EQ(ui.rows.size(), 4u);
    EXPECT_EQ(state.modified, 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Changes by the board merged");
    EXPECT_TRUE(ui.shown[0].text.contains("User 1 (Bob): # Calls")) << ui.shown[0].text.toStdString();
    // Bob's record in the list did not change: the sysop's value of his one changed field stood.
    EXPECT_EQ(ui.statusMessages.back(),
              "1 user updated by the board, 1 new user added by the board");
}

TEST_F(BoardBesideTest, SaveRefusesAFileSortedByAnotherProgram) {
    UserFileBuilder b;
    for (const char* name : {"Carol", "Alice", "Bob"})
        b.add(name).set(field::lastReadPtr, std::uint16_t(name[0]));
    load(b);
    edit(0, [](UserRecord r) { r.set(field::credit, 1); });
    QByteArray sorted = b.bytes().mid(240, 480) + b.bytes().left(240);
    sorted[161] = 12;
    ASSERT_TRUE(writeFile(state.settings.userBbs, sorted));

    saveUserFileCommand(state);
    EXPECT_EQ(userFile(), sorted);
    EXPECT_EQ(state.modified, 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("nothing was saved"));
    EXPECT_TRUE(ui.shown[0].text.contains("Revert"));
}

// ---- a board in a second process ----

constexpr std::uint16_t kLength = kFullRecordLength;

bool lockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (fcntl(fd, F_OFD_SETLKW, &lock) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// The board's side: `rounds` logons, each under the user file's lock (as the board respects the
// editor's denial of writers): one caller's record read, its call count raised and written back,
// and every fourth logon a new caller appended. Writes what it did to `countsPath`.
[[noreturn]] void runBoard(const QByteArray& path, const QByteArray& countsPath, int rounds) {
    std::map<std::string, int> calls;
    int added = 0;
    for (int round = 0; round < rounds; ++round) {
        const int fd = ::open(path.constData(), O_RDWR);
        if (fd < 0 || !lockWhole(fd))
            _exit(3);
        // A pack may have put a new file in place while this one waited for the lock.
        struct stat held {}, now {};
        if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &now) != 0 ||
            held.st_ino != now.st_ino) {
            ::close(fd);
            --round;
            continue;
        }
        const off_t users = held.st_size / kLength;
        char rec[kLength];
        bool done = false;
        for (off_t k = 0; k < users && !done; ++k) {
            const off_t at = ((round * 7 + k) % users) * kLength;
            if (::pread(fd, rec, kLength, at) != kLength)
                _exit(4);
            if (rec[0] == '\0')
                continue; // a blank the editor appended: nobody calls as it
            const std::uint16_t n =
                std::uint16_t(std::uint8_t(rec[128]) | (std::uint8_t(rec[129]) << 8)) + 1;
            rec[128] = char(n & 0xFF);
            rec[129] = char(n >> 8);
            if (::pwrite(fd, rec, kLength, at) != kLength)
                _exit(5);
            ++calls[rec];
            done = true;
        }
        if (round % 4 == 3) {
            char fresh[kLength] = {};
            const std::string name = "Caller " + std::to_string(added++);
            std::memcpy(fresh, name.c_str(), name.size());
            fresh[108] = char(100 + added);
            calls[name];
            if (::pwrite(fd, fresh, kLength, users * kLength) != kLength)
                _exit(6);
        }
        ::close(fd);
        ::usleep(500);
    }
    FILE* out = std::fopen(countsPath.constData(), "w");
    if (!out)
        _exit(7);
    for (const auto& [name, n] : calls)
        std::fprintf(out, "%s\t%d\n", name.c_str(), n);
    std::fclose(out);
    _exit(0);
}

TEST_F(BoardBesideTest, NoUpdateOfEitherSideIsLostWhileBothWrite) {
    UserFileBuilder b;
    for (int i = 0; i < 12; ++i)
        b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
    load(b);
    setLockWait(std::chrono::seconds(5));
    const QByteArray counts = QFile::encodeName(path("board.counts"));
    const pid_t board = ::fork();
    ASSERT_GE(board, 0);
    if (board == 0)
        runBoard(QFile::encodeName(state.settings.userBbs), counts, 160);

    // The sysop's side: raise one user's credit and save, and now and then append a blank user
    // or pack the blanks out again.
    std::map<QByteArray, int> credits;
    const auto userNamed = [&](const QByteArray& name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < state.userCount; ++i)
            if (state.record(i).text(field::name) == name)
                return i;
        return std::nullopt;
    };
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    bool boardDone = false;
    for (int step = 0; !boardDone || step < 40; ++step) {
        ASSERT_LT(timer.elapsed(), 20000) << "the board process did not finish";
        const QByteArray name = "User " + QByteArray::number(step % 12);
        const std::optional<std::size_t> i = userNamed(name);
        ASSERT_TRUE(i);
        edit(*i, [&](UserRecord r) { r.set(field::credit, ++credits[name]); });
        ASSERT_TRUE(saveUserFile(state)) << state.lastStore.error.toStdString();
        if (step % 9 == 4) {
            ui.answers = {Answer::Yes, Answer::Yes};
            appendUserRecord(state, {});
            ASSERT_TRUE(ui.shown.empty() || ui.shown.back().question) << ui.messages().join('\n').toStdString();
            ui.clear();
        }
        if (step % 13 == 12) {
            for (std::size_t k = 0; k < state.userCount; ++k)
                if (state.record(k).text(field::name).isEmpty())
                    edit(k, [](UserRecord r) { r.setBits(field::flags, bit::del, true); });
            ASSERT_TRUE(packUsersQuiet(state)) << state.lastStore.error.toStdString();
        }
        boardDone = boardDone || ::waitpid(board, &status, WNOHANG) == board;
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(saveUserFile(state));

    // Every record whole, every caller once, every logon and every credit there.
    const QByteArray file = userFile();
    ASSERT_EQ(file.size() % kLength, 0);
    std::map<QByteArray, int> onDisk;
    for (qsizetype at = 0; at < file.size(); at += kLength) {
        UserRecord rec(reinterpret_cast<std::uint8_t*>(const_cast<char*>(file.constData() + at)),
                       kLength);
        const QByteArray name = rec.text(field::name);
        if (name.isEmpty())
            continue;
        ASSERT_TRUE(name.startsWith("User ") || name.startsWith("Caller ")) << name.constData();
        ASSERT_EQ(onDisk.count(name), 0u) << name.constData();
        onDisk[name] = rec.get(field::timesCalled);
        EXPECT_EQ(rec.get(field::credit), credits[name]) << name.constData();
    }
    QFile countsFile(QFile::decodeName(counts));
    ASSERT_TRUE(countsFile.open(QIODevice::ReadOnly));
    int callers = 0;
    while (!countsFile.atEnd()) {
        const QList<QByteArray> line = countsFile.readLine().trimmed().split('\t');
        ASSERT_EQ(line.size(), 2);
        ASSERT_EQ(onDisk.count(line[0]), 1u) << line[0].constData();
        EXPECT_EQ(onDisk[line[0]], line[1].toInt()) << line[0].constData();
        callers += line[0].startsWith("Caller ") ? 1 : 0;
    }
    EXPECT_EQ(callers, 40);
    EXPECT_EQ(onDisk.size(), 12u + 40u);
}

} // namespace
