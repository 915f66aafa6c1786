/*
 * Checks how the installed samples reach the directory of the program's files on a first start.
 * Every test gets a new fixture with a filled samples directory and an empty target. The tests
 * call prepareFirstStart, which takes a list of candidate directories, or copySampleFiles with one
 * source, and compare the names reported with what is on disk.
 */
#include "app/FirstStart.h"
#include "UserFileBuilder.h"
#include "rexx/MacroList.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// The installed samples as the package has them, and an empty directory of the program's files.
class FirstStart : public ::testing::Test {
protected:
    // The directory and all below it are deleted with the fixture, so no test sees the files of
    // another.
    QTemporaryDir root;
    QString samples, files;

    void SetUp() override {
        samples = root.filePath(QStringLiteral("share/zarnpm"));
        files = root.filePath(QStringLiteral("config/zarnpm"));
        // QFile::copy does not create directories, so macros has to exist before the samples are
        // copied into it. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QDir().mkpath(samples + QStringLiteral("/macros")));
        ASSERT_TRUE(QDir().mkpath(files));
        // The sample list also names macros/finduser.cmd, which is not among these files; that
        // gives the first test a slot whose macro was not installed.
        for (const char* name : {"ZARNPM.TPL", "ZARNPM.RXD", "macros/count.cmd",
                                 "macros/flagold.cmd", "macros/nightly.cmd"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZARN_SAMPLES "/") + QLatin1String(name),
                                    QDir(samples).filePath(QLatin1String(name))));
        }
    }
    QString inFiles(const char* name) const { return QDir(files).filePath(QLatin1String(name)); }
};

TEST_F(FirstStart, CopiesTheSamplesAndTheToolBarFindsTheMacrosThere) {
    // The first candidate does not exist, so the copies can only come from the second.
    const QStringList copied = prepareFirstStart(files, {root.filePath("nowhere"), samples});
    // The comparison includes the order: the template, the macros by name, and the macro list
    // last.
    EXPECT_EQ(copied, QStringList({"ZARNPM.TPL", "macros/count.cmd", "macros/flagold.cmd",
                                   "macros/nightly.cmd", "ZARNPM.RXD"}));
    EXPECT_EQ(test::readFile(inFiles("ZARNPM.TPL")),
              test::readFile(QStringLiteral(ZARN_SAMPLES "/ZARNPM.TPL")));
    EXPECT_EQ(test::readFile(inFiles("macros/nightly.cmd")),
              test::readFile(QStringLiteral(ZARN_SAMPLES "/macros/nightly.cmd")));

    // The slots of the copied macros name the copies; those of macros not installed keep
    // their paths, and the titles are the samples' own.
    const MacroSlots slots = loadMacroList(inFiles("ZARNPM.RXD"), nullptr);
    // The copied list differs from the sample: paths of copied macros become absolute, while slot
    // 1 keeps its relative path because finduser.cmd has no copy.
    EXPECT_EQ(slots[0].path, inFiles("macros/count.cmd"));
    EXPECT_EQ(slots[0].title, QStringLiteral("Count users"));
    EXPECT_EQ(slots[1].path, QStringLiteral("macros/finduser.cmd"));
    EXPECT_EQ(slots[3].path, inFiles("macros/flagold.cmd"));
    EXPECT_EQ(slots[7].path, inFiles("macros/nightly.cmd"));
    EXPECT_EQ(slots[7].title, QStringLiteral("Nightly: flag, reset and PACK"));
    // Adjusting the paths must also leave the comment at the head of the list in place.
    const QByteArray list = test::readFile(inFiles("ZARNPM.RXD"));
    EXPECT_TRUE(list.startsWith("; Macros of the tool bar slots")) << list.constData();
}

TEST_F(FirstStart, NeverOverwritesTheSysopsFiles) {
    ASSERT_TRUE(test::writeFile(inFiles("ZARNPM.TPL"), "[Mine]\r\n"));
    ASSERT_TRUE(test::writeFile(inFiles("ZARNPM.RXD"), "mine.cmd My macro\r\n"));
    ASSERT_TRUE(QDir().mkpath(inFiles("macros")));
    ASSERT_TRUE(test::writeFile(inFiles("macros/count.cmd"), "say 'my count'\n"));
    // Three of the five samples already have a counterpart, so only the other two are copied and
    // reported.
    EXPECT_EQ(copySampleFiles(samples, files),
              QStringList({"macros/flagold.cmd", "macros/nightly.cmd"}));
    EXPECT_EQ(test::readFile(inFiles("ZARNPM.TPL")), "[Mine]\r\n");
    // The list stays as it was although two macros were copied beside it: paths are not adjusted
    // in a list that was already there.
    EXPECT_EQ(test::readFile(inFiles("ZARNPM.RXD")), "mine.cmd My macro\r\n");
    EXPECT_EQ(test::readFile(inFiles("macros/count.cmd")), "say 'my count'\n");
}

TEST_F(FirstStart, OnlyTheFirstStartCopies) {
    // A profile alone marks a start that is not the first, so even the missing template is not
    // supplied.
    ASSERT_TRUE(test::writeFile(inFiles("ZARNPM.INI"), "[ZARNPM]\r\n"));
    EXPECT_TRUE(prepareFirstStart(files, {samples}).isEmpty());
    EXPECT_FALSE(QFile::exists(inFiles("ZARNPM.TPL")));
    // Without installed samples (a program run from its build tree) nothing is copied either.
    ASSERT_TRUE(QFile::remove(inFiles("ZARNPM.INI")));
    EXPECT_TRUE(prepareFirstStart(files, {root.filePath("nowhere")}).isEmpty());
    // AllEntries includes directories, so an empty macros directory left behind would fail this
    // too.
    EXPECT_EQ(QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
