// The journals as the next start reads them: damaged and crafted ones are dropped without harm,
// a save cut short that cannot be completed or whose journal was damaged is reported at load,
// and a board directory that refuses the journal sends it to the program's state directory.
#include "StoreFixture.h"
#include "userfile/Journal.h"
#include "userfile/JournalFormat.h"
#include "userfile/Recovery.h"
#include "userfile/SaveUsers.h"

#include <QFileInfo>

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// Sets XDG_STATE_HOME for the test's lifetime, as it was afterwards.
class StateHome {
public:
    explicit StateHome(const QString& dir)
        : m_had(qEnvironmentVariableIsSet("XDG_STATE_HOME")),
          m_was(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir));
    }
    ~StateHome() {
        if (m_had)
            qputenv("XDG_STATE_HOME", m_was);
        else
            qunsetenv("XDG_STATE_HOME");
    }

private:
    bool m_had;
    QByteArray m_was;
};

class JournalTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("state-home")));
    }
    // Three users; the second one as a save would write it and as it is torn on disk.
    void tornBoard() {
        UserFileBuilder b;
        for (int i = 0; i < 3; ++i)
            b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
        before = b.bytes();
        b.at(1).set(field::credit, 4242);
        b.at(1).setText(field::location, "Saved");
        saved = b.bytes();
        torn = before;
        torn.replace(240, 120, saved.mid(240, 120)); // the first half reached the disk
        ASSERT_TRUE(writeFile(state.settings.userBbs, torn));
        ASSERT_TRUE(writeFile(path("USER.BAK"), before));
    }
    FileIdentity userFileIdentity() const {
        struct stat st {};
        EXPECT_EQ(::stat(userPath().constData(), &st), 0);
        return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size)};
    }
    QByteArray userPath() const { return QFile::encodeName(state.settings.userBbs); }
    QString journalFile() const { return QFile::decodeName(journalPath(userPath())); }

    // A journal whose header gives `bodyLength` and `dataLength` whatever the body and data
    // are, with the checksum and end mark of a whole one.
    static QByteArray frame(std::uint32_t kind, const FileIdentity& target,
                            const QByteArray& body, const QByteArray& data,
                            std::uint64_t bodyLength, std::uint64_t dataLength,
                            std::uint32_t flags = journal::kBackupMade) {
        QByteArray bytes = journal::header(kind, target, bodyLength, dataLength) + body + data;
        journal::Crc32 sum;
        sum.add(bytes.constData(), std::size_t(bytes.size()));
        return bytes + journal::trailer(flags, sum);
    }
    static QByteArray frame(std::uint32_t kind, const FileIdentity& target,
                            const QByteArray& body, const QByteArray& data = {},
                            std::uint32_t flags = journal::kBackupMade) {
        return frame(kind, target, body, data, std::uint64_t(body.size()),
                     std::uint64_t(data.size()), flags);
    }
    // The journal the save of user 1 leaves behind.
    QByteArray saveJournal(std::uint32_t flags = journal::kBackupMade) const {
        const std::vector<ByteRun> runs = {{240, 240, saved.constData() + 240}};
        return frame(journal::kSaveKind, userFileIdentity(), journal::saveBody(runs),
                     saved.mid(240, 240), flags);
    }
    // Runs the next start's recovery on the journal `bytes` at the save journal's path.
    void recoverFrom(const QByteArray& bytes, const QString& at = {}) {
        ASSERT_TRUE(writeFile(at.isEmpty() ? journalFile() : at, bytes));
        LockedFile file;
        ASSERT_TRUE(file.open(userPath()));
        recoverJournalAt(file, QFile::encodeName(at.isEmpty() ? journalFile() : at));
    }
    // The next start: a fresh editor loads the file; what it was shown goes to `ui`.
    QByteArray loadAgain() {
        ui.clear();
        EditorState next;
        next.ui = &ui;
        next.settings = state.settings;
        loadUserFile(next);
        return userFile();
    }

    QByteArray before, saved, torn;
};

TEST_F(JournalTest, AWholeJournalIsCarriedOutAndOneWithAnyByteChangedIsDropped) {
    tornBoard();
    const QByteArray whole = saveJournal();
    ASSERT_NO_FATAL_FAILURE(recoverFrom(whole));
    EXPECT_EQ(userFile(), saved);
    EXPECT_FALSE(QFileInfo::exists(journalFile()));

    // Every byte, each changed three ways, as the recovery reads them; then one byte of each
    // part (header, body, data, flags, checksum, end mark) through the recovery itself.
    for (qsizetype at = 0; at < whole.size(); ++at) {
        for (const char change : {'\x01', '\x80', '\xFF'}) {
            QByteArray damaged = whole;
            damaged[at] = char(damaged[at] ^ change);
            journal::Frame frame;
            std::vector<ByteRun> runs;
            ASSERT_FALSE(journal::readFrame(damaged, frame) == journal::State::Whole &&
                         journal::readSaveBody(frame, runs))
                << "byte " << at << " ^ " << int(change & 0xFF);
        }
    }
    for (const qsizetype at : {qsizetype(20), qsizetype(60), qsizetype(100), whole.size() - 16, whole.size() - 12, whole.size() - 3}) {
        SCOPED_TRACE(testing::Message() << "byte " << at);
        ASSERT_TRUE(writeFile(state.settings.userBbs, torn));
        QByteArray damaged = whole;
        damaged[at] = char(damaged[at] ^ 0x04);
        ASSERT_NO_FATAL_FAILURE(recoverFrom(damaged));
        EXPECT_EQ(userFile(), torn);
        EXPECT_FALSE(QFileInfo::exists(journalFile()));
    }
}

// Append Record's journal names the file as the append leaves it. A power cut leaves the file
// with any part of the longer size and of the record on disk: the journal completes each, and
// drops itself, touching nothing, for a file that lacks more than its last run.
TEST_F(JournalTest, AnAppendsJournalCompletesAFileThatLacksAnyPartOfTheRecord) {
    UserFileBuilder b;
    b.add("User 0");
    b.add("User 1");
    const QByteArray old = b.bytes();
    b.add("").set(field::lastReadPtr, 7);
    const QByteArray appended = b.bytes();
    const QByteArray record = appended.mid(480);
    struct Case {
        const char* what;
        QByteArray onDisk;
        bool completed;
    };
    const Case cases[] = {
        {"the longer size not on disk", old, true},
        {"part of it on disk", appended.left(512), true},
        {"all of it, the record not", old + QByteArray(240, '\0'), true},
        {"a file shorter than before", old.left(470), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(state.settings.userBbs, c.onDisk));
        FileIdentity target = userFileIdentity();
        target.size = appended.size();
        const std::vector<ByteRun> runs = {{480, 240, record.constData()}};
        ASSERT_NO_FATAL_FAILURE(
            recoverFrom(frame(journal::kSaveKind, target, journal::saveBody(runs), record, 0)));
        EXPECT_EQ(userFile(), c.completed ? appended : c.onDisk);
        EXPECT_FALSE(QFileInfo::exists(journalFile()));
    }
}

// Journals with a valid checksum whose lengths and counts do not fit what follows them, as a
// hostile disk or program could leave them: dropped, and no file is touched.
TEST_F(JournalTest, CraftedJournalsWithLengthsThatWrapAreDroppedWithoutHarm) {
    tornBoard();
    writeAreas({directoryArea("dir", counting(20))});
    const QByteArray lastRead = QFile::encodeName(path("dir/LASTREAD.BBS"));
    const auto u32 = [](std::uint32_t v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
        return b;
    };
    const auto u64 = [](std::uint64_t v) {
        QByteArray b;
        for (int i = 0; i < 8; ++i)
            b.append(char(v >> (8 * i)));
        return b;
    };
    const FileIdentity target = userFileIdentity();
    const QByteArray record = saved.mid(240, 240);
    const QByteArray oneFile = u32(1) + u32(std::uint32_t(lastRead.size())) + lastRead + u32(2);
    struct Case {
        const char* name;
        QByteArray journal;
        bool lastReadKind;
    };
    const Case cases[] = {
        // 80 bytes: body and data lengths that add up to the 8 bytes there, by wrapping.
        {"lengths wrap", frame(journal::kLastReadKind, target, u64(0), {}, ~std::uint64_t(0) - 7, 16),
         true},
        {"body length past the end", frame(journal::kSaveKind, target, u64(1), {}, 1 << 30, 0),
         false},
        {"file count", frame(journal::kLastReadKind, target, u32(0xFFFFFFFF) + u32(0)), true},
        {"path length", frame(journal::kLastReadKind, target, u32(1) + u32(0xFFFFFFFF) + u32(2)),
         true},
        {"slot count", frame(journal::kLastReadKind, target, oneFile + u32(0xFFFFFFFF) + "\1\0"),
         true},
        {"path with a NUL",
         frame(journal::kLastReadKind, target,
               u32(1) + u32(std::uint32_t(lastRead.size() + 2)) + lastRead + QByteArray("\0x", 2) +
                   u32(2) + u32(1) + QByteArray("\1\0", 2)),
         true},
        {"width", frame(journal::kLastReadKind, target,
                        u32(1) + u32(std::uint32_t(lastRead.size())) + lastRead + u32(0x80000002) +
                            u32(1) + QByteArray("\1\0", 2)),
         true},
        {"run count wraps", frame(journal::kSaveKind, target, u64(std::uint64_t(1) << 60) +
                                                            u64(240) + u64(240), record),
         false},
        {"run end wraps", frame(journal::kSaveKind, target, u64(1) + u64(16) + u64(~std::uint64_t(0) - 7),
                                record),
         false},
        {"run past the file", frame(journal::kSaveKind, target, u64(1) + u64(std::uint64_t(1) << 40) +
                                                              u64(240), record),
         false},
        {"run longer than the data", frame(journal::kSaveKind, target, u64(1) + u64(240) + u64(480),
                                           record),
         false},
        {"unknown kind", frame(7, target, u64(0)), false},
    };
    ASSERT_EQ(cases[0].journal.size(), 80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = c.lastReadKind ? QFile::decodeName(lastReadJournalPath(userPath()))
                                          : journalFile();
        ASSERT_NO_FATAL_FAILURE(recoverFrom(c.journal, at));
        EXPECT_EQ(userFile(), torn);
        EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), counting(20));
        EXPECT_FALSE(QFileInfo::exists(at));
        ASSERT_TRUE(writeFile(state.settings.userBbs, torn));
        ASSERT_TRUE(writeFile(path("dir/LASTREAD.BBS"), counting(20)));
    }
}

// What the next start says of a save cut short, and what becomes of its journal.
TEST_F(JournalTest, ASaveCutShortIsReportedAtLoadWhenTheFileMayBeTorn) {
    struct Case {
        const char* name;
        std::function<QByteArray()> journal;
        bool diskFull;             // the replay's writes fail
        QByteArray expected;       // 'T' torn, 'S' saved
        const char* notice;        // empty: none
        bool journalKept;
    };
    const Case cases[] = {
        {"whole", [this] { return saveJournal(); }, false, "S", "", false},
        {"whole, no backup", [this] { return saveJournal(0); }, false, "S",
         "could not be made for that save", false},
        {"unfinished",
         [this] { return saveJournal().chopped(journal::kTrailerSize); }, false,
         "T", "", false},
        {"damaged",
         [this] {
             QByteArray j = saveJournal();
             j[200] = char(j[200] ^ 0x10);
             return j;
         },
         false, "T", "was damaged, so it was removed without being carried out", false},
        {"cannot be completed", [this] { return saveJournal(); }, true, "T",
         "could not be completed now either (No space left on device)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tornBoard();
        ASSERT_TRUE(writeFile(journalFile(), c.journal()));
        if (c.diskFull)
            setFileFaults(FileFaults{"USER.BBS", false, 0});
        const QByteArray now = loadAgain();
        EXPECT_EQ(now, c.expected == "S" ? saved : torn);
        EXPECT_EQ(QFileInfo::exists(journalFile()), c.journalKept);
        if (*c.notice == '\0') {
            EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text.toStdString();
            setFileFaults(std::nullopt);
            continue;
        }
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, kRecoveryNoticeTitle);
        const QString text = ui.shown[0].text;
        EXPECT_TRUE(text.contains(c.notice)) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path("USER.BAK"))))
            << text.toStdString();
        if (c.journalKept) {
            // A save meanwhile would write over records the journal still has to put back.
            EditorState next;
            next.ui = &ui;
            next.settings = state.settings;
            loadUserFile(next);
            next.record(0).set(field::credit, 1);
            refreshEntry(next, 0);
            EXPECT_FALSE(saveUserFile(next));
            EXPECT_TRUE(next.lastStore.error.contains("could not be completed now either"))
                << next.lastStore.error.toStdString();
            setFileFaults(std::nullopt);
            EXPECT_EQ(loadAgain(), saved); // the disk has room again
            EXPECT_FALSE(QFileInfo::exists(journalFile()));
        }
        setFileFaults(std::nullopt);
    }
}

// Runs `work` as a user who may write the user file but not its directory, and answers its
// exit status. As root, in a child process that has given up root; otherwise here, with the
// directory made read-only meanwhile.
int withReadOnlyDirectory(const QString& directory, const QStringList& ownFiles,
                          const std::function<int()>& work) {
    const QByteArray dir = QFile::encodeName(directory);
    if (::geteuid() != 0) {
        ::chmod(dir.constData(), 0555);
        const int status = work();
        ::chmod(dir.constData(), 0755);
        return status;
    }
    constexpr uid_t kNobody = 65534;
    ::chmod(dir.constData(), 0755);
    for (const QString& f : ownFiles)
        if (::chown(QFile::encodeName(f).constData(), kNobody, kNobody) != 0)
            return 90;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            _exit(91);
        _exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST_F(JournalTest, ADirectoryThatRefusesTheJournalSendsItToTheStateDirectory) {
    const StateHome home(path("state-home"));
    tornBoard();
    ASSERT_TRUE(writeFile(state.settings.userBbs, before));
    ASSERT_TRUE(QFile::remove(path("USER.BAK")));
    load(before);
    state.record(1).set(field::credit, 4242);
    state.record(1).setText(field::location, "Saved");
    refreshEntry(state, 1);
    const QString stateJournal = QFile::decodeName(stateJournalPath(userFileIdentity()));
    ASSERT_TRUE(stateJournal.startsWith(path("state-home/zarnpm/")));
    const QStringList ours = {state.settings.userBbs, path("state-home")};

    // A save goes on; its journal goes to the state directory and is removed from there.
    EXPECT_EQ(withReadOnlyDirectory(dir.path(), ours,
                                    [&] {
                                        return saveUserFile(state) &&
                                                       !QFileInfo::exists(stateJournal)
                                                   ? 0
                                                   : 1;
                                    }),
              0);
    EXPECT_EQ(userFile(), saved);
    EXPECT_FALSE(QFileInfo::exists(journalFile()));

    // A save whose writes in place fail keeps its journal there, and the next start, which
    // looks in both places, completes it.
    ASSERT_TRUE(writeFile(state.settings.userBbs, before));
    load(before);
    state.record(1).set(field::credit, 4242);
    state.record(1).setText(field::location, "Saved");
    refreshEntry(state, 1);
    const std::int64_t journalSize = journal::kHeaderSize + 8 + 16 + 240 + journal::kTrailerSize;
    EXPECT_EQ(withReadOnlyDirectory(dir.path(), ours,
                                    [&] {
                                        setFileFaults(FileFaults{"USER.BBS", false, journalSize});
                                        const bool ok = saveUserFile(state);
                                        setFileFaults(std::nullopt);
                                        return !ok && QFileInfo::exists(stateJournal) ? 0 : 1;
                                    }),
              0);
    EXPECT_EQ(userFile(), before);
    EXPECT_EQ(loadAgain(), saved);
    EXPECT_FALSE(QFileInfo::exists(stateJournal));
    EXPECT_TRUE(ui.shown.size() == 1 && ui.shown[0].text.contains("could not be made"))
        << (ui.shown.empty() ? std::string() : ui.shown[0].text.toStdString());
}

} // namespace
