/*
 * Runs REXX macros through the main window and checks what they leave behind. Each test writes its
 * files into a Shell's folder, opens the window, and starts a macro by a posted command or a tool
 * button, or only looks at the buttons. The macro runs beside the event loop, so the tests wait
 * for its effect and for the commands to unlock. Where a modal dialog will come up, a ModalScript
 * is set up beforehand to answer it.
 */
#include "ShellFixture.h"

#include "UserFileBuilder.h"
#include "app/Commands.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using namespace zarn;
using zarn::test::toolButton;
using zarn::test::ModalScript;
using zarn::test::Shell;

// Macros run by the window's worker with the real interpreter.
class MacroRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void macroChangesUsers();
    void slotButtonsFollowTheMacroList();
    void cancelledFileDialogRunsNothing();
    void macroListIsReadBesideTheProfile();
    void haltStopsAMacroThatNeverCallsTheLibrary();
};

void MacroRunTest::macroChangesUsers() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    const QString macro = s.path("rename.cmd");
    // The macro counts users from 0, so number 1 is Bob, in row 1 of the model.
    QVERIFY(test::writeFile(macro, "call ZRN_SetName 1, 'Anne'\nexit 0\n"));
    MainWindow& w = s.openStandard();
    w.postCommand(CMD_RUN_MACRO, macro); // as a macro slot button does
    UserTableModel* m = w.userList()->model();
    QTRY_COMPARE(m->data(m->index(1, UserTableModel::RealName), Qt::DisplayRole).toString(),
                 "Anne");
    QTRY_VERIFY(toolButton(w, 604)->isEnabled()); // the macro left changes
    QVERIFY(!w.commandsLocked());
}

// A 1 x 1 green picture with the 12-byte header.
QByteArray greenBitmap() {
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end.
    return QByteArray("BM\x22\0\0\0\0\0\0\0\x1A\0\0\0"
                      "\x0C\0\0\0\x01\0\x01\0\x01\0\x18\0"
                      "\x00\xFF\x00\x00"
                      "\0\0\0\0", // the file is 34 bytes long, as its header says
                      34);
}

void MacroRunTest::slotButtonsFollowTheMacroList() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    QVERIFY(test::writeFile(s.path("rename.cmd"), "call ZRN_SetName 0, 'Ann'\nexit 0\n"));
    QVERIFY(test::writeFile(s.path("green.bmp"), greenBitmap()));
    // The line starting with a semicolon takes no slot, so the three after it belong to buttons
    // 612 to 614. A line gives the macro's path, a picture after the asterisk and a title. The
    // second line starts with blanks and so has a title but no path.
    QVERIFY(test::writeFile(s.path("ZARNPM.RXD"), "; slots\nrename.cmd *green.bmp Rename Alice \n"
                                                  "  Title without a path\n"
                                                  "missing.cmd *nosuch.bmp\n"));
    const QString previous = QDir::currentPath();
    // The list names its files without a folder, so the window is opened with the shell's folder
    // as the current one. The previous folder is put back directly afterwards.
    QVERIFY(QDir::setCurrent(s.path(".")));
    MainWindow& w = s.openStandard();
    QDir::setCurrent(previous);

    QToolButton* rename = toolButton(w, 612);
    QVERIFY(rename->isEnabled());
    // The title is kept to the end of its line, the trailing blank included.
    QCOMPARE(rename->toolTip(), "Rename Alice ");
    QCOMPARE(rename->icon().pixmap(16, 16).toImage().pixelColor(0, 0), QColor(Qt::green));
    QVERIFY(!toolButton(w, 613)->isEnabled()); // no path
    QCOMPARE(toolButton(w, 613)->toolTip(), QString());
    QVERIFY(toolButton(w, 614)->isEnabled()); // its picture is missing: a beep, the numbered one
    QCOMPARE(toolButton(w, 614)->toolTip(), "User Defined REXX Macro");
    QCOMPARE(w.beeps(), 1);
    // The list has no lines for the remaining slots, so their buttons stay disabled.
    for (int id = 615; id <= 621; ++id)
        QVERIFY(!toolButton(w, id)->isEnabled());

    // Resting the pointer on a slot button puts the macro's title in the window's title bar.
    QCursor::setPos(rename->mapToGlobal(rename->rect().center()));
    QTRY_COMPARE(w.windowTitle(), "Rename Alice ");

    // The relative path rename.cmd is needed again when the macro runs, so the folder is changed
    // before the click and put back only after the commands have unlocked.
    QDir::setCurrent(s.path("."));
    rename->click();
    UserTableModel* m = w.userList()->model();
    QTRY_COMPARE(m->data(m->index(0, UserTableModel::RealName), Qt::DisplayRole).toString(), "Ann");
    QTRY_VERIFY(!w.commandsLocked());
    QDir::setCurrent(previous);
    // Commands are unlocked: the slots without a path stay disabled.
    QTRY_VERIFY(rename->isEnabled());
    QVERIFY(!toolButton(w, 613)->isEnabled());
    QVERIFY(!toolButton(w, 620)->isEnabled());
}

void MacroRunTest::macroListIsReadBesideTheProfile() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    QVERIFY(test::writeFile(s.path("ZARNPM.RXD"), s.path("rename.cmd").toUtf8() + " Rename\n"));
    QTemporaryDir home;
    // The shell starts in a different folder from the one holding the list, and the macro's path
    // is written in full, so nothing here depends on the current folder.
    s.startIn(home.path());
    MainWindow& w = s.openStandard();
    QVERIFY(toolButton(w, 612)->isEnabled());
    QCOMPARE(toolButton(w, 612)->toolTip(), "Rename");
}

void MacroRunTest::haltStopsAMacroThatNeverCallsTheLibrary() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    const QString macro = s.path("forever.cmd");
    // The loop makes no library call, so a halt noticed only inside such calls would never end it.
    QVERIFY(test::writeFile(macro, "do forever\n  nop\nend\n"));
    MainWindow& w = s.openStandard();
    ModalScript script;
    script.answer(QMessageBox::Ok);
    w.postCommand(CMD_RUN_MACRO, macro);
    QTRY_VERIFY(w.commandsLocked());
    QTest::qWait(200);
    QVERIFY(w.commandsLocked()); // still running
    // postEvent() takes ownership of the event and deletes it once delivered, so it must come from
    // new.
    QCoreApplication::postEvent(&w, new CommandEvent(NOTE_HALT_MACRO));
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts.value(0), "REXX Macro halted.");
    QTRY_VERIFY(!w.commandsLocked());
    // The worker must also end after a halted macro, or closing the window would leave it running.
    w.close();
    QTRY_VERIFY(w.workerEnded());
}

void MacroRunTest::cancelledFileDialogRunsNothing() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    QString dialogClass;
    ModalScript script;
    script.then([&](QWidget* d) {
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        // The call is queued, so the dialog closes only after this step of the script has
        // returned.
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    toolButton(w, 603)->click();
    QTRY_VERIFY(script.finished());
    QTRY_VERIFY(!w.commandsLocked());
    QCOMPARE(dialogClass, "QFileDialog");
    // Unlocking enables every button; the state that follows disables Save again.
    QTRY_VERIFY(!toolButton(w, 604)->isEnabled());
    QVERIFY(!test::modalWidget());
}

QTEST_MAIN(MacroRunTest)
#include "MacroRunTest.moc"
