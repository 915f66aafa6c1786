#include "ShellFixture.h"

#include "UserFileBuilder.h"
#include "app/Commands.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using namespace zarn;
using zarn::test::ModalScript;
using zarn::test::Shell;

// Macros run by the window's worker with the real interpreter.
class MacroRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void macroChangesUsers();
    void cancelledFileDialogRunsNothing();
    void haltStopsAMacroThatNeverCallsTheLibrary();
};

void MacroRunTest::macroChangesUsers() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    const QString macro = s.path("rename.cmd");
    QVERIFY(test::writeFile(macro, "call ZRN_SetName 1, 'Anne'\nexit 0\n"));
    MainWindow& w = s.openStandard();
    w.postCommand(CMD_RUN_MACRO, macro); // as a macro slot button does
    UserTableModel* m = w.userList()->model();
    QTRY_COMPARE(m->data(m->index(1, UserTableModel::RealName), Qt::DisplayRole).toString(),
                 "Anne");
    QTRY_VERIFY(w.toolButton(604)->isEnabled()); // the macro left changes
    QVERIFY(!w.commandsLocked());
}

void MacroRunTest::haltStopsAMacroThatNeverCallsTheLibrary() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    const QString macro = s.path("forever.cmd");
    QVERIFY(test::writeFile(macro, "do forever\n  nop\nend\n"));
    MainWindow& w = s.openStandard();
    ModalScript script;
    script.answer(QMessageBox::Ok);
    w.postCommand(CMD_RUN_MACRO, macro);
    QTRY_VERIFY(w.commandsLocked());
    QTest::qWait(200);
    QVERIFY(w.commandsLocked()); // still running
    QCoreApplication::postEvent(&w, new CommandEvent(NOTE_HALT_MACRO));
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts.value(0), "REXX Macro halted.");
    QTRY_VERIFY(!w.commandsLocked());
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
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    w.toolButton(603)->click();
    QTRY_VERIFY(script.finished());
    QTRY_VERIFY(!w.commandsLocked());
    QCOMPARE(dialogClass, "QFileDialog");
    // Unlocking enables every button; the state that follows disables Save again.
    QTRY_VERIFY(!w.toolButton(604)->isEnabled());
    QVERIFY(!test::modalWidget());
}

QTEST_MAIN(MacroRunTest)
#include "MacroRunTest.moc"
