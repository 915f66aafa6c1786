#include "MacroFixture.h"

#include "rexx/EditorMacroRun.h"
#include "rexx/MacroStreams.h"
#include "rexx/PendingOutput.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>

using namespace zarn;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

// An output window without a window: it gathers the output and types scripted lines.
class GatheringView : public MacroOutputView {
public:
    bool showable = true;
    QByteArray shown; // what reached the "pane"
    QString outcome;  // the kept outcome line
    int clears = 0;
    PendingOutput* output = nullptr;
    int input = -1;

    bool openOutput(PendingOutput& o, int inputFd) override {
        if (!showable)
            return false;
        output = &o;
        input = inputFd;
        return true;
    }
    bool clearOutput() override {
        ++clears;
        output->discard();
        shown.clear();
        return true;
    }
    void closeOutput(const QString& line) override {
        shown += output->takeAll();
        outcome = line;
        output = nullptr;
    }
    void type(const QByteArray& line) { writeWhole(input, line.constData(), line.size()); }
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
    void TearDown() override { QDir::setCurrent(previousDir); }

    std::optional<MacroOutcome> run(const QByteArray& source) {
        test::writeFile(QStringLiteral("m.cmd"), source);
        return runEditorMacro(f.state, handle, view, QStringLiteral("m.cmd"));
    }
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
    std::future<std::optional<MacroOutcome>> running =
        std::async(std::launch::async, [this] { return run("do forever\nend"); });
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
    std::future<std::optional<MacroOutcome>> running = std::async(std::launch::async, [this] {
        return run("say 'Who?'\nparse pull who\nsay 'Hello' who'!'\n'echo from a command'\n"
                   "exit 0");
    });
    for (int i = 0; i < 1000 && !view.output; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(view.output);
    view.type("Ann Smith\r\n");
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
