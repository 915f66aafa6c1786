/*
 * Runs REXX macros through the editor's main window and checks the window that shows their output
 * and takes their input. A test normally calls open() first, which builds a board, makes its
 * directory the current one and starts the editor with its own operations; macro() then writes the
 * source to be posted with CMD_RUN_MACRO. While the macro runs the test drives the live window,
 * and afterwards it reads the kept output through menu action 208. Because macros take over
 * standard output, main() sends the test log to a duplicated descriptor. The paneTextKeepsLines
 * tests use a bare pane and need neither board nor macro.
 */
#include "ShellFixture.h"

#include "UserFileBuilder.h"
#include "app/Commands.h"
#include "rexx/MacroOutputDesk.h"
#include "rexx/MacroOutputPane.h"
#include "rexx/MacroOutputWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

using namespace zarn;
using zarn::test::toolButton;
using zarn::test::ModalScript;
using zarn::test::Shell;

namespace {

// The editor looks for REXX.ERR and ZARNPM.RXD in the current directory.
class InDirectory {
public:
    // The old directory is stored in the initialiser list, before the body changes it; the other
    // way round the destructor would "restore" the new one.
    explicit InDirectory(const QString& dir) : m_previous(QDir::currentPath()) {
        QDir::setCurrent(dir);
    }
    ~InDirectory() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// While a macro runs, the process's standard output is the macro's: the test log's notes about
// the offscreen platform would land in the pane.
QtMessageHandler g_testLog = nullptr;
// Installed by initTestCase, which keeps the handler it replaces in g_testLog; every message
// without the known prefix goes on to that handler.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1String("This plugin does not support")))
        g_testLog(type, context, text);
}

// Types `text` into `w` as a keyboard would, characters beyond ASCII too.
void type(QWidget* w, const QString& text) {
    // The key code stays Key_unknown, so the text of the event alone carries the character.
    // sendEvent delivers at once, so the caller can compare the line's text straight after type()
    // returns.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// The kept output, an empty line, and the outcome under it.
QString lastOutputText(MainWindow& w) {
    // Reading the kept output opens its window on the way, so action 208 must be enabled, which
    // means a macro has to have run.
    w.menuAction(208)->trigger();
    QWidget* window = w.macroOutput().lastOutputWindow();
    auto* pane = window->findChild<MacroOutputPane*>("output");
    auto* outcome = window->findChild<QLabel*>("outcome");
    if (!pane || !outcome)
        return QString();
    const QString text = pane->toPlainText();
    // Output that ends in a line break gets a second one here: "A\nB\n" and the outcome "Done"
    // give "A\nB\n\nDone". With no output the outcome stands alone.
    return text + (text.isEmpty() ? QString() : QStringLiteral("\n")) + outcome->text();
}

} // namespace

// The output window of macros run by the editor with the real interpreter.
class OutputWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // qInstallMessageHandler returns the handler that was active, which quietPlatformNotes calls
    // for what it lets through.
    void initTestCase() { g_testLog = qInstallMessageHandler(quietPlatformNotes); }
    void init();
    void cleanup();
    void sayAndPullThroughTheWindow();
    void f3HaltsALoopingMacro();
    void aSyntaxErrorKeepsTheErrorFile();
    void everyLineOfALargeOutputIsShown();
    void theLastOutputOpensWhereTheLiveOneDoesAndCloses();
    void clearWindowEmptiesThePane();
    void theWindowIsPlacedAndLaidOut();
    void theFileDialogFindsMacrosInAnyCase();
    void closingTheEditorEndsAMacroThatWaitsForInput();
    void paneTextKeepsLines_data();
    void paneTextKeepsLines();

private:
    // Owns the window that m_window points to; once it is reset, m_window must not be used until
    // open() has run again.
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<InDirectory> m_dir;
    MainWindow* m_window = nullptr;

    // The order matters: the user file and the profile must be on disk before openStandard()
    // starts the window that loads them, and the current directory must be the board's by then,
    // too.
    MainWindow& open() {
        m_shell = std::make_unique<Shell>();
        m_shell->writeUsers({"Alice", "Bob"});
        m_shell->writeConfirmedProfile();
        m_dir = std::make_unique<InDirectory>(m_shell->path("."));
        m_window = &m_shell->openStandard();
        return *m_window;
    }
    // Needs open() first, for the board's directory. Each call overwrites the same m.cmd, so a
    // test has one macro source at a time.
    QString macro(const QByteArray& source) {
        const QString path = m_shell->path("m.cmd");
        test::writeFile(path, source);
        return path;
    }
    MacroOutputWindow* waitForWindow() {
        MacroOutputWindow* window = nullptr;
        // On a timeout QTRY_VERIFY leaves its function with a plain return, which a function
        // returning a pointer cannot have; the lambda takes that return. The failure is recorded
        // and the caller gets nullptr.
        [&] { QTRY_VERIFY((window = m_window->macroOutput().window()) != nullptr); }();
        return window;
    }
};

void OutputWindowTest::init() {
    m_window = nullptr;
}

// Runs after a failed test as well. The window goes first, so that its worker ends while the board
// is still the current directory; only then is the old directory set again.
void OutputWindowTest::cleanup() {
    m_shell.reset();
    m_dir.reset();
}

void OutputWindowTest::sayAndPullThroughTheWindow() {
    MainWindow& w = open();
    QVERIFY(!w.menuAction(208)->isEnabled()); // no macro has run yet
    // The macro stops at PARSE PULL until a line is sent, which holds the window open for the
    // checks. The later SAY puts a carriage return and a line feed between A and B.
    w.postCommand(CMD_RUN_MACRO, macro("say 'Name?'\nparse pull who\nsay 'Hello' who'!'\n"
                                       "say 'A'd2c(13)d2c(10)'B'\nexit 0\n"));
    MacroOutputWindow* out = waitForWindow();
    QVERIFY(out->isVisible());
    QCOMPARE(out->windowTitle(), "Zarn/PM - REXX Output");
    // Once the prompt shows, the output so far has reached the pane and the macro has come to its
    // PULL.
    QTRY_COMPARE(out->pane()->toPlainText(), "Name?\n");

    // The window cannot be closed while the macro runs.
    out->close();
    QVERIFY(out->isVisible());

    // No Enter is typed, so the name stays in the line for the next two checks.
    type(out->inputLine(), QStringLiteral("Müller"));
    QCOMPARE(out->inputLine()->text(), "Müller");
    type(out->inputLine(), QStringLiteral("\u20AC")); // the code page has no euro
    QCOMPARE(out->inputLine()->text(), "Müller");
    // Sending hands the line to the waiting PULL and empties the input line for the next answer.
    out->sendButton()->click();
    QCOMPARE(out->inputLine()->text(), QString());

    // The live window goes when the macro ends, but the commands are unlocked in a step of their
    // own, so both are awaited before action 208 is looked at.
    QTRY_VERIFY(!w.macroOutput().window());
    QTRY_VERIFY(!w.commandsLocked());
    QVERIFY(w.menuAction(208)->isEnabled());
    // The pair d2c(13)d2c(10) counts as one line break: A and B stand on neighbouring lines with
    // no empty one between. The empty line before the outcome comes from lastOutputText.
    QCOMPARE(lastOutputText(w), "Name?\nHello Müller!\nA\nB\n\nREXX Macro ended.");
    QCOMPARE(w.macroOutput().lastOutputWindow()->windowTitle(), "Zarn/PM - Last REXX Output");
    // The relative name is looked up in the board's directory, which open() made current.
    QVERIFY(!QFile::exists("REXX.ERR"));
}

void OutputWindowTest::f3HaltsALoopingMacro() {
    MainWindow& w = open();
    ModalScript script;
    script.answer(QMessageBox::Ok);
    w.postCommand(CMD_RUN_MACRO, macro("say 'looping'\ndo forever\n  nop\nend\n"));
    MacroOutputWindow* out = waitForWindow();
    // Waiting for the output makes sure F3 meets a macro that is already in its loop, not one
    // still being started.
    QTRY_COMPARE(out->pane()->toPlainText(), "looping\n");
    // The key goes to the input line, where the focus is while a sysop types; F3 has to work from
    // there.
    QTest::keyClick(out->inputLine(), Qt::Key_F3);
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts.value(0), "REXX Macro halted.");
    QCOMPARE(script.titles.value(0), "Zarn/PM Professional");
    QTRY_VERIFY(!w.commandsLocked());
    QVERIFY(!QFile::exists("REXX.ERR"));
    QVERIFY(lastOutputText(w).endsWith("looping\n\nREXX Macro halted."));
}

void OutputWindowTest::aSyntaxErrorKeepsTheErrorFile() {
    MainWindow& w = open();
    ModalScript script;
    script.answer(QMessageBox::Ok);
    // The open parenthesis without its partner is REXX error 36, the number expected in the box,
    // in REXX.ERR and in the kept output.
    w.postCommand(CMD_RUN_MACRO, macro("say 'never'\nx = (1\n"));
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts.value(0), "REXX Error!\nRexxStart return code = 36.\n\nThe file "
                                    "REXX.ERR contains the error cause.\n\n");
    QTRY_VERIFY(!w.commandsLocked());
    QVERIFY(QFile::exists("REXX.ERR"));
    QVERIFY(test::readFileForTest("REXX.ERR").contains("Error 36"));
    // The kept output says what REXX.ERR says, under the outcome line.
    const QString kept = lastOutputText(w);
    // The box spreads these sentences over several lines; the kept output has them on one line,
    // followed by an empty line and the error text.
    QVERIFY2(kept.contains("RexxStart return code = 36. The file REXX.ERR contains the error "
                           "cause.\n\n"),
             qPrintable(kept));
    QVERIFY2(kept.contains("Error 36"), qPrintable(kept));
}

void OutputWindowTest::theLastOutputOpensWhereTheLiveOneDoesAndCloses() {
    MainWindow& w = open();
    w.postCommand(CMD_RUN_MACRO, macro("say 'hi'\nexit 0\n"));
    // Both conditions are needed: the kept output must exist, and the commands must be unlocked
    // again before the menu is used.
    QTRY_VERIFY(w.macroOutput().hasLastOutput() && !w.commandsLocked());
    w.activateWindow();
    w.menuAction(208)->trigger();
    QWidget* last = w.macroOutput().lastOutputWindow();
    QVERIFY(QTest::qWaitForWindowExposed(last));
    const QRect desktop = w.screen()->geometry();
    // The window is 400 high and its lower edge lies 10 above the bottom, so its top is at height
    // - 10 - 400. On a desktop 800 high that is 390.
    QTRY_COMPARE(last->frameGeometry(), QRect(10, desktop.height() - 410, 400, 400));
    auto* outcome = last->findChild<QLabel*>("outcome");
    QVERIFY(outcome && outcome->wordWrap());
    // The right edge inside the window means that a long outcome is wrapped, not cut off.
    QVERIFY(outcome->geometry().right() < last->width());
    // Close, Escape and Ctrl+W each close it.
    auto* close = last->findChild<QPushButton*>("closeButton");
    QVERIFY(close);
    // remove() works on the copy text() returned, so the button keeps its mnemonic.
    QCOMPARE(close->text().remove(u'&'), "Close");
    close->click();
    QTRY_VERIFY(!last->isVisible());
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // The menu has to bring back the very window that was closed: `last` is used again in each
        // round, so closing may hide it but not delete it.
        w.menuAction(208)->trigger();
        // Key sequences reach a window's shortcuts only while it is active.
        QVERIFY(QTest::qWaitForWindowActive(last));
        QTest::keySequence(last, key);
        QTRY_VERIFY2(!last->isVisible(), qPrintable(key.toString()));
    }
}

void OutputWindowTest::everyLineOfALargeOutputIsShown() {
    MainWindow& w = open();
    // 3,000 bytes at once, then about five megabytes as fast as the macro can write them.
    w.postCommand(CMD_RUN_MACRO, macro("say copies('a', 2999)\nline = copies('x', 60)\n"
                                       "do i = 1 to 75000\n  say right(i, 7) line\nend\nexit 0\n"));
    // The default wait of five seconds may be too short for this much output, so the limit is 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w.macroOutput().hasLastOutput() && !w.commandsLocked(), 20000);
    w.menuAction(208)->trigger();
    auto* pane = w.macroOutput().lastOutputWindow()->findChild<MacroOutputPane*>("output");
    // One line of a's, 75,000 numbered lines, and the empty line that the last line break opens.
    QCOMPARE(pane->lineCount(), 1 + 75000 + 1);
    // The 2,999 characters and the line break of SAY make up the 3,000 bytes.
    QCOMPARE(pane->line(0), QString(2999, u'a'));
    // The line of a's has index 0, so the numbered line i has index i. Each is 7 + 1 + 60 = 68
    // characters: for i = 2, six spaces, "2", a space and the x's. The samples cover both ends and
    // the middle.
    for (int i : {1, 2, 37000, 74999, 75000})
        QCOMPARE(pane->line(i), QString::number(i).rightJustified(7) + " " + QString(60, u'x'));
    QCOMPARE(pane->line(75001), "");
    QCOMPARE(w.macroOutput().lastOutputWindow()->findChild<QLabel*>("outcome")->text(),
             "REXX Macro ended.");
}

void OutputWindowTest::clearWindowEmptiesThePane() {
    MainWindow& w = open();
    w.postCommand(CMD_RUN_MACRO, macro("say 'before'\nr = ZRN_ClearWindow()\nsay 'after' r "
                                       "ZRN_QueryName(1)\nexit 0\n"));
    QTRY_VERIFY(w.macroOutput().hasLastOutput() && !w.commandsLocked());
    // "before" is gone, "OK" is what ZRN_ClearWindow returned, and ZRN_QueryName(1) gives Bob
    // because users are numbered from 0.
    QCOMPARE(lastOutputText(w), "after OK Bob\n\nREXX Macro ended.");
}

void OutputWindowTest::theWindowIsPlacedAndLaidOut() {
    MainWindow& w = open();
    // The unanswered PULL keeps the live window up until the test sends a line at the end.
    w.postCommand(CMD_RUN_MACRO, macro("parse pull x\nexit 0\n"));
    MacroOutputWindow* out = waitForWindow();
    // Desktop coordinates count from the lower left corner: (10, 10) is near the bottom.
    const QRect desktop = w.screen()->geometry();
    QTRY_COMPARE(out->frameGeometry(), QRect(10, desktop.height() - 410, 400, 400));
    QCOMPARE(out->sendButton()->text(), "SEND");
    QCOMPARE(out->inputLine()->maxLength(), 80);
    // Fixed pitch as the sysop sees it, whichever family the machine gives for it (some that
    // are fixed pitch do not say so): every character takes the same width.
    const QFontMetricsF metrics(out->pane()->font());
    // Narrow and wide characters are each compared with "x", so all of them have one width if
    // every comparison holds.
    for (const QChar c : QStringLiteral("iIl.,:;| WMm@#0_"))
        QCOMPARE(metrics.horizontalAdvance(c), metrics.horizontalAdvance(u'x'));
    QCOMPARE(out->pane()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(out->pane()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // At 300 by 200 the button takes the right 42 pixels (258 to 300) with a gap of 2 beside the
    // 256 wide line. The top row is 22 high, which leaves 200 - 22 = 178 for the pane.
    out->resize(300, 200);
    QCOMPARE(out->inputLine()->geometry(), QRect(0, 1, 256, 20));
    QCOMPARE(out->sendButton()->geometry(), QRect(258, 0, 42, 22));
    QCOMPARE(out->pane()->geometry(), QRect(0, 22, 300, 178));
    // Enter in the line sends it as SEND does.
    QTest::keyClicks(out->inputLine(), "go");
    // The sent line answers the PULL, the macro exits, and the commands unlock.
    QTest::keyClick(out->inputLine(), Qt::Key_Return);
    QTRY_VERIFY(!w.commandsLocked());
}

void OutputWindowTest::theFileDialogFindsMacrosInAnyCase() {
    MainWindow& w = open();
    // Three spellings of the extension, and one file that the filter must leave out.
    for (const char* name : {"upper.CMD", "lower.cmd", "mixed.Cmd", "other.txt"})
        test::writeFile(m_shell->path(name), "exit 0\n");
    QStringList shown;
    QString title;
    QPoint offCentre;
    ModalScript script;
    // The step runs inside the dialog's modal loop and fills the locals above by reference; they
    // are compared only after the dialog has gone.
    script.then([&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        QVERIFY(dialog);
        // A failed check returns from the step early; without the guard the dialog would then stay
        // open and hold up the test. The queued call lets the step return before the dialog
        // closes.
        const auto cancel = qScopeGuard(
            [dialog] { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); });
        title = dialog->windowTitle();
        offCentre = dialog->frameGeometry().center() - w.frameGeometry().center();
        auto* model = dialog->findChild<QFileSystemModel*>("qt_filesystem_model");
        QVERIFY(model);
        const QModelIndex root = model->index(QDir::currentPath());
        // QFileSystemModel reads a directory in the background, so the rows appear some time after
        // the dialog does.
        QTRY_VERIFY(model->rowCount(root) >= 4);
        for (int r = 0; r < model->rowCount(root); ++r) {
            const QModelIndex i = model->index(r, 0, root);
            // A file dialog may show files that fail the filter as disabled rows instead of hiding
            // them, so only enabled files count as found.
            if (!model->isDir(i) && (model->flags(i) & Qt::ItemIsEnabled))
                shown << i.data().toString();
        }
    });
    toolButton(w, 603)->click();
    QTRY_VERIFY(script.finished());
    QTRY_VERIFY(!w.commandsLocked());
    QCOMPARE(title, "Zarn/PM - Find REXX Macro...");
    // Centres are whole pixels, so odd and even sizes can differ slightly; two pixels either way
    // are allowed.
    QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    // The order in the dialog is not under test, so the names are sorted before they are compared.
    shown.sort();
    QCOMPARE(shown, QStringList({"lower.cmd", "mixed.Cmd", "upper.CMD"}));
    QVERIFY(!w.menuAction(208)->isEnabled()); // nothing ran
}

// The editor's window goes while its macro waits on PULL (as after a failed check): the macro
// is halted and the worker ends, instead of the teardown waiting for it for ever.
void OutputWindowTest::closingTheEditorEndsAMacroThatWaitsForInput() {
    open();
    m_window->postCommand(CMD_RUN_MACRO, macro("parse pull x\nexit 0\n"));
    QVERIFY(waitForWindow());
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the teardown hangs, no later check is reached, so the watchdog ends the whole test
    // program with qFatal.
    QObject::connect(&watchdog, &QTimer::timeout,
                     [] { qFatal("the editor waited for its macro for 10 seconds"); });
    watchdog.start(10000);
    // Destroys the window with the macro still at its PULL. From here on m_window dangles;
    // cleanup() finds m_shell already empty and does nothing more to it.
    m_shell.reset();
    watchdog.stop();
}

void OutputWindowTest::paneTextKeepsLines_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("width");
    // A pane without text still counts one empty line, of width 0.
    QTest::newRow("empty") << QStringList() << QStringList({""}) << 0;
    // The last line break opens a third, empty line; the width is that of the longest line, "cde".
    QTest::newRow("lines") << QStringList({"ab\ncde\n"}) << QStringList({"ab", "cde", ""}) << 3;
    // Only a line break ends a line: "ab", "c" and the "d" of the third piece join into "abcd".
    QTest::newRow("a line in pieces")
        << QStringList({"ab", "c", "d\ne"}) << QStringList({"abcd", "e"}) << 4;
    // The tab after "a" fills columns 1 to 7, so "b" is in column 8. After eight digits the text
    // is already at a tab stop, so the tab fills eight more columns and "x" is in column 16: width
    // 17.
    QTest::newRow("tabs every eight columns")
        << QStringList({"a\tb\n", "12345678\tx"}) << QStringList({"a       b", "12345678        x"})
        << 17;
    // The column counts from the start of the line, not of the piece: after "abc" the tab adds
    // five spaces, and "d" makes the width 9.
    QTest::newRow("a tab after a piece")
        << QStringList({"abc", "\td"}) << QStringList({"abc     d"}) << 9;
}

void OutputWindowTest::paneTextKeepsLines() {
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);
    QFETCH(int, width);
    MacroOutputPane pane;
    for (const QString& p : pieces)
        pane.append(p);
    QCOMPARE(pane.lineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(pane.line(i), lines[i]);
    QCOMPARE(pane.text()->width(), width);
    pane.selectAll();
    QCOMPARE(pane.selectedText(), lines.join(u'\n'));
    // Clearing returns the pane to the state of the "empty" row, with one line and not none.
    pane.clear();
    QCOMPARE(pane.lineCount(), 1);
}

// While a macro runs, standard output is the macro's pipe: the test log goes to a copy of the
// standard output the test started with.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // A log file named on the command line wins. Otherwise dup(1) is taken before any macro runs,
    // so the new descriptor still leads to the original standard output when descriptor 1 is
    // pointed elsewhere.
    if (!args.contains(QStringLiteral("-o")))
        args << QStringLiteral("-o") << QStringLiteral("/dev/fd/%1,txt").arg(::dup(1));
    OutputWindowTest test;
    return QTest::qExec(&test, args);
}
#include "OutputWindowTest.moc"
