#include "MacroFixture.h"

#include "rexx/EditorMacroRun.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <future>
#include <thread>

using namespace zarn;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

// REXX.ERR lives in the current directory, as in the editor.
class EditorMacroRun : public ::testing::Test {
protected:
    MacroFixture f;
    QString previousDir;
    MacroRun handle;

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
        WholeRunContext context(f.state);
        return runEditorMacro(f.state, handle, context, QStringLiteral("m.cmd"));
    }
};

TEST_F(EditorMacroRun, NormalEndShowsNothingAndLeavesNoErrorFile) {
    const auto outcome = run("call ZRN_SetName 0, 'Anne'\nexit 0");
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->normal());
    EXPECT_TRUE(f.ui.shown.empty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("REXX.ERR")));
    EXPECT_EQ(f.state.modified, 1);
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
}

TEST_F(EditorMacroRun, AMissingFileIsReported) {
    WholeRunContext context(f.state);
    EXPECT_FALSE(runEditorMacro(f.state, handle, context, QStringLiteral("nosuch.cmd")));
    ASSERT_EQ(f.ui.shown.size(), 1u);
    EXPECT_EQ(f.ui.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(f.ui.shown[0].title, "Zarn/PM Professional");
    EXPECT_EQ(f.ui.shown[0].text, "The specified REXX Macro does not exist!");
    EXPECT_TRUE(QFile::exists(QStringLiteral("REXX.ERR")));
}

} // namespace
