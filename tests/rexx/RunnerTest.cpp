#include "ProgramRun.h"
#include "SampleBoard.h"
#include "UserFileBuilder.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarn;
using namespace std::chrono_literals;
using zarn::test::RunResult;
using zarn::test::UserFileBuilder;

namespace {

// The runner in a directory of its own, holding USER.BBS with three users.
class Runner : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString userFile;

    void SetUp() override {
        userFile = dir.filePath(QStringLiteral("USER.BBS"));
        UserFileBuilder b;
        b.add("Ann").set(field::credit, 5);
        b.add("Ben");
        b.add("Cid");
        ASSERT_TRUE(b.writeTo(userFile));
    }

    QString macro(const QByteArray& source, const QString& name = QStringLiteral("m.cmd")) {
        const QString path = dir.filePath(name);
        test::writeFile(path, source);
        return path;
    }

    RunResult run(const QStringList& args, const QByteArray& input = {},
                  const std::optional<QProcessEnvironment>& env = std::nullopt) {
        return test::runProgram(QStringLiteral(ZARNPM_RUN_PATH), args, dir.path(), input, env);
    }
};

// This environment with the locale `locale` for every category.
QProcessEnvironment inLocale(const QString& locale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

struct StatusCase {
    const char* source;
    int status;
};

class RunnerStatus : public Runner, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RunnerStatus, FollowsTheMacrosEnd) {
    const RunResult r = run({QStringLiteral("--user-file"), userFile, macro(GetParam().source)});
    EXPECT_EQ(r.status, GetParam().status) << GetParam().source << "\n" << r.err.constData();
}

const StatusCase kStatuses[] = {
    {"exit 7", 7},
    {"exit 0", 0},
    {"exit 63", 63},
    {"exit 64", 0},
    {"exit -1", 0},
    {"exit 'abc'", 0},
    {"exit 2.0", 2},
    {"exit 2.5", 0},
    {"exit", 0},
    {"say 'hi'", 0},
    {"x = (1", 70},
    {"signal nowhere", 70},
    {"x = ZRN_QueryName(1, 2)", 70},
};

INSTANTIATE_TEST_SUITE_P(Table, RunnerStatus, ::testing::ValuesIn(kStatuses));

TEST_F(Runner, ArgumentsPullAndSayUseTheProcessHandles) {
    const RunResult r = run({QStringLiteral("--user-file"), userFile,
                             macro("parse arg a\nsay '['a']'\npull line\nsay line "
                                   "ZRN_QueryUserCount() ZRN_QueryName(2)\n"
                                   "say ZRN_QuerySelectedUser() ZRN_ClearWindow()"),
                             QStringLiteral("one"), QStringLiteral("two  three")},
                            "hello there\n");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "[one two  three]\nHELLO THERE 3 Cid\nERROR ERROR\n");
}

// "Müller" as the user file holds it (0x81), and as the locale writes it.
TEST_F(Runner, SayAndPullConvertBetweenTheCodePageAndTheLocale) {
    UserFileBuilder b;
    b.add("M\x81ller");
    ASSERT_TRUE(b.writeTo(userFile));
    const QString echo = macro("say ZRN_QueryName(0)\nparse pull line\n"
                               "say c2x(line) ZRN_QueryIndex(word(line, 1))\n"
                               "say 'tab'd2c(9)'esc'd2c(27)'[1m box' d2c(201)d2c(205)d2c(187)");
    const RunResult r = run({QStringLiteral("--user-file"), userFile, echo},
                            "M\xC3\xBCller \xE2\x82\xAC\n", inLocale(QStringLiteral("C.UTF-8")));
    EXPECT_EQ(r.status, 0) << r.err.constData();
    // A character the code page lacks (the euro) reaches the macro as "?".
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("M\u00FCller\n4D816C6C6572203F 0\ntab\tesc\x1B[1m box "
                             "\u2554\u2550\u2557\n"));

    const RunResult raw =
        run({QStringLiteral("--raw"), QStringLiteral("--user-file"), userFile, echo}, "M\x81ller\n",
            inLocale(QStringLiteral("C.UTF-8")));
    EXPECT_EQ(raw.status, 0) << raw.err.constData();
    EXPECT_EQ(raw.out, "M\x81ller\n4D816C6C6572 0\ntab\tesc\x1B[1m box \xC9\xCD\xBB\n");
}

// The locale's own character set: ASCII with "?" in the C and POSIX locales, whatever Qt
// takes for the system's.
TEST_F(Runner, OutputIsInTheLocalesCharacterSet) {
    UserFileBuilder b;
    b.add("M\x81ller");
    ASSERT_TRUE(b.writeTo(userFile));
    const QString say = macro("say ZRN_QueryName(0) d2c(201)d2c(205)d2c(187) 'ok'");
    const std::pair<const char*, QByteArray> cases[] = {
        {"C", "M?ller ??? ok\n"},
        {"POSIX", "M?ller ??? ok\n"},
        {"C.UTF-8", "M\xC3\xBCller \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 ok\n"},
    };
    for (const auto& [locale, expected] : cases) {
        const RunResult r = run({QStringLiteral("--user-file"), userFile, say}, {},
                                inLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(r.status, 0) << locale << r.err.constData();
        EXPECT_EQ(r.out, expected) << locale;
    }
    // Messages too: a user file named with an accent, in the C locale.
    const RunResult err = run(
        {QStringLiteral("--user-file"), dir.filePath(QString::fromUtf8("N\xC3\x84ME.BBS")), say},
        {}, inLocale(QStringLiteral("C")));
    EXPECT_EQ(err.status, 66);
    EXPECT_TRUE(err.err.contains("N?ME.BBS")) << err.err.constData();
}

// Characters the code page cannot hold reach the macro as "?", and the run says so once.
TEST_F(Runner, ReplacedInputIsCountedOnceOnStandardError) {
    const QString pull = macro("parse pull a\nparse pull b\nsay c2x(a) c2x(b)");
    const RunResult r = run({QStringLiteral("--user-file"), userFile, pull},
                            "5 \xE2\x82\xAC ?\n\xFF!\n", inLocale(QStringLiteral("C.UTF-8")));
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "35203F203F 3F21\n"); // the typed "?" is not counted
    EXPECT_EQ(
        r.err.count("zarnpm-run: 2 characters the user file cannot hold were replaced by ?\n"), 1)
        << r.err.constData();

    const RunResult clean = run({QStringLiteral("--user-file"), userFile, pull}, "M\xC3\xBCller\n",
                                inLocale(QStringLiteral("C.UTF-8")));
    EXPECT_EQ(clean.out, "4D816C6C6572 \n");
    EXPECT_FALSE(clean.err.contains("replaced")) << clean.err.constData();
    // Raw input is the macro's as it is.
    const RunResult raw =
        run({QStringLiteral("--raw"), QStringLiteral("--user-file"), userFile, pull}, "\xE2\n",
            inLocale(QStringLiteral("C.UTF-8")));
    EXPECT_EQ(raw.out, "E2 \n");
    EXPECT_FALSE(raw.err.contains("replaced")) << raw.err.constData();
}

// Output lost to a full disk is an error, with and without conversion, and so is a message
// that cannot be written.
TEST_F(Runner, AWriteErrorOnTheStandardHandlesEndsWith74) {
    const QString say = macro("do i = 1 to 3\n  say 'line' i\nend\nexit 5");
    for (const bool raw : {false, true}) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        QStringList args{QStringLiteral("--user-file"), userFile, say};
        if (raw)
            args.prepend(QStringLiteral("--raw"));
        p.start(QStringLiteral(ZARNPM_RUN_PATH), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 74) << raw;
        EXPECT_TRUE(p.readAllStandardError().endsWith(
            "zarnpm-run: cannot write to standard output: No space left on device\n"))
            << raw;
    }
    // On a sample board nothing is said on standard error unless the macro fails.
    const QString board = dir.filePath(QStringLiteral("board"));
    ASSERT_TRUE(writeSampleBoard(board, {20, 2, 1}, nullptr));
    for (const QByteArray source : {QByteArray("say 'fine'"), QByteArray("signal nowhere")}) {
        QProcess p;
        p.setWorkingDirectory(board);
        p.setStandardErrorFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(ZARNPM_RUN_PATH), {macro(source)});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), source.startsWith("signal") ? 74 : 0) << source.constData();
    }
}

TEST_F(Runner, MegabytesOfOutputArriveWholeAndPullSeesTheEndOfTheInput) {
    const RunResult r =
        run({QStringLiteral("--user-file"), userFile,
             macro("do i = 1 to 60000\n  say right(i, 6) copies('\x81', 60)\nend\n"
                   "parse pull a\nparse pull b\nsay '['a || '][' || b || ']' lines()")},
            "only line\n", inLocale(QStringLiteral("C.UTF-8")));
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 60002);
    EXPECT_EQ(lines[59999], " 60000 " + QByteArray("\xC3\xBC").repeated(60));
    EXPECT_EQ(lines[60000], "[only line][] 0");
}

TEST_F(Runner, ErrorsGoToStandardError) {
    const RunResult r =
        run({QStringLiteral("--user-file"), userFile, macro("say 'a'\nsignal nowhere")});
    EXPECT_EQ(r.status, 70);
    EXPECT_EQ(r.out, "a\n");
    EXPECT_TRUE(r.err.contains("Error 16")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("REXX.ERR"))));
}

// A macro that calls itself without end is stopped as REXX error 11 instead of ending the
// runner with SIGSEGV.
TEST_F(Runner, ARecursionWithoutEndEndsAsRexxError11) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "Regina's traceback of a halt this deep writes past its own trace buffer";
#endif
    const RunResult r = run({QStringLiteral("--user-file"), userFile,
                             macro("call deeper 1\nexit 0\ndeeper: call deeper arg(1) + 1\n")});
    EXPECT_EQ(r.status, 70) << r.err.right(400).constData();
    EXPECT_TRUE(r.err.contains("Error 11 running")) << r.err.right(400).constData();
    EXPECT_TRUE(r.err.contains("the macro ended with REXX error 11"));
}

TEST_F(Runner, SettingsComeFromTheProfileInTheCurrentDirectory) {
    {
        QSettings ini(dir.filePath(QStringLiteral("ZARNPM.INI")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ZARNPM/Version"), QStringLiteral("1.02B"));
        ini.setValue(QStringLiteral("ZARNPM/UserBBS"), userFile);
        ini.setValue(QStringLiteral("ZARNPM/MaxDir"), dir.path());
    }
    const RunResult r = run({macro("say ZRN_QueryUserCount() ZRN_QueryName(0)")});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "3 Ann\n");
}

TEST_F(Runner, AnOptionOverridesTheProfile) {
    const QString other = dir.filePath(QStringLiteral("OTHER.BBS"));
    UserFileBuilder b;
    b.add("Zoe");
    ASSERT_TRUE(b.writeTo(other));
    const QString profile = dir.filePath(QStringLiteral("board.ini"));
    {
        QSettings ini(profile, QSettings::IniFormat);
        ini.setValue(QStringLiteral("ZARNPM/UserBBS"), userFile);
    }
    const RunResult r = run({QStringLiteral("--profile"), profile, QStringLiteral("--user-file"),
                             other, macro("say ZRN_QueryName(0)")});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "Zoe\n");
}

struct UnusableCase {
    const char* what;
    QStringList args; // {MACRO} stands for a working macro
};

class RunnerCannotUse : public Runner, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(RunnerCannotUse, EndsWith66AndSaysWhy) {
    QStringList args;
    const QString fifo = dir.filePath(QStringLiteral("FIFO"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& a : GetParam().args)
        args << (a == QLatin1String("{MACRO}")   ? macro("say 'ran'")
                 : a == QLatin1String("{USERS}") ? userFile
                 : a == QLatin1String("{FIFO}")  ? fifo
                                                 : a);
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 66) << GetParam().what;
    EXPECT_TRUE(r.out.isEmpty()) << GetParam().what;
    EXPECT_TRUE(r.err.startsWith("zarnpm-run: ")) << r.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerCannotUse,
    ::testing::Values(UnusableCase{"missing macro", {"--user-file", "{USERS}", "nosuch.cmd"}},
                      UnusableCase{"macro is a directory", {"--user-file", "{USERS}", "."}},
                      UnusableCase{"missing user file", {"--user-file", "nosuch.bbs", "{MACRO}"}},
                      UnusableCase{"default user file missing", {"{MACRO}"}},
                      UnusableCase{"named profile missing", {"--profile", "nosuch.ini", "{MACRO}"}},
                      UnusableCase{"user file is a FIFO", {"--user-file", "{FIFO}", "{MACRO}"}},
                      UnusableCase{"profile is a FIFO", {"--profile", "{FIFO}", "{MACRO}"}}));

TEST_F(Runner, AFailedLoadSaysWhyInTheSystemsWords) {
    const QString fifo = dir.filePath(QStringLiteral("FIFO"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString missing = dir.filePath(QStringLiteral("NOSUCH.BBS"));
    const std::pair<QString, const char*> cases[] = {
        {missing, "NOSUCH.BBS: No such file or directory"},
        {fifo, "FIFO: not a regular file"},
        {dir.path(), ": not a regular file"},
    };
    for (const auto& [users, reason] : cases) {
        const RunResult r = run({QStringLiteral("--user-file"), users, macro("say 'ran'")});
        EXPECT_EQ(r.status, 66) << reason;
        // One line, the reason: no message box title.
        EXPECT_TRUE(r.err.startsWith("zarnpm-run: cannot load the user file "))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains(reason)) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
    const RunResult areas = run({QStringLiteral("--user-file"), userFile, QStringLiteral("--areas"),
                                 missing, macro("say 'ran'")});
    EXPECT_EQ(areas.status, 0);
    EXPECT_TRUE(areas.err.contains("NOSUCH.BBS: No such file or directory"))
        << areas.err.constData();
}

TEST_F(Runner, AreaDataInAFifoIsReportedAndTheMacroStillRuns) {
    const QString fifo = dir.filePath(QStringLiteral("AREA.DAT"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const RunResult r = run({QStringLiteral("--user-file"), userFile, QStringLiteral("--areas"),
                             fifo, macro("say 'ran'")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ran\n");
    EXPECT_TRUE(r.err.contains("message area data")) << r.err.constData();
}

TEST_F(Runner, UnsavedChangesAreDiscardedWithAWarning) {
    const QByteArray before = test::readFile(userFile);
    const RunResult r = run({QStringLiteral("--user-file"), userFile,
                             macro("call ZRN_SetName 0, 'Changed'\nsay ZRN_QueryName(0)")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Changed\n");
    EXPECT_TRUE(r.err.contains("discarded")) << r.err.constData();
    EXPECT_EQ(test::readFile(userFile), before);
}

TEST_F(Runner, SaveKeepsTheChangesOfANormalEnd) {
    const QByteArray before = test::readFile(userFile);
    const RunResult r = run({QStringLiteral("--save"), QStringLiteral("--user-file"), userFile,
                             macro("call ZRN_SetName 1, 'Bert'\nexit 3")});
    EXPECT_EQ(r.status, 3) << r.err.constData();
    EXPECT_FALSE(r.err.contains("discarded")) << r.err.constData();
    const QByteArray after = test::readFile(userFile);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.mid(kFullRecordLength, 5), QByteArray("Bert\0", 5));
    EXPECT_EQ(test::readFile(dir.filePath(QStringLiteral("USER.BAK"))), before);
}

TEST_F(Runner, SaveSkipsTheChangesOfAFailedMacro) {
    const QByteArray before = test::readFile(userFile);
    const RunResult r = run({QStringLiteral("--save"), QStringLiteral("--user-file"), userFile,
                             macro("call ZRN_SetName 1, 'Bert'\nsignal nowhere")});
    EXPECT_EQ(r.status, 70);
    EXPECT_TRUE(r.err.contains("discarded")) << r.err.constData();
    EXPECT_EQ(test::readFile(userFile), before);
}

TEST_F(Runner, ASaveThatFailsEndsWith74) {
    // The macro replaces the user file by a directory behind the runner's back.
    const RunResult r = run({QStringLiteral("--save"), QStringLiteral("--user-file"), userFile,
                             macro("'rm -f USER.BBS'\n'mkdir USER.BBS'\n"
                                   "call ZRN_SetName 1, 'Bert'\nexit 0")});
    EXPECT_EQ(r.status, 74) << r.err.constData();
    EXPECT_TRUE(r.err.contains("could not save")) << r.err.constData();
}

TEST_F(Runner, RunsAgainstASampleBoardAndWarnsAboutMissingAreas) {
    const QString board = dir.filePath(QStringLiteral("board"));
    ASSERT_TRUE(writeSampleBoard(board, {50, 6, 3}, nullptr));
    const QString profile = board + QStringLiteral("/ZARNPM.INI");
    const QString count = macro("say ZRN_QueryUserCount()");
    const RunResult ok = run({QStringLiteral("--profile"), profile, count});
    EXPECT_EQ(ok.status, 0) << ok.err.constData();
    EXPECT_EQ(ok.out, "50\n");
    EXPECT_TRUE(ok.err.isEmpty()) << ok.err.constData();

    const RunResult warned = run({QStringLiteral("--profile"), profile, QStringLiteral("--areas"),
                                  dir.filePath(QStringLiteral("NOAREA.DAT")), count});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, "50\n");
    EXPECT_TRUE(warned.err.startsWith("zarnpm-run: ")) << warned.err.constData();
}

TEST_F(Runner, HelpAndVersionAnswer) {
    for (const char* option : {"--help", "-h"}) {
        const RunResult help = run({QString::fromLatin1(option)});
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_TRUE(help.out.contains("EXIT STATUS")) << option;
        EXPECT_TRUE(help.out.contains("--max-dir")) << option;
        EXPECT_TRUE(help.out.contains("* * *")) << option;
    }
    const RunResult version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("zarnpm-run"));
}

struct CommandLineCase {
    const char* what;
    QStringList args; // {USERS} stands for the user file, {MACRO} for a macro saying its ARG
    int status;
    QByteArray out; // checked when the status is 0
};

class RunnerCommandLine : public Runner, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(RunnerCommandLine, ParsesAsUsual) {
    const QString echo = macro("parse arg a\nsay '['a']' ZRN_QueryUserCount()");
    QStringList args;
    for (const QString& a : GetParam().args) {
        QString word = a;
        word.replace(QLatin1String("{USERS}"), userFile).replace(QLatin1String("{MACRO}"), echo);
        args << word;
    }
    const RunResult r = run(args);
    EXPECT_EQ(r.status, GetParam().status) << GetParam().what << "\n" << r.err.constData();
    if (GetParam().status == 0) {
        EXPECT_EQ(r.out, GetParam().out) << GetParam().what;
    } else {
        EXPECT_TRUE(r.out.isEmpty()) << GetParam().what;
        EXPECT_TRUE(r.err.startsWith("zarnpm-run: ")) << r.err.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerCommandLine,
    ::testing::Values(
        CommandLineCase{
            "value as the next word", {"--user-file", "{USERS}", "{MACRO}"}, 0, "[] 3\n"},
        CommandLineCase{"value after =", {"--user-file={USERS}", "{MACRO}"}, 0, "[] 3\n"},
        CommandLineCase{"the macro's own arguments look like options",
                        {"--user-file={USERS}", "{MACRO}", "-h", "--save", "--", "x  y"},
                        0,
                        "[-h --save -- x  y] 3\n"},
        CommandLineCase{
            "-- before the macro", {"--user-file={USERS}", "--", "{MACRO}", "a"}, 0, "[a] 3\n"},
        CommandLineCase{"unknown option", {"--bogus", "{MACRO}"}, 64, {}},
        CommandLineCase{"unknown short option", {"-x", "{MACRO}"}, 64, {}},
        CommandLineCase{"an option after the macro is its argument",
                        {"--user-file={USERS}", "{MACRO}", "--user-file"},
                        0,
                        "[--user-file] 3\n"},
        CommandLineCase{"value missing at the end", {"--user-file"}, 64, {}},
        CommandLineCase{"value of a flag", {"--save=yes", "{MACRO}"}, 64, {}},
        CommandLineCase{"no macro", {"--user-file={USERS}"}, 64, {}},
        CommandLineCase{"nothing", {}, 64, {}}));

// A halt signal ends the run with 130, also while the macro waits in PULL or loops.
class RunnerHalt : public Runner, public ::testing::WithParamInterface<int> {};

TEST_P(RunnerHalt, EndsWith130) {
    for (const QByteArray& source : {QByteArray("do forever\nend"), QByteArray("pull x\nexit 5")}) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(ZARNPM_RUN_PATH),
                {QStringLiteral("--user-file"), userFile,
                 macro(source + "\n", QStringLiteral("halt.cmd"))});
        ASSERT_TRUE(p.waitForStarted());
        std::this_thread::sleep_for(300ms);
        ::kill(pid_t(p.processId()), GetParam());
        ASSERT_TRUE(p.waitForFinished(10000)) << source.constData();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 130) << source.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, RunnerHalt, ::testing::Values(SIGINT, SIGTERM));

// A halt signal that waits while the user file loads ends the run with 130 before the macro.
TEST_P(RunnerHalt, DuringTheLoadEndsWith130) {
    const QByteArray program = ZARNPM_RUN_PATH;
    const QByteArray users = userFile.toLocal8Bit();
    const QByteArray source = macro("say 'ran'").toLocal8Bit();
    const QByteArray directory = dir.path().toLocal8Bit();
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--user-file"),
                          const_cast<char*>(users.constData()),
                          const_cast<char*>(source.constData()), nullptr};
    const int signal = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal is blocked and waiting when the runner starts, as if it had come during
        // its load.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        ::kill(::getpid(), signal);
        if (::chdir(directory.constData()) == 0)
            ::execv(program.constData(), argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
}

} // namespace
