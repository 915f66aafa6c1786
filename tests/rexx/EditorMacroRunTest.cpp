#include "MacroFixture.h"

#include "rexx/EditorMacroRun.h"
#include "rexx/MacroStreams.h"
#include "rexx/PendingOutput.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>

using namespace zarn;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

// An output window without a window: it gathers the output and types scripted lines. The run
// calls it on its own thread; the test reads `shown`, `outcome` and `clears` once the run has
// ended, and may wait for the window and type into it meanwhile.
class GatheringView : public MacroOutputView {
public:
    bool showable = true;
    QByteArray shown; // what reached the "pane"
    QString outcome;  // the kept outcome line
    int clears = 0;

    bool openOutput(PendingOutput& o, int inputFd) override {
        if (!showable)
            return false;
        const std::lock_guard lock(m_lock);
        m_output = &o;
        m_input = inputFd;
        m_changed.notify_all();
        return true;
    }
    bool clearOutput() override {
        ++clears;
        const std::lock_guard lock(m_lock);
        m_output->discard();
        shown.clear();
        return true;
    }
    void closeOutput(const QString& line) override {
        const std::lock_guard lock(m_lock);
        shown += m_output->takeAll();
        outcome = line;
        m_output = nullptr;
        m_input = -1;
    }
    // Waits up to five seconds for the window to open; false when it did not.
    bool waitUntilOpen() {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_output != nullptr; });
    }
    // Types a line while the window is open; false when it is not.
    bool type(const QByteArray& line) {
        const std::lock_guard lock(m_lock);
        return m_input >= 0 && writeWhole(m_input, line.constData(), line.size());
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    PendingOutput* m_output = nullptr;
    int m_input = -1;
};

// REXX.ERR lives in the current directory, as in the editor.
class EditorMacroRun : public ::testing::Test {
protected:
    MacroFixture f;
    QString previousDir;
    MacroRun handle;
    GatheringView view;

    void SetUp() override {
        UserFileBuilder b;
        b.add("Ann");
        f.load(b);
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(f.dir.path()));
        ASSERT_TRUE(test::writeFile(QStringLiteral("REXX.ERR"), "left from an earlier run"));
    }
    // A macro still running (after a failed check) is halted, so that no test waits for it.
    void TearDown() override {
        if (running.valid()) {
            for (int i = 0; i < 500 && running.wait_for(std::chrono::milliseconds(10)) !=
                                           std::future_status::ready;
                 ++i) {
                handle.haltMacro();
                view.type("\n"); // for a PULL that a halt does not end
            }
            ASSERT_EQ(running.wait_for(std::chrono::seconds(0)), std::future_status::ready)
                << "the macro did not end";
            running.get();
        }
        QDir::setCurrent(previousDir);
    }

    std::optional<MacroOutcome> run(const QByteArray& source) {
        test::writeFile(QStringLiteral("m.cmd"), source);
        return runEditorMacro(f.state, handle, view, QStringLiteral("m.cmd"));
    }
    // Runs `source` on a thread of its own; `running` answers its outcome.
    void start(const QByteArray& source) {
        running = std::async(std::launch::async, [this, source] { return run(source); });
    }
    // Declared last: destroyed first, after TearDown has seen the run end.
    std::future<std::optional<MacroOutcome>> running;
};

TEST_F(EditorMacroRun, NormalEndShowsNothingAndLeavesNoErrorFile) {
    const auto outcome = run("call ZRN_SetName 0, 'Anne'\nexit 0");
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->normal());
    EXPECT_TRUE(f.ui.shown.empty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("REXX.ERR")));
    EXPECT_EQ(f.state.modified, 1);
    EXPECT_EQ(view.outcome, "REXX Macro ended.");
}

TEST_F(EditorMacroRun, AnErrorIsReportedAndItsCauseKeptInTheErrorFile) {
    const auto outcome = run("x = (1");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->code, -36);
    ASSERT_EQ(f.ui.shown.size(), 1u);
    EXPECT_EQ(f.ui.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(f.ui.shown[0].title, "Zarn/PM Professional");
    EXPECT_EQ(f.ui.shown[0].text, "REXX Error!\nRexxStart return code = 36.\n\nThe file REXX.ERR "
                                  "contains the error cause.\n\n");
    const QByteArray cause = test::readFile(QStringLiteral("REXX.ERR"));
    EXPECT_TRUE(cause.contains("Error 36")) << cause.constData();
    EXPECT_FALSE(cause.contains("earlier run"));
    EXPECT_EQ(view.shown, ""); // the error text goes to REXX.ERR only
    // The window's outcome line, then what REXX.ERR holds.
    EXPECT_EQ(view.outcome, "REXX Error! RexxStart return code = 36. The file REXX.ERR contains "
                            "the error cause.\n\n" +
                                QString::fromLocal8Bit(cause).trimmed());
}

TEST_F(EditorMacroRun, AHaltIsReportedAndLeavesNoErrorFile) {
    start("do forever\nend");
    for (int i = 0; i < 500 && !handle.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    handle.haltMacro();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto outcome = running.get();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->halted());
    ASSERT_EQ(f.ui.shown.size(), 1u);
    EXPECT_EQ(f.ui.shown[0].text, "REXX Macro halted.");
    EXPECT_FALSE(QFile::exists(QStringLiteral("REXX.ERR")));
    EXPECT_EQ(view.outcome, "REXX Macro halted.");
}

// The editor's run of a macro that calls itself without end: a REXX error, reported as any
// other, and the editor goes on.
TEST_F(EditorMacroRun, ARecursionWithoutEndIsReportedAsRexxError11) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "Regina's traceback of a halt this deep writes past its own trace buffer";
#endif
    const auto outcome = run("call deeper 1\nexit 0\ndeeper: call deeper arg(1) + 1\n");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->code, -11);
    ASSERT_EQ(f.ui.shown.size(), 1u);
    EXPECT_EQ(f.ui.shown[0].text, "REXX Error!\nRexxStart return code = 11.\n\nThe file REXX.ERR "
                                  "contains the error cause.\n\n");
    EXPECT_TRUE(test::readFile(QStringLiteral("REXX.ERR")).contains("Error 11 running"));
    EXPECT_TRUE(run("return ZRN_QueryName(0)")->normal());
}

// F3 (or the editor closing) while the macro waits in PULL: the halt also ends its input.
TEST_F(EditorMacroRun, AHaltEndsAPullThatWaitsForInput) {
    start("parse pull x\nexit 0");
    ASSERT_TRUE(view.waitUntilOpen());
    for (int i = 0; i < 500 && !handle.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into the PULL
    handle.haltMacro();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(running.get()->halted());
}

TEST_F(EditorMacroRun, AMissingFileIsReported) {
    EXPECT_FALSE(runEditorMacro(f.state, handle, view, QStringLiteral("nosuch.cmd")));
    ASSERT_EQ(f.ui.shown.size(), 1u);
    EXPECT_EQ(f.ui.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(f.ui.shown[0].title, "Zarn/PM Professional");
    EXPECT_EQ(f.ui.shown[0].text, "The specified REXX Macro does not exist!");
    EXPECT_TRUE(QFile::exists(QStringLiteral("REXX.ERR")));
}

TEST_F(EditorMacroRun, SayAndPullGoThroughTheWindowAndTheHandlesComeBack) {
    const int stdoutBefore = ::fcntl(1, F_GETFL);
    start("say 'Who?'\nparse pull who\nsay 'Hello' who'!'\n'echo from a command'\nexit 0");
    ASSERT_TRUE(view.waitUntilOpen());
    ASSERT_TRUE(view.type("Ann Smith\r\n"));
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(running.get()->normal());
    EXPECT_EQ(view.shown, "Who?\nHello Ann Smith!\nfrom a command\n");
    EXPECT_EQ(::fcntl(1, F_GETFL), stdoutBefore);
}

TEST_F(EditorMacroRun, ClearWindowDropsWhatCameBeforeIt) {
    const auto outcome = run("say 'gone'\nr = ZRN_ClearWindow()\nsay 'kept' r\nexit 0");
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->normal());
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(view.shown, "kept OK\n");
}

TEST_F(EditorMacroRun, WithoutAWindowTheFunctionsFindNoEditor) {
    view.showable = false;
    const auto outcome = run("return ZRN_QueryName(0) ZRN_ClearWindow()");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result.value_or(""), "ERROR ERROR");
}

TEST_F(EditorMacroRun, MegabytesOfOutputArriveWhole) {
    const auto outcome =
        run("line = copies('x', 60)\ndo i = 1 to 50000\n  say right(i, 6) line\nend\nexit 0");
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->normal());
    ASSERT_EQ(view.shown.size(), 50000 * 68);
    EXPECT_TRUE(view.shown.startsWith("     1 xxx"));
    EXPECT_TRUE(view.shown.endsWith(" 50000 " + QByteArray(60, 'x') + "\n"));
}

} // namespace
