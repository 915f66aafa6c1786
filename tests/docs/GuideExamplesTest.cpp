// Every example of the user's guide, run on a fresh sample board: the one-line REXX examples of
// the function reference (with the output their comment promises), whole macros, the shell
// sessions and the crontab line. And every ZRN_ function has its entry with an example.
#include "ProgramRun.h"
#include "SampleBoard.h"
#include "UserFileBuilder.h"
#include "rexx/MacroFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace zarn;
using zarn::test::RunResult;

namespace {

struct ShellStep {
    QString command;
    QByteArray expected; // lines the command prints; empty: not checked
};

struct Example {
    enum class Kind { RexxLine, Macro, Shell } kind = Kind::RexxLine;
    int line = 0;
    QByteArray source;                   // RexxLine and Macro
    std::optional<QByteArray> expected;  // RexxLine: "-> ..." of its comment
    std::vector<ShellStep> steps;        // Shell
    std::map<QString, QByteArray> files; // written into the board first (section's files)
};

QList<QByteArray> guideLines() {
    QList<QByteArray> lines = test::readFile(QStringLiteral(ZARN_GUIDE)).split('\n');
    return lines;
}

std::vector<Example> loadExamples() {
    const QList<QByteArray> lines = guideLines();
    std::vector<Example> examples;
    std::map<QString, QByteArray> sectionFiles;
    static const QRegularExpression promise(QStringLiteral("/\\* -> (.*) \\*/\\s*$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith("## "))
            sectionFiles.clear();
        if (!line.startsWith("```"))
            continue;
        const QByteArray info = line.mid(3).trimmed();
        const int start = i + 1;
        QList<QByteArray> block;
        for (++i; i < lines.size() && !lines[i].startsWith("```"); ++i)
            block << lines[i];
        if (info == "ini" && !block.isEmpty() && block.front().startsWith("; ")) {
            // A file shown whole: "; NAME" on its first line.
            sectionFiles[QString::fromLatin1(block.front().mid(2).trimmed())] =
                block.join("\r\n") + "\r\n";
        } else if (info == "rexx" && !block.isEmpty() && block.front().startsWith("/*") &&
                   !block.join('\n').contains("/* -> ")) {
            Example e;
            e.kind = Example::Kind::Macro;
            e.line = start;
            e.source = block.join('\n') + '\n';
            e.files = sectionFiles;
            examples.push_back(e);
        } else if (info == "rexx") {
            for (int k = 0; k < block.size(); ++k) {
                if (block[k].trimmed().isEmpty())
                    continue;
                Example e;
                e.line = start + k + 1;
                e.source = block[k] + '\n';
                const QRegularExpressionMatch m = promise.match(QString::fromUtf8(block[k]));
                if (m.hasMatch())
                    e.expected = m.captured(1).toUtf8();
                e.files = sectionFiles;
                examples.push_back(e);
            }
        } else if (info == "console" || info == "crontab") {
            Example e;
            e.kind = Example::Kind::Shell;
            e.line = start;
            e.files = sectionFiles;
            for (const QByteArray& l : block) {
                if (info == "crontab") {
                    // The command after the five time fields.
                    QList<QByteArray> words = l.simplified().split(' ');
                    e.steps.push_back({QString::fromUtf8(words.mid(5).join(' ')), {}});
                } else if (l.startsWith("$ ")) {
                    e.steps.push_back({QString::fromUtf8(l.mid(2)), {}});
                } else if (!e.steps.empty()) {
                    e.steps.back().expected += l + '\n';
                }
            }
            examples.push_back(e);
        }
    }
    return examples;
}

// Test names say where the example is; this says what it is.
void PrintTo(const Example& e, std::ostream* os) {
    *os << "guide line " << e.line;
}

// A sysop's terminal: UTF-8, so that the examples show the accented names as the guide does.
QProcessEnvironment terminalEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

class GuideExample : public ::testing::TestWithParam<Example> {
protected:
    QTemporaryDir dir;
    QString board;

    void SetUp() override {
        board = dir.filePath(QStringLiteral("max"));
        QString error;
        ASSERT_TRUE(writeSampleBoard(board, {}, &error)) << error.toStdString();
        for (const auto& [name, bytes] : GetParam().files)
            ASSERT_TRUE(test::writeFile(QDir(board).filePath(name), bytes));
    }
};

TEST_P(GuideExample, RunsAsTheGuideSays) {
    const Example& e = GetParam();
    if (e.kind != Example::Kind::Shell) {
        ASSERT_TRUE(test::writeFile(QDir(board).filePath("example.cmd"), e.source));
        const RunResult r = test::runProgram(QStringLiteral(ZARNPM_RUN_PATH), {"example.cmd"},
                                             board, {}, terminalEnvironment());
        const QByteArray where = "guide line " + QByteArray::number(e.line) + ": " + e.source;
        static const QRegularExpression rexxError(QStringLiteral("^REXX error (\\d+)$"));
        const QRegularExpressionMatch m =
            rexxError.match(QString::fromUtf8(e.expected.value_or(QByteArray())));
        if (m.hasMatch()) {
            EXPECT_EQ(r.status, 70) << where.constData();
            EXPECT_TRUE(r.err.contains("Error " + m.captured(1).toUtf8() + " "))
                << where.constData() << r.err.constData();
            return;
        }
        EXPECT_EQ(r.status, 0) << where.constData() << r.err.constData();
        if (e.expected) {
            EXPECT_EQ(r.out.toStdString(), (*e.expected + '\n').toStdString()) << where.constData();
        }
        return;
    }
    // Shell sessions run in the board's directory, with the programs of this build and the
    // shipped samples in place of the installed ones, and a home directory of their own.
    QProcessEnvironment env = terminalEnvironment();
    env.insert("PATH", QFileInfo(QStringLiteral(ZARNPM_RUN_PATH)).absolutePath() + ':' +
                           QFileInfo(QStringLiteral(ZARNPM_MKBOARD_PATH)).absolutePath() + ':' +
                           env.value("PATH"));
    env.insert("HOME", dir.filePath("home"));
    QDir().mkpath(dir.filePath("home"));
    for (const ShellStep& step : e.steps) {
        QString command = step.command;
        command.replace(QStringLiteral("/usr/share/zarnpm"), QStringLiteral(ZARN_SAMPLES));
        command.replace(QStringLiteral("/bbs/max"), board);
        const RunResult r =
            test::runProgram(QStringLiteral("/bin/bash"), {"-c", command}, board, {}, env);
        const QByteArray where =
            "guide line " + QByteArray::number(e.line) + ": " + step.command.toUtf8();
        EXPECT_EQ(r.status, 0) << where.constData() << "\n" << r.err.constData();
        if (!step.expected.isEmpty()) {
            EXPECT_EQ(r.out.toStdString(), step.expected.toStdString()) << where.constData();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExample, ::testing::ValuesIn(loadExamples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return "line" + std::to_string(info.param.line);
                         });

// The reference has an entry for each function, followed by an example that calls it.
TEST(Guide, DocumentsEveryFunctionWithAnExample) {
    const QByteArray guide = guideLines().join('\n');
    for (const MacroFunction& f : MacroFunctionTable) {
        const QByteArray entry = "**`" + QByteArray(f.name) + "(";
        const qsizetype at = guide.indexOf(entry);
        ASSERT_GE(at, 0) << f.name << " has no entry";
        const qsizetype example = guide.indexOf("```rexx\n", at);
        ASSERT_GE(example, 0) << f.name;
        const qsizetype end = guide.indexOf("```", example + 8);
        EXPECT_TRUE(guide.mid(example, end - example).contains(QByteArray(f.name) + "("))
            << f.name << "'s example does not call it";
        EXPECT_LT(example - at, 1200) << f.name << "'s example is not next to its entry";
    }
}

// The guide begins with the common jobs, and every link to a part of it leads somewhere.
TEST(Guide, BeginsWithTheCommonJobsAndItsLinksLeadToItsParts) {
    const QList<QByteArray> lines = guideLines();
    std::set<QString> anchors;
    QString first;
    static const QRegularExpression drop(QStringLiteral("[^a-z0-9 _-]"));
    for (const QByteArray& line : lines) {
        if (!line.startsWith("## ") && !line.startsWith("### "))
            continue;
        const QString heading = QString::fromUtf8(line.mid(line.indexOf(' ') + 1)).trimmed();
        if (first.isEmpty() && line.startsWith("## "))
            first = heading;
        // The anchor a Markdown viewer gives the heading.
        anchors.insert(heading.toLower().remove(drop).replace(u' ', u'-'));
    }
    EXPECT_EQ(first, QStringLiteral("Common jobs"));
    static const QRegularExpression link(QStringLiteral("\\]\\(#([^)]+)\\)"));
    const QString guide = QString::fromUtf8(lines.join('\n'));
    int links = 0;
    for (auto it = link.globalMatch(guide); it.hasNext(); ++links) {
        const QString anchor = it.next().captured(1);
        EXPECT_TRUE(anchors.count(anchor)) << "no part for the link #" << anchor.toStdString();
    }
    EXPECT_GT(links, 0) << "no link found: the pattern is wrong";
}

// Wherever the documents give the number of ZRN_ functions ("68 ZRN_ functions", the man pages'
// "68\n.B ZRN_\nfunctions"), it is the number in the function table.
TEST(Guide, EveryCountOfTheFunctionsIsTheTables) {
    const QRegularExpression count(
        QStringLiteral("(\\d+)\\s+(?:\\.B\\s+)?`?ZRN_`?[\\s_-]*functions"),
        QRegularExpression::CaseInsensitiveOption);
    for (const char* name : {"README.md", "docs/guide.md", "packaging/man/zarnpm.1",
                             "packaging/man/zarnpm-run.1", "packaging/CMakeLists.txt"}) {
        const QString text = QString::fromUtf8(
            test::readFile(QStringLiteral(ZARN_SOURCE_DIR "/") + QLatin1String(name)));
        ASSERT_FALSE(text.isEmpty()) << name;
        int found = 0;
        for (auto it = count.globalMatch(text); it.hasNext(); ++found)
            EXPECT_EQ(it.next().captured(1).toUInt(), kMacroFunctionCount) << name;
        EXPECT_GT(found, 0) << name << " gives no number";
    }
}

} // namespace
