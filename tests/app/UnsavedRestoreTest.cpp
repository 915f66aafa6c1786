// A killed editor's unsaved changes, offered and restored at the next start.
#include "ShellFixture.h"

#include "ProgramRun.h"
#include "UserFileBuilder.h"
#include "app/Commands.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "userfile/UnsavedChanges.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

using namespace zarn;
using zarn::test::ModalScript;
using zarn::test::Shell;

class UnsavedRestoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aKilledEditorsChangesAreRestoredAndSaved();
    void theRunnerKeepsNoRecoveryFile();
};

namespace {

// Starts from the system environment rather than an empty one, so that the child process still
// finds its libraries, and replaces just the Qt platform, so that the editor runs without a
// display.
QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Names without their directory; the list is empty when nothing matches.
QStringList recoveryFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.UNS")}, QDir::Files);
}

} // namespace

void UnsavedRestoreTest::aKilledEditorsChangesAreRestoredAndSaved() {
    Shell s;
    s.writeUsers({"Alice", "Bob", "Carol", "Dave"});
    s.writeConfirmedProfile();
    const QString userFile = s.path(QStringLiteral("USER.BBS"));
    const QString board = QFileInfo(s.profilePath()).absolutePath();
    // The recovery file's path depends on both the board directory and the user file, so the test
    // computes it with the function from UnsavedChanges.h instead of spelling out a name.
    const QString kept = unsavedChangesPath(board, userFile);
    const QString macro = s.path(QStringLiteral("three.cmd"));
    // Records count from 0 here, as in the builder and the list: 1 is Bob, 2 Carol, 3 Dave. Alice
    // stays untouched.
    QVERIFY(test::writeFile(macro, "call ZRN_SetCredit 1, 500\n"
                                   "call ZRN_SetLocation 2, 'Oslo'\n"
                                   "call ZRN_SetAlias 3, 'Night Owl'\n"
                                   "exit 0\n"));

    // The real editor makes the three changes, then waits with its question whether to save
    // them: it is killed there.
    QProcess editor;
    editor.setProcessEnvironment(offscreen());
    editor.setWorkingDirectory(board);
    editor.start(QStringLiteral(ZARNPM_PATH), {macro});
    QVERIFY(editor.waitForStarted(30000));
    // Also stops waiting when the editor has ended by itself, so an early exit fails at the next
    // check and not after the full 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept) || editor.state() == QProcess::NotRunning, 30000);
    QCOMPARE(editor.state(), QProcess::Running);
    // A kill gives the process no chance to clean up or save, so what is on disk now is all that
    // the next start can use.
    editor.kill();
    QVERIFY(editor.waitForFinished(30000));
    QVERIFY(QFile::exists(kept));

    // Meanwhile the board writes: Bob calls (another field than the credit), a new user comes.
    test::UserFileBuilder written;
    // Built on the file as it is on disk, then changed and written back while no editor runs.
    // Bob's record must end up with both 17 calls from here and the credit of 500 from the
    // recovery file, so a restore that put back whole old records would fail.
    written.bytes() = test::readFile(userFile);
    written.at(1).set(field::timesCalled, 17);
    written.add("Eve");
    QVERIFY(written.writeTo(userFile));
    test::UserFileBuilder expected;
    expected.bytes() = written.bytes();
    expected.at(1).set(field::credit, 500);
    expected.at(2).setText(field::location, "Oslo");
    expected.at(3).setText(field::alias, "Night Owl");

    // The answer is queued before the window opens, because the question comes up as part of
    // starting.
    ModalScript script;
    script.answer(QMessageBox::Yes);
    MainWindow& w = s.openStandard();
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts,
             QStringList{"Zarn/PM was closed with 3 unsaved changes to USER.BBS. Restore them?"});
    UserTableModel* m = w.userList()->model();
    const auto cell = [&](int row, int column) {
        return m->data(m->index(row, column), Qt::DisplayRole).toString();
    };
    QTRY_COMPARE(m->rowCount(), 5);
    QCOMPARE(cell(1, UserTableModel::Calls), "17");
    QCOMPARE(cell(2, UserTableModel::Location), "Oslo");
    QCOMPARE(cell(3, UserTableModel::Alias), "Night Owl");
    QCOMPARE(cell(4, UserTableModel::RealName), "Eve");
    // Restored changes count as unsaved: they are in the editor, and the user file gets them with
    // the save below.
    QTRY_VERIFY(w.status().modified);

    w.postCommand(CMD_SAVE);
    QTRY_VERIFY(!w.status().modified);
    // Comparing the whole file also catches a stray change to any other field or record.
    QCOMPARE(test::readFile(userFile), expected.bytes());
    QVERIFY(!QFile::exists(kept));
    QVERIFY(script.unexpected.isEmpty());
}

// Makes a change and ends without saving, as a macro under the runner may; no recovery file may be
// left in the board directory.
void UnsavedRestoreTest::theRunnerKeepsNoRecoveryFile() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    const QString macro = s.path(QStringLiteral("change.cmd"));
    QVERIFY(test::writeFile(macro, "call ZRN_SetCredit 1, 500\nexit 0\n"));
    const QString board = QFileInfo(s.profilePath()).absolutePath();
    const test::RunResult r = test::runProgram(QStringLiteral(ZARNPM_RUN_PATH), {macro}, board);
    QCOMPARE(r.status, 0);
    QCOMPARE(recoveryFiles(board), QStringList());
}

QTEST_MAIN(UnsavedRestoreTest)
#include "UnsavedRestoreTest.moc"
