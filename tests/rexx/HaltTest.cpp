#include "MacroFixture.h"

#include "rexx/RexxInterpreter.h"

#include <array>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using namespace zarn;
using namespace std::chrono_literals;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

std::array<void (*)(int), 3> dispositions() {
    std::array<void (*)(int), 3> handlers{};
    for (std::size_t k = 0; k < kSignals.size(); ++k) {
        struct sigaction a {};
        sigaction(kSignals[k], nullptr, &a);
        handlers[k] = a.sa_handler;
    }
    return handlers;
}

class Halting : public ::testing::Test {
protected:
    MacroFixture f;
    MacroRun handle;

    void SetUp() override {
        UserFileBuilder b;
        b.add("Ann");
        f.load(b);
    }

    QString macro(const QByteArray& source, const char* name = "m.rexx") {
        const QString path = f.dir.filePath(QString::fromLatin1(name));
        test::writeFile(path, source);
        return path;
    }

    // Starts `path` on a thread of its own and waits until the macro runs; `running` answers
    // its outcome.
    void start(const QString& path) {
        running = std::async(std::launch::async, [this, path] {
            WholeRunContext context(f.state);
            return runMacro(handle, context, path);
        });
        for (int i = 0; i < 500 && !handle.isRunning(); ++i)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(50ms);
    }
    // A macro still running after a failed check is halted, so that no test waits for it.
    void TearDown() override {
        if (!running.valid())
            return;
        for (int i = 0; i < 500 && running.wait_for(10ms) != std::future_status::ready; ++i)
            handle.haltMacro();
        ASSERT_EQ(running.wait_for(0s), std::future_status::ready) << "the macro did not end";
        running.get();
    }
    // Declared last: destroyed first, after TearDown has seen the run end.
    std::future<MacroOutcome> running;
};

TEST_F(Halting, StopsALoopThatCallsNoFunctionAndNothingCarriesOver) {
    const QString loop = macro("do forever\n  nop\nend\n");
    const QString plain = macro("return 'ran' ZRN_QueryName(0)", "plain.rexx");

    start(loop);
    ASSERT_TRUE(handle.isRunning());
    handle.haltMacro();
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    const MacroOutcome halted = running.get();
    EXPECT_TRUE(halted.halted()) << halted.code;
    EXPECT_FALSE(handle.isRunning());

    // No macro runs: a halt request does nothing, now or for the next run.
    handle.haltMacro();
    WholeRunContext context(f.state);
    const MacroOutcome next = runMacro(handle, context, plain);
    EXPECT_TRUE(next.normal()) << next.code;
    EXPECT_EQ(next.result.value_or(""), "ran Ann");
}

TEST_F(Halting, StopsALoopThatCallsFunctions) {
    start(macro("do forever\n  x = ZRN_QueryName(0) ZRN_QueryUserCount()\nend\n"));
    handle.haltMacro();
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(running.get().halted());
}

TEST_F(Halting, AHaltTheMacroTrapsDoesNotReachTheNextMacroOnTheThread) {
    const QString trapping =
        macro("signal on halt\ndo forever\n  nop\nend\nhalt:\nreturn 'trapped'\n");
    std::future<MacroOutcome> running = std::async(std::launch::async, [&] {
        WholeRunContext context(f.state);
        std::future<MacroOutcome> inner; // the same worker thread runs both macros
        MacroRun own;
        std::thread halter([&] {
            for (int i = 0; i < 500 && !own.isRunning(); ++i)
                std::this_thread::sleep_for(2ms);
            std::this_thread::sleep_for(50ms);
            own.haltMacro();
        });
        const MacroOutcome first = runMacro(own, context, trapping);
        halter.join();
        EXPECT_TRUE(first.normal());
        EXPECT_EQ(first.result.value_or(""), "trapped");
        return runMacro(own, context, macro("do i = 1 to 20000\nend\nreturn i", "count.rexx"));
    });
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    const MacroOutcome second = running.get();
    EXPECT_TRUE(second.normal()) << second.code;
    EXPECT_EQ(second.result.value_or(""), "20001");
}

TEST_F(Halting, ASignalToTheProcessHaltsTheMacroRunningOnAnotherThread) {
    start(macro("do forever\nend\n"));
    ASSERT_TRUE(handle.isRunning());
    ::kill(::getpid(), SIGTERM);
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(running.get().halted());
}

TEST_F(Halting, ASignalToTheProcessHaltsAMacroOnAnotherThreadWhileItCallsFunctions) {
    start(macro("do forever\n  n = ZRN_QueryUserCount()\nend\n", "calls.rexx"));
    ASSERT_TRUE(handle.isRunning());
    ::kill(::getpid(), SIGINT);
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(running.get().halted());
}

// Raises a halt signal on the macro's own thread, as a halt that arrives during the call does.
int haltDuringCall(const MacroArgs&, MacroResult& result) {
    pthread_kill(pthread_self(), SIGINT);
    result.set("late");
    return 0;
}

TEST_F(Halting, AHaltAfterTheLastClauseDoesNotStopTheNextMacro) {
    ASSERT_TRUE(rexx::registerExtraFunction("TEST_HALTDURINGCALL", haltDuringCall));
    const MacroOutcome first = f.run("return TEST_HALTDURINGCALL()");
    rexx::deregisterExtraFunction("TEST_HALTDURINGCALL");
    // Whether the interpreter still saw the halt or not, the next macro runs to its end.
    EXPECT_TRUE(first.normal() || first.halted()) << first.code;
    const MacroOutcome next = f.run("do i = 1 to 100\nend\nreturn i");
    EXPECT_TRUE(next.normal()) << next.code;
    EXPECT_EQ(next.result.value_or(""), "101");
}

TEST_F(Halting, SignalDispositionsAreRestoredAfterEveryRun) {
    const auto before = dispositions();
    // A fresh thread: the interpreter sets up its own handlers on its first call there.
    std::async(std::launch::async, [&] { return f.run("return 1"); }).get();
    EXPECT_EQ(dispositions(), before);
    f.run("say ZRN_QueryName(0) 'on the test thread'");
    EXPECT_EQ(dispositions(), before);
}

// Regina's traceback of an error more than about 20 calls deep writes past the end of its own
// trace buffer, which AddressSanitizer reports (in libregina, also from the regina program):
// an untrapped halt deep in a recursion is not run under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReginaTracebackOverflows = true;
#else
constexpr bool kReginaTracebackOverflows = false;
#endif

// Regina bounds neither the nesting of calls nor its own stack: a macro that recurses without
// end is stopped at the stack bound and ends as REXX error 11, also when it traps the halt,
// and the next macro runs as usual.
TEST_F(Halting, ARecursionWithoutEndEndsAsRexxError11) {
    const struct {
        const char* source;
        bool traps; // the halt: the interpreter then prints no traceback of the calls
    } recursions[] = {
        {"call deeper 1\nexit 0\ndeeper: call deeper arg(1) + 1\nreturn\n", false},
        {"return deeper(1)\ndeeper: return deeper(arg(1) + 1) + 1\n", false},
        {"signal on halt\ncall deeper 1\nexit 0\nhalt: return 'trapped'\n"
         "deeper: call deeper arg(1) + 1\nreturn\n",
         true},
    };
    for (const auto& [source, traps] : recursions) {
        SCOPED_TRACE(source);
        if (!traps && kReginaTracebackOverflows)
            continue;
        const MacroOutcome outcome = f.run(source);
        EXPECT_EQ(outcome.code, kMacroStackFull);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(macroOutcomeMessage(outcome), "REXX Error!\nRexxStart return code = 11.\n\n"
                                                "The file REXX.ERR contains the error cause.\n\n");
    }
    const MacroOutcome next = f.run("'true'\nreturn rc ZRN_QueryName(0)");
    EXPECT_TRUE(next.normal()) << next.code;
    EXPECT_EQ(next.result.value_or(""), "0 Ann");
}

TEST_F(Halting, OutcomeMessagesAndErrorCodes) {
    EXPECT_EQ(f.run("exit 0").code, 0);
    EXPECT_EQ(f.run("x = (1").code, -36);
    EXPECT_EQ(f.run("signal nowhere").code, -16);
    EXPECT_FALSE(macroOutcomeMessage(MacroOutcome{0, {}}));
    EXPECT_EQ(macroOutcomeMessage(MacroOutcome{kMacroHalted, {}}), "REXX Macro halted.");
    EXPECT_EQ(macroOutcomeMessage(MacroOutcome{-35, {}}),
              "REXX Error!\nRexxStart return code = 35.\n\nThe file REXX.ERR contains the error "
              "cause.\n\n");
}

struct ErrorFileCase {
    long code;
    bool kept;
};

class ErrorFileRule : public ::testing::TestWithParam<ErrorFileCase> {};

TEST_P(ErrorFileRule, IsCreatedAnewAndKeptOnlyAfterAnError) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("REXX.ERR"));
    ASSERT_TRUE(test::writeFile(path, "old error of an earlier run"));
    MacroErrorFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(test::readFile(path).isEmpty());
    ASSERT_EQ(::write(file.descriptor(), "Error 35", 8), 8);
    file.finish(MacroOutcome{GetParam().code, {}});
    EXPECT_EQ(QFile::exists(path), GetParam().kept);
    if (GetParam().kept) {
        EXPECT_EQ(test::readFile(path), "Error 35");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorFileRule,
                         ::testing::Values(ErrorFileCase{0, false}, ErrorFileCase{-4, false},
                                           ErrorFileCase{-35, true}, ErrorFileCase{-40, true}));

TEST(ErrorFile, ThatCannotBeCreatedLetsTheRunGoOn) {
    MacroErrorFile file(QStringLiteral("/nonexistent-dir/REXX.ERR"));
    EXPECT_FALSE(file.open());
    EXPECT_EQ(file.descriptor(), -1);
    file.finish(MacroOutcome{-35, {}});
}

} // namespace
