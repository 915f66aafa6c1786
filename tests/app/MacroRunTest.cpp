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
    void macroFromTheFileDialogChangesUsers();
    void haltStopsAMacroThatNeverCallsTheLibrary();
};

namespace {

void chooseFile(ModalScript& script, const QString& path) {
    script.then([path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, "expected the macro file dialog");
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    });
}

} // namespace

void MacroRunTest::macroFromTheFileDialogChangesUsers() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    const QString macro = s.path("rename.cmd");
    QVERIFY(test::writeFile(macro, "call ZRN_SetName 1, 'Anne'\nexit 0\n"));
    MainWindow& w = s.openStandard();
    ModalScript script;
    chooseFile(script, macro);
    w.toolButton(603)->click();
    QTRY_VERIFY(script.finished());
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
    chooseFile(script, macro);
    script.answer(QMessageBox::Ok);
    w.runMenuCommand(206);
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

QTEST_MAIN(MacroRunTest)
#include "MacroRunTest.moc"
