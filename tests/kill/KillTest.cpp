// Kills zarnpm-run at moments spread over a save, a sort and save, and a pack, then starts it
// again as a sysop would: every file of the board is then, byte for byte, as it was before the
// killed run or as a run that was not killed leaves it, and no file of ours is left behind.
#include "AreaFileBuilder.h"
#include "UserFileBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <thread>
#include <map>
#include <chrono>
#include <thread>

#include <sys/resource.h>

using namespace zarn;
using zarn::test::readFile;
using zarn::test::UserFileBuilder;
using zarn::test::writeFile;

namespace {

constexpr int kUsers = 3000;
constexpr int kKillsPerScenario = 12;

using Files = std::map<QString, QByteArray>;

struct Scenario {
    const char* name;
    const char* macro;
};

const Scenario kScenarios[] = {
    {"save of every other user", "n = ZRN_QueryUserCount()\n"
                                 "do i = 1 to n - 1 by 2\n"
                                 "  call ZRN_SetCredit i, 7\n"
                                 "end\n"
                                 "if ZRN_SaveUsers() \\= 'OK' then exit 1\n"},
    {"sort and save", "call ZRN_SortUsers 'ascending', 'name'\n"
                      "if ZRN_SaveUsers() \\= 'OK' then exit 1\n"},
    {"pack and save", "n = ZRN_QueryUserCount()\n"
                      "do i = 0 to n - 1 by 3\n"
                      "  call ZRN_SetCredit i, 9\n"
                      "end\n"
                      "if ZRN_PackUsers() \\= 'OK' then exit 1\n"},
};

class KillTest : public ::testing::TestWithParam<Scenario> {
protected:
    QTemporaryDir root;
    QString original;
    QString work;

    void SetUp() override {
        original = root.filePath("original");
        work = root.filePath("work");
        QDir().mkpath(original + "/max");
        QDir().mkpath(original + "/msg/general");
        // Names in descending order, so that the sort moves every user; every seventh is
        // flagged, so that the pack removes users and clears their lastread slots.
        UserFileBuilder b;
        for (int i = 0; i < kUsers; ++i) {
            UserRecord r = b.add("User " + QByteArray::number(99999 - i));
            r.set(field::lastReadPtr, i);
            r.set(field::credit, i);
            if (i % 7 == 3)
                r.set(field::flags, bit::del);
        }
        ASSERT_TRUE(b.writeTo(original + "/USER.BBS"));
        QByteArray slots2(kUsers * 2, '\0'), slots4(kUsers * 4, '\0');
        for (int k = 0; k < slots2.size(); ++k)
            slots2[k] = char(0x80 | (k & 0x7F));
        for (int k = 0; k < slots4.size(); ++k)
            slots4[k] = char(0x40 | (k & 0x3F));
        ASSERT_TRUE(writeFile(original + "/msg/general/LASTREAD.BBS", slots2));
        ASSERT_TRUE(writeFile(original + "/msg/base.sql", slots4));
        const std::vector<AreaRecord> areas = {
            {0, "GENERAL", 0, QFile::encodeName(work + "/msg/general"), {}},
            {0, "BASE", area::baseFileType, QFile::encodeName(work + "/msg/base"), {}}};
        ASSERT_TRUE(writeFile(original + "/AREA.DAT", test::buildAreaFile(areas, 1200)));
        ASSERT_TRUE(writeFile(original + "/empty.cmd", "exit 0\n"));
    }

    static Files filesIn(const QString& dir) {
        Files files;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            files[QDir(dir).relativeFilePath(p)] = readFile(p);
        }
        return files;
    }
    void resetWork() {
        QDir(work).removeRecursively();
        for (const auto& [name, bytes] : filesIn(original)) {
            QDir().mkpath(QFileInfo(work + "/" + name).path());
            ASSERT_TRUE(writeFile(work + "/" + name, bytes));
        }
    }
    // Whether a journal or temporary file of ours is in the board directory.
    bool anyOfOurs() const {
        for (const QString& d : {work, work + "/msg", work + "/msg/general"})
            for (const QString& name : QDir(d).entryList(QDir::Files | QDir::Hidden))
                if (name.contains(".zarn-"))
                    return true;
        return false;
    }
    QProcess* start(const QString& macro) {
        auto* p = new QProcess;
        p->setWorkingDirectory(work);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral(ZARNPM_RUN_PATH),
                 {"--user-file", work + "/USER.BBS", "--areas", work + "/AREA.DAT", "--max-dir",
                  work + "/max", work + "/" + macro});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Runs the macro to its end; the time it took in microseconds.
    qint64 runWhole(const QString& macro, int* status = nullptr) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QProcess> p(start(macro));
        EXPECT_TRUE(p->waitForFinished(60000));
        if (status)
            *status = p->exitCode();
        return t.nsecsElapsed() / 1000;
    }
};

TEST_P(KillTest, EveryFileIsOldOrNewAfterTheNextStart) {
    const Scenario& scenario = GetParam();
    ASSERT_TRUE(writeFile(original + "/m.cmd", scenario.macro));
    resetWork();
    const Files before = filesIn(work);
    qint64 startUp = runWhole("empty.cmd");
    startUp = std::min(startUp, runWhole("empty.cmd"));
    int status = -1;
    const qint64 whole = runWhole("m.cmd", &status);
    ASSERT_EQ(status, 0);
    const Files after = filesIn(work);
    ASSERT_NE(after.at("USER.BBS"), before.at("USER.BBS"));

    // Half the kills are spread over the whole run; the other half follow the first file of
    // ours to appear (the backup's temporary file, the journal, the packed file), one after
    // another further into the writes.
    const qint64 from = startUp * 8 / 10;
    const int spread = kKillsPerScenario / 2;
    int oldFiles = 0, newFiles = 0, midWrite = 0;
    for (int k = 0; k < kKillsPerScenario; ++k) {
        SCOPED_TRACE(testing::Message() << "kill " << k);
        resetWork();
        std::unique_ptr<QProcess> p(start("m.cmd"));
        if (k < spread) {
            const qint64 delay = from + (whole - from) * (2 * k + 1) / (2 * spread);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        } else {
            // QProcess learns of the end of its process only when asked, so ask each time
            // round; a run that ends before any file of ours is seen must not spin forever.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!p->waitForFinished(0) && !anyOfOurs() &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            std::this_thread::sleep_for(std::chrono::microseconds(700 * (k - spread)));
        }
        // A finished process has no id any more, and kill(0) would hit this test's own group.
        if (p->state() == QProcess::Running && p->processId() > 0)
            ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished(60000);
        midWrite += anyOfOurs() ? 1 : 0;

        runWhole("empty.cmd"); // the next start
        const Files now = filesIn(work);
        const bool userFileIsNew = now.at("USER.BBS") == after.at("USER.BBS");
        ASSERT_TRUE(userFileIsNew || now.at("USER.BBS") == before.at("USER.BBS"));
        const Files& expected = userFileIsNew ? after : before;
        for (const auto& [name, bytes] : now) {
            ASSERT_TRUE(after.count(name)) << "left behind: " << name.toStdString();
            if (name.endsWith(".BAK")) // made before the user file is touched, and so the
                                       // file before the run whenever the run was completed
                ASSERT_TRUE(bytes == after.at(name) ||
                            (!userFileIsNew && before.count(name) && bytes == before.at(name)));
            else // the lastread files go with the user file
                ASSERT_EQ(bytes, expected.at(name)) << name.toStdString();
        }
        for (const auto& [name, bytes] : expected)
            ASSERT_TRUE(now.count(name) || name.endsWith(".BAK")) << "gone: " << name.toStdString();
        ++(userFileIsNew ? newFiles : oldFiles);
    }
    std::cout << "[ kills    ] " << scenario.name << " (start-up " << startUp / 1000
              << " ms, whole run " << whole / 1000 << " ms): " << kKillsPerScenario << " kills, "
              << midWrite << " of them left a journal or temporary file, " << oldFiles
              << " left the old files, " << newFiles << " the new ones\n";
    RecordProperty("old", oldFiles);
    RecordProperty("new", newFiles);
    RecordProperty("midWrite", midWrite);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, KillTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A file-size limit below what a save writes: the save fails with its error and the runner
// says so, instead of being ended by SIGXFSZ halfway through.
TEST(FileSizeLimit, FailsTheSaveInsteadOfEndingTheRunner) {
    QTemporaryDir dir;
    UserFileBuilder b;
    for (int i = 0; i < 2000; ++i)
        b.add("User " + QByteArray::number(i)).set(field::lastReadPtr, i);
    ASSERT_TRUE(b.writeTo(dir.filePath("USER.BBS")));
    ASSERT_TRUE(writeFile(dir.filePath("m.cmd"), kScenarios[0].macro));
    const QByteArray original = readFile(dir.filePath("USER.BBS"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setChildProcessModifier([] {
        const rlimit limit{100 * 1024, 100 * 1024}; // below the journal of 1,000 records
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(ZARNPM_RUN_PATH), {"--user-file", dir.filePath("USER.BBS"), "--max-dir",
                                              dir.filePath("max"), dir.filePath("m.cmd")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1); // the macro's ZRN_SaveUsers answered ERROR
    EXPECT_TRUE(p.readAllStandardError().contains("File too large"));
    EXPECT_EQ(readFile(dir.filePath("USER.BBS")), original);
}

} // namespace
