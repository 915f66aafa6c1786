/*
 * Drives the main window as a user would, with menu and tool bar commands, keys, mouse and window
 * closing, and checks titles, enabled states, questions and the user file. Each window test builds
 * its own Shell, so no board is shared. Most use recorded operations and read the counts in `log`;
 * those about the real file or the real Edit User dialog call openStandard(). Commands are carried
 * out by a worker, hence the QTRY checks, and boxes run modal loops, so a ModalScript with its
 * answers is set up before the command that raises them.
 */
#include "ShellFixture.h"

#include "app/Commands.h"
#include "app/HelpDesk.h"
#include "app/ProductInfoDialog.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "edit/EditorState.h"
#include "userfile/LongOperation.h"
#include "userfile/Operator.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace zarn;
using zarn::test::toolButton;
using zarn::test::ModalScript;
using zarn::test::Shell;

class ShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsEveryUserInFileOrder();
    void exitFlowAnswers_data();
    void exitFlowAnswers();
    void exitWithoutChangesAsksNothing();
    void saveFailureShowsItsBox();
    void everyFormOfSaveShowsTheMerge_data();
    void everyFormOfSaveShowsTheMerge();
    void messageBoxesShowTheirWholeTitle();
    void commandsWhileADialogIsOpen();
    void enabledStatesFollowLoadEditRevertPack();
    void fileCommandsStartDisabled();
    void eachMenuUsesAMnemonicOnce();
    void enterAndDoubleClickEdit();
    void acceleratorsPostTheirCommands();
    void hoverHintsInTheTitleBar();
    void macroLocksEverythingWhileItRuns();
    void helpFromTheListAndTheMenu();
    void toggleSaveRevertAndPackOnTheRealFile();
    void commandsWhileTheRealEditUserDialogIsOpen();
    void appendOpensEditUserOnTheNewUser();
    void commandLineMacroRunsThenTheProgramEnds();
    void waitCursorDuringLongOperations();
    void productInformationCyclesItsPicture();
    void noHelpLibraryMeansNoHelp();
};

void ShellTest::showsEveryUserInFileOrder() {
    Shell s;
    // The star flags Carol for deletion, which the Del column check below relies on.
    s.writeUsers({"Alice", "Bob", "*Carol"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    UserTableModel* m = w.userList()->model();
    QCOMPARE(m->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(m->data(m->index(r, UserTableModel::Number), Qt::DisplayRole).toString(),
                 QString::number(r));
    QCOMPARE(m->data(m->index(1, UserTableModel::RealName), Qt::DisplayRole).toString(), "Bob");
    // A flagged user shows a check mark (U+221A) between two dashes; an unflagged one has an empty
    // cell there.
    QCOMPARE(m->data(m->index(2, UserTableModel::Del), Qt::DisplayRole).toString(),
             QString::fromUtf8("-\u221A-"));
    QCOMPARE(w.userList()->title(), "Using: " + s.path("USER.BBS"));
    QCOMPARE(w.windowTitle(), MainWindow::normalTitle());
}

// `answers` are the buttons pressed in turn, `ends` tells whether the window closes after them,
// and `saves` counts the attempts, failed ones included.
void ShellTest::exitFlowAnswers_data() {
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("saves");
    QTest::newRow("yes saves and ends") << false << QList<int>{QMessageBox::Yes} << true << 1;
    QTest::newRow("no ends unsaved") << false << QList<int>{QMessageBox::No} << true << 0;
    // Cancel calls off the exit before any save is tried, so the count stays 0.
    QTest::newRow("cancel stays") << false << QList<int>{QMessageBox::Cancel} << false << 0;
    QTest::newRow("failed save, exit anyway")
        << true << QList<int>{QMessageBox::Yes, QMessageBox::Yes} << true << 1;
    // The first Yes tries the save, which fails; No to the second question keeps the editor open
    // with the changes still unsaved.
    QTest::newRow("failed save, stay")
        << true << QList<int>{QMessageBox::Yes, QMessageBox::No} << false << 1;
}

void ShellTest::exitFlowAnswers() {
    QFETCH(bool, saveFails);
    QFETCH(QList<int>, answers);
    QFETCH(bool, ends);
    QFETCH(int, saves);
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    // Set before anything can save; the flag is atomic because the worker reads it.
    s.log.saveFails = saveFails;
    MainWindow& w = s.open();
    w.postCommand(CMD_EDIT);
    QTRY_COMPARE(s.log.edits.load(), 1);
    // The count goes up on the worker, the button changes in the window; closing only after both
    // makes sure the window knows of the change.
    QTRY_VERIFY(toolButton(w, 604)->isEnabled());

    // The script has to exist before close(): the question's modal loop holds this function, and
    // only the script's timer can answer it.
    ModalScript script;
    for (int a : answers)
        script.answer(a);
    w.close();
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts.value(0), "Save changes to user file?");
    QCOMPARE(script.titles.value(0), "Zarn/PM - User File Modified");
    // Two answers mean the save failed, so a second question must have followed.
    if (answers.size() > 1) {
        QCOMPARE(script.texts.value(1), "Exit Zarn/PM anyway?");
        QCOMPARE(script.titles.value(1), "Zarn/PM - Error saving user file!");
    }
    if (ends) {
        QTRY_VERIFY(w.workerEnded());
    } else {
        // Staying open cannot be awaited like an event, so the test gives an unwanted end 200 ms
        // to show itself.
        QTest::qWait(200);
        QVERIFY(!w.workerEnded());
        // After Cancel as after a failed save the change is still there, and Save (604) and Revert
        // (605) stay usable.
        QVERIFY(w.queryState()->modified);
        QVERIFY(toolButton(w, 604)->isEnabled());
        QVERIFY(toolButton(w, 605)->isEnabled());
    }
    QCOMPARE(s.log.saves.load(), saves);
    if (!ends) {
        // Still fully working: the next exit asks again.
        ModalScript again;
        // No ends the editor without another save, also in the rows where saves fail.
        again.answer(QMessageBox::No);
        w.close();
        QTRY_VERIFY(w.workerEnded());
    }
}

void ShellTest::exitWithoutChangesAsksNothing() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    // Connected before the command, so the signal cannot be missed.
    QSignalSpy ended(&w, &MainWindow::ended);
    w.runMenuCommand(204); // Exit (F3)
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!test::modalWidget());
    QCOMPARE(w.userList()->model()->rowCount(), 0); // the worker emptied the list on its way out
}

// One user edited in a shell whose saves fail, with Save enabled.
static void openWithAnEditThatCannotBeSaved(Shell& s) {
    // Callers must look at currentTestFailed() afterwards: a failed check in here returns from
    // this helper only.
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    s.log.saveFails = true;
    MainWindow& w = s.open();
    w.postCommand(CMD_EDIT);
    QTRY_VERIFY(toolButton(w, 604)->isEnabled());
}

void ShellTest::saveFailureShowsItsBox() {
    Shell s;
    openWithAnEditThatCannotBeSaved(s);
    // Without this the test would go on with a window whose Save button never became enabled.
    if (QTest::currentTestFailed())
        return;
    MainWindow& w = s.window();
    ModalScript script;
    script.answer(QMessageBox::Ok);
    toolButton(w, 604)->click();
    QTRY_VERIFY(script.finished());
    QCOMPARE(script.texts.value(0), "An error occurred while saving the user file.");
    QCOMPARE(script.titles.value(0), "Zarn/PM - Error saving user file!");
    QTRY_COMPARE(s.log.saves.load(), 1);
    // The changes are still unsaved, so Save can be tried again.
    QVERIFY(toolButton(w, 604)->isEnabled());
}

void ShellTest::everyFormOfSaveShowsTheMerge_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("refused");
    // Three ways to save times two outcomes give six rows, named like "menu, conflicts".
    for (const char* form : {"menu", "tool bar", "exit"}) {
        QTest::newRow(QByteArray(form).append(", conflicts").constData()) << form << false;
        QTest::newRow(QByteArray(form).append(", refused").constData()) << form << true;
    }
}

// The save reports what the merge with the board did: the fields where the sysop's value was
// kept, or why it wrote nothing (another program reorganised the file).
void ShellTest::everyFormOfSaveShowsTheMerge() {
    QFETCH(QString, form);
    QFETCH(bool, refused);
    const QString conflicts = QStringLiteral("The board changed these fields ...\n\nUser 7 (Bob): "
                                             "Location");
    const QString reason = QStringLiteral("... another program packed or sorted the file, so "
                                          "nothing was saved. Choose Revert ...");
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    WorkerOperations ops = s.recordingOperations();
    // The operation runs on the worker and reads the two texts by reference. They are declared
    // before the Shell, so they outlive its window even when a check returns early.
    ops.saveUserFile = [&, refused](EditorState& state) {
        ++s.log.saves;
        if (refused) {
            // `modified` is left set here: a refused save wrote nothing, so the changes must stay
            // unsaved.
            state.lastStore.fileChanged = true;
            state.lastStore.error = reason;
        } else {
            state.lastStore.merged = conflicts;
            state.modified = 0;
        }
    };
    MainWindow& w = s.open({}, std::move(ops));
    w.postCommand(CMD_EDIT);
    QTRY_VERIFY(toolButton(w, 604)->isEnabled());

    // The menu and the tool bar raise one box. Exit raises two: the question about saving, then
    // either the merge report (Ok) or the question after the refusal (No).
    ModalScript script;
    if (form == QLatin1String("exit"))
        script.answer(QMessageBox::Yes); // "Save changes to user file?"
    // The exit flow asks "Exit Zarn/PM anyway?" after a refusal: No stays.
    script.answer(refused && form == QLatin1String("exit") ? QMessageBox::No : QMessageBox::Ok);
    if (form == QLatin1String("menu"))
        w.menuAction(201)->trigger();
    else if (form == QLatin1String("tool bar"))
        toolButton(w, 604)->click();
    else
        w.close();
    QTRY_VERIFY(script.finished());
    QCOMPARE(s.log.saves.load(), 1);
    // In all six rows the last box is the one about the merge; only the exit form has another
    // before it.
    const QString shown = script.texts.last();
    if (refused) {
        QCOMPARE(script.titles.last(), "Zarn/PM - Error saving user file!");
        // Only the start is compared, because the exit form can add its question after the reason.
        QVERIFY2(shown.startsWith(reason), qPrintable(shown));
    } else {
        QCOMPARE(script.titles.last(), "Zarn/PM - Changes by the board merged");
        QCOMPARE(shown, conflicts);
    }
    // A box beyond those planned would have been noted here.
    QVERIFY(script.unexpected.isEmpty());
    if (form == QLatin1String("exit") && !refused)
        QTRY_VERIFY(w.workerEnded());
    // Closed while the locals used by the operation are still alive.
    s.close();
}

void ShellTest::eachMenuUsesAMnemonicOnce() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    const QList<QMenu*> menus = w.findChildren<QMenu*>();
    QVERIFY(!menus.isEmpty());
    for (const QMenu* menu : menus) {
        // Starts empty for each menu, since a mnemonic has to be unique only within its own menu.
        QStringList seen;
        for (const QAction* action : menu->actions()) {
            // The part after a tab is the shortcut's text. From "&Save\tCtrl+S" this keeps
            // "&Save", where the mark is at 0 and the key is "S".
            const QString text = action->text().section(u'\t', 0, 0);
            const qsizetype amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            // Separators and items without a mnemonic have nothing to compare.
            if (amp < 0)
                continue;
            // Mnemonics ignore case, so "s" and "S" count as the same key.
            const QString key = text.mid(amp + 1, 1).toUpper();
            QVERIFY2(!seen.contains(key),
                     qPrintable(menu->title() + QStringLiteral(": ") + key + QStringLiteral(" twice")));
            seen << key;
        }
    }
    s.close();
}

void ShellTest::messageBoxesShowTheirWholeTitle() {
    Shell s;
    openWithAnEditThatCannotBeSaved(s);
    if (QTest::currentTestFailed())
        return;
    MainWindow& w = s.window();
    // Exit, save, the save fails: a short question under a long title.
    ModalScript script;
    script.answer(QMessageBox::Yes);
    // Starts at 0, so the width check fails if the step never measured a box.
    int boxWidth = 0;
    QString title, text;
    // The second box is measured while it is showing, since it may be gone once the script has
    // finished; its values are copied out for the checks below.
    script.then([&](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        QVERIFY(box);
        boxWidth = box->width();
        title = box->windowTitle();
        // qt_msgbox_label is the object name Qt gives the label with a message box's text.
        text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        ModalScript::press(box->button(QMessageBox::Yes));
    });
    w.close();
    QTRY_VERIFY(script.finished());
    QTRY_VERIFY(w.workerEnded());
    QCOMPARE(title, "Zarn/PM - Error saving user file!");
    QCOMPARE(text, "Exit Zarn/PM anyway?");
    // The window manager's title bar shows the title in bold beside an icon and three
    // buttons, each about as wide as the bar is high.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Four times the height stands for the icon and the three buttons: a title 300 wide in a font
    // 20 high needs a box of at least 300 + 80 = 380.
    QVERIFY2(boxWidth >= metrics.horizontalAdvance(title) + 4 * metrics.height(),
             qPrintable(QString::number(boxWidth)));
}

void ShellTest::commandsWhileADialogIsOpen() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    WorkerOperations ops = s.recordingOperations();
    test::OperationLog* log = &s.log;
    // Replaces the recorded edit with one that shows a box and so keeps the worker inside the
    // operation until Ok is pressed.
    ops.editUser = [log](EditorState& st) {
        ++log->edits;
        st.ui->showMessage(MessageIcon::Information, "Edit User", "open");
    };
    MainWindow& w = s.open({}, ops);
    const int beepsBefore = w.beeps();
    // No real count is -1, so the comparison below fails if the step never ran.
    int beepsWhileOpen = -1;
    ModalScript script;
    // Runs on the window's side, inside the box's modal loop, while the edit operation is still
    // waiting.
    script.then([&](QWidget* box) {
        // The worker waits for this box; commands reach it meanwhile.
        w.runMenuCommand(303); // Find: refused with a beep
        w.runMenuCommand(201); // Save: dropped without a beep
        w.toolAction(604)->trigger(); // Save's button
        // Gives the three commands time to be handled while the box is still open; pressing Ok
        // earlier could let them arrive after the edit.
        QTest::qWait(300);
        beepsWhileOpen = w.beeps();
        ModalScript::press(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
    });
    w.postCommand(CMD_EDIT);
    QTRY_VERIFY(script.finished());
    QTRY_VERIFY(!test::modalWidget());
    // One beep for three commands: Find alone is refused aloud. The second comparison shows that
    // none follows once the box has closed.
    QCOMPARE(beepsWhileOpen, beepsBefore + 1);
    QCOMPARE(w.beeps(), beepsBefore + 1);
    QCOMPARE(s.log.finds.load(), 0);
    QCOMPARE(s.log.saves.load(), 0);
    // Nothing was queued for later.
    QTest::qWait(200);
    QCOMPARE(s.log.finds.load(), 0);
    QCOMPARE(s.log.saves.load(), 0);
    // The refusal lasted only as long as the box: the same command now works.
    w.runMenuCommand(303);
    QTRY_COMPARE(s.log.finds.load(), 1);
}

void ShellTest::enabledStatesFollowLoadEditRevertPack() {
    Shell s;
    s.writeUsers({"Alice", "*Bob"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    // Save, Revert and Pack & Save, in that order.
    auto buttons = [&] {
        return QList<bool>{toolButton(w, 604)->isEnabled(), toolButton(w, 605)->isEnabled(),
                           toolButton(w, 606)->isEnabled()};
    };
    // Nothing is modified yet, but Bob is flagged for deletion, so only Pack & Save is enabled.
    QCOMPARE(buttons(), (QList<bool>{false, false, true}));
    // The ten macro slots are the buttons 612 to 621.
    for (int k = 0; k < 10; ++k)
        QVERIFY(!toolButton(w, 612 + k)->isEnabled()); // no macro in any slot
    QVERIFY(toolButton(w, 602)->isEnabled());

    w.postCommand(CMD_EDIT);
    QTRY_COMPARE(buttons(), (QList<bool>{true, true, true}));
    QVERIFY(w.menuAction(201)->isEnabled());

    // Revert reads the file again: the change is gone, while Bob's flag is still on disk and keeps
    // Pack & Save enabled.
    w.postCommand(CMD_REVERT);
    QTRY_COMPARE(buttons(), (QList<bool>{false, false, true}));
    QVERIFY(!w.menuAction(201)->isEnabled());
    QVERIFY(!w.menuAction(202)->isEnabled());
    QVERIFY(w.menuAction(203)->isEnabled());

    toolButton(w, 606)->click();
    QTRY_COMPARE(s.log.packs.load(), 1);
    // The recorded pack clears `modified` and `anyDeleted`, so all three buttons go off.
    QTRY_COMPARE(buttons(), (QList<bool>{false, false, false}));
    QVERIFY(!w.menuAction(203)->isEnabled());

    // Find leaves every button as it is.
    const int updates = w.commandStateUpdates();
    w.postCommand(CMD_FIND);
    QTRY_COMPARE(s.log.finds.load(), 1);
    QTest::qWait(100);
    QCOMPARE(w.commandStateUpdates(), updates);
}

void ShellTest::fileCommandsStartDisabled() {
    Shell s;
    s.writeUsers({"*Bob"});
    s.writeConfirmedProfile();
    // Before the worker has loaded anything there is nothing to save, revert or pack.
    MainWindow& w = s.start();
    for (int id : {604, 605, 606})
        QVERIFY2(!toolButton(w, id)->isEnabled(), qPrintable(QString::number(id)));
    for (int id : {201, 202, 203})
        QVERIFY2(!w.menuAction(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(toolButton(w, 602)->isEnabled());
    // The loaded file has a user flagged for deletion: now Pack & Save can run.
    QTRY_VERIFY(w.commandStateUpdates() > 0);
    // The recorded operations still read the real file, whose one user is flagged, while nothing
    // is modified: Pack & Save comes on and Save stays off.
    QVERIFY(toolButton(w, 606)->isEnabled());
    QVERIFY(w.menuAction(203)->isEnabled());
    QVERIFY(!toolButton(w, 604)->isEnabled());
}

void ShellTest::enterAndDoubleClickEdit() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    QTableView* left = w.userList()->leftPane();
    // Retried until the row can be selected; Enter then edits that user.
    QTRY_VERIFY(w.userList()->revealAndSelectUser(1));
    QTest::keyClick(left, Qt::Key_Return);
    QTRY_COMPARE(s.log.edits.load(), 1);
    const QRect cell = left->visualRect(left->model()->index(0, UserTableModel::RealName));
    // The plain click first moves the selection from row 1 to row 0, as the first press of a real
    // double click does.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    // One more edit, not two: the single click before the double click must not start one.
    QTRY_COMPARE(s.log.edits.load(), 2);
    QCOMPARE(w.userList()->firstSelectedRow(), std::optional<std::uint32_t>(0));
}

void ShellTest::acceleratorsPostTheirCommands() {
    Shell s;
    s.writeUsers({"Alice", "*Bob"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    w.activateWindow();
    // Shortcuts work only in the active window, so the keys wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(s.log.finds.load(), 1);
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(s.log.packs.load(), 1);
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(s.log.appends.load(), 1);
    // Ctrl+A appends and selects nothing more: the first row stays the one selected row.
    QCOMPARE(w.userList()->leftPane()->selectionModel()->selectedRows().size(), 1);
    // F3 exits without a question: none of the recorded commands used here leaves `modified` set.
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_F3);
    QTRY_VERIFY(w.workerEnded());
}

void ShellTest::hoverHintsInTheTitleBar() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QToolButton* save = toolButton(w, 604);
    // The hint has to appear for a disabled button, too; nothing has been changed, so Save is
    // disabled here.
    QVERIFY(!save->isEnabled());
    QCOMPARE(save->toolTip(), "Zarn/PM - Save Changes");
    // An earlier test may have left the left button down (its release went to a modal dialog):
    // a held button would keep the pointer with the first widget it enters.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        QTest::mouseRelease(w.statusBar(), Qt::LeftButton);

    QTest::mouseMove(save, save->rect().center());
    QTRY_COMPARE(w.windowTitle(), "Zarn/PM - Save Changes");
    QToolButton* append = toolButton(w, 609);
    QTest::mouseMove(append, append->rect().center());
    QTRY_COMPARE(w.windowTitle(), "Zarn/PM - Append User Record");

    // Slot 612 has no macro, so there is no hint to show and the title goes back to normal.
    QToolButton* emptySlot = toolButton(w, 612);
    QTest::mouseMove(emptySlot, emptySlot->rect().center());
    // The short limit checks that the hint goes promptly, not merely at some time.
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), MainWindow::normalTitle(), 300);

    QTest::mouseMove(save, save->rect().center());
    QTRY_COMPARE(w.windowTitle(), "Zarn/PM - Save Changes");
    QWidget* list = w.userList();
    // Leaving the tool bar for the list must clear the hint as well.
    QTest::mouseMove(list, list->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), MainWindow::normalTitle(), 300);

    // Sort's menu item is the Sort button's action: highlighting it leaves the title alone.
    QMenu* fileMenu = qobject_cast<QMenu*>(w.menuAction(205)->parent());
    QVERIFY(fileMenu);
    // The spy shows that highlighting the item did reach the shared action; otherwise an unchanged
    // title would prove nothing.
    QSignalSpy hovered(toolButton(w, 602)->defaultAction(), &QAction::hovered);
    fileMenu->popup(w.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(fileMenu));
    fileMenu->setActiveAction(w.menuAction(205));
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(w.windowTitle(), MainWindow::normalTitle());
    fileMenu->close();
}

void ShellTest::macroLocksEverythingWhileItRuns() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    WorkerOperations ops = s.recordingOperations();
    // Shared between the worker, which runs the macro, and this thread, hence atomic.
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    // Stands in for a macro that goes on until it is halted: it holds the worker in a loop and
    // returns only when haltMacro has set `release`.
    ops.runMacro = [&](EditorState& st, const QString&) {
        running = true;
        while (!release)
            QThread::msleep(5);
        st.modified = 1;
    };
    std::atomic<int> halts{0};
    ops.haltMacro = [&] {
        ++halts;
        release = true;
    };
    MainWindow& w = s.open({}, ops);
    w.toolAction(603)->trigger(); // the REXX Macro button
    // The operation has begun on the worker; the lock is a separate change in the window and is
    // awaited after it.
    QTRY_VERIFY(running.load());
    QTRY_VERIFY(w.commandsLocked());
    for (int id = 602; id <= 621; ++id)
        QVERIFY(!toolButton(w, id)->isEnabled());
    QVERIFY(!w.menuAction(303)->isEnabled());
    w.close(); // Close is refused while the macro runs
    // Gives a close that was wrongly accepted time to end the worker.
    QTest::qWait(100);
    QVERIFY(!w.workerEnded());

    // The worker is inside the macro and takes no events: the halt reaches it directly, from
    // the output window's notice or from F3.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // F3 exits in normal use, but during a macro it halts; the worker is expected to be running
    // still afterwards.
    QTest::keyClick(&w, Qt::Key_F3);
    QTRY_COMPARE(halts.load(), 1);
    // postEvent takes ownership of the event, so it must come from new and must not be deleted
    // here.
    QCoreApplication::postEvent(&w, new CommandEvent(NOTE_HALT_MACRO));
    QTRY_COMPARE(halts.load(), 2);
    // The macro is halted, but the close that was refused earlier must not take effect now.
    QVERIFY(!w.workerEnded());
    QTRY_VERIFY(!w.commandsLocked());
    QTRY_VERIFY(toolButton(w, 604)->isEnabled()); // the macro left changes
    QVERIFY(toolButton(w, 602)->isEnabled());
    QTRY_VERIFY(!toolButton(w, 612)->isEnabled()); // unlocking enabled it; the state disables it
}

void ShellTest::helpFromTheListAndTheMenu() {
    // Created before the Shell and so destroyed after its window. It ends with this test, which
    // noHelpLibraryMeansNoHelp relies on when it expects no instance.
    std::unique_ptr<HelpDesk> desk(HelpDesk::create({ZARN_HELP_LIBRARY}));
    QVERIFY(desk);
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_F1);
    QTRY_VERIFY(desk->window() && desk->window()->isVisible());
    // The index is no numbered panel, so it reports -1; panel 0 is a real one, shown by action 404
    // below.
    QCOMPARE(desk->window()->currentPanel(), -1);
    QVERIFY(desk->window()->currentText().contains("Help index"));
    w.menuAction(403)->trigger();
    QCOMPARE(desk->window()->currentPanel(), 3000);
    w.menuAction(404)->trigger();
    QCOMPARE(desk->window()->currentPanel(), 0);
    QVERIFY(desk->window()->currentText().contains("Back"));
    // F1 on a highlighted menu item shows that item's panel.
    QMenu* fileMenu = qobject_cast<QMenu*>(w.menuAction(201)->parent());
    QVERIFY(fileMenu);
    fileMenu->popup(w.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(fileMenu));
    fileMenu->setActiveAction(w.menuAction(205));
    // Sent straight to the popup, which handles keys itself while it is open.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(fileMenu, &f1);
    // The panel belongs to the highlighted item 205, and asking for help also closes the menu.
    QTRY_COMPARE(desk->window()->currentPanel(), 2105);
    QTRY_VERIFY(!fileMenu->isVisible());
    // The two links make the trail 2105, 3000, 2101, so going back twice passes 3000 and ends at
    // 2105.
    desk->window()->followLink(QUrl("panel:3000"));
    desk->window()->followLink(QUrl("panel:2101"));
    QCOMPARE(desk->window()->currentPanel(), 2101);
    desk->window()->back();
    QCOMPARE(desk->window()->currentPanel(), 3000);
    desk->window()->back();
    QCOMPARE(desk->window()->currentPanel(), 2105);
}

void ShellTest::toggleSaveRevertAndPackOnTheRealFile() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    // The program's own operations are needed here, because the test compares what is really
    // written to USER.BBS.
    MainWindow& w = s.openStandard();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    UserTableModel* m = w.userList()->model();
    QVERIFY(w.userList()->revealAndSelectUser(1));
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(m->data(m->index(1, UserTableModel::Del), Qt::DisplayRole).toString(),
                 QString::fromUtf8("-\u221A-"));
    // One flagged user is enough to enable Pack & Save, and the toggle also counts as a change to
    // save.
    QTRY_VERIFY(toolButton(w, 606)->isEnabled());
    QVERIFY(toolButton(w, 604)->isEnabled());

    toolButton(w, 604)->click(); // Save
    QTRY_VERIFY(!toolButton(w, 604)->isEnabled());
    // Kept for the Revert step, after which the file must still have these very bytes.
    const QByteArray saved = test::readFileForTest(s.path("USER.BBS"));
    // Records are 240 bytes long, so user 1 starts at 240; the flag is the lowest bit of the byte
    // at offset 164, which is byte 404 of the file.
    QCOMPARE(quint8(saved.at(240 + 164)) & 1, 1); // the second user's DEL flag is on disk
    QVERIFY(QFile::exists(s.path("USER.BAK")));

    // Takes the flag off in memory only; the file still has it, so Revert has something to bring
    // back.
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY(toolButton(w, 605)->isEnabled());
    toolButton(w, 605)->click(); // Revert: the flag comes back from the file
    QTRY_VERIFY(!toolButton(w, 605)->isEnabled());
    QCOMPARE(m->data(m->index(1, UserTableModel::Del), Qt::DisplayRole).toString(),
             QString::fromUtf8("-\u221A-"));
    QCOMPARE(test::readFileForTest(s.path("USER.BBS")), saved);

    toolButton(w, 606)->click(); // Pack & Save drops the flagged user and rebuilds the rows
    QTRY_COMPARE(m->rowCount(), 1);
    QCOMPARE(m->data(m->index(0, UserTableModel::RealName), Qt::DisplayRole).toString(), "Alice");
    QTRY_VERIFY(!toolButton(w, 606)->isEnabled());
    // One record of 240 bytes is left, Alice's.
    QCOMPARE(test::readFileForTest(s.path("USER.BBS")).size(), 240);
}

void ShellTest::commandsWhileTheRealEditUserDialogIsOpen() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    QVERIFY(w.userList()->revealAndSelectUser(1));
    // Beeps are counted from here, so earlier ones do not matter.
    const int beepsBefore = w.beeps();
    QString dialogClass;
    int beepsWhileOpen = -1;
    ModalScript script;
    script.then([&](QWidget* d) {
        // The class name is copied now and compared later, because the dialog may no longer exist
        // by then.
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        w.runMenuCommand(303); // Find
        w.runMenuCommand(302); // Toggle DEL
        w.runMenuCommand(201); // Save: no beep
        QTest::qWait(300);
        beepsWhileOpen = w.beeps();
        ModalScript::press(d->findChild<QPushButton*>("cancelButton"));
    });
    w.postCommand(CMD_EDIT);
    QTRY_VERIFY(script.finished());
    QTRY_VERIFY(!test::modalWidget());
    QCOMPARE(dialogClass, "zarn::EditUserDialog");
    // Find and Toggle DEL beep once each; Save is dropped silently.
    QCOMPARE(beepsWhileOpen, beepsBefore + 2);
    QTest::qWait(100);
    UserTableModel* m = w.userList()->model();
    // An empty cell shows that the refused toggle was neither carried out nor kept for after the
    // dialog.
    QCOMPARE(m->data(m->index(1, UserTableModel::Del), Qt::DisplayRole).toString(), QString());
    // Cancel leaves nothing to save.
    QVERIFY(!toolButton(w, 604)->isEnabled());
}

void ShellTest::appendOpensEditUserOnTheNewUser() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    QString dialogClass;
    ModalScript script;
    script.then([&](QWidget* d) {
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        // Cancel ends the dialog only; the appended user is expected to stay.
        ModalScript::press(d->findChild<QPushButton*>("cancelButton"));
    });
    toolButton(w, 609)->click();
    QTRY_VERIFY(script.finished());
    QCOMPARE(dialogClass, "zarn::EditUserDialog");
    UserTableModel* m = w.userList()->model();
    QTRY_COMPARE(m->rowCount(), 3);
    // The new user is the last row, number 2, and is selected.
    QCOMPARE(w.userList()->firstSelectedRow(), std::optional<std::uint32_t>(2));
    // Three records of 240 bytes: the new one is already in the file, although Save was not
    // chosen.
    QCOMPARE(test::readFileForTest(s.path("USER.BBS")).size(), 3 * 240);
}

void ShellTest::commandLineMacroRunsThenTheProgramEnds() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    ModalScript script;
    // Must be in place before the start, as the macro and the question follow without any command
    // from the test.
    script.answer(QMessageBox::No); // the macro left changes: asked before ending
    // Only start() is used: the program runs to its end by itself, so the test waits for that and
    // not for the load.
    MainWindow& w = s.start({"nightly.cmd"});
    QTRY_VERIFY(w.workerEnded());
    QCOMPARE(s.log.macros.load(), 1);
    // The worker has ended, so nothing writes the path any more.
    QCOMPARE(s.log.macroPath, "nightly.cmd");
    QCOMPARE(script.texts.value(0), "Save changes to user file?");
}

void ShellTest::waitCursorDuringLongOperations() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    MainWindow& w = s.open();
    QVERIFY(w.isVisible());
    {
        // The wait cursor is expected for as long as this object lives; the inner block ends it
        // before the last check.
        LongOperationScope busy;
        // overrideCursor() is null when no cursor is set, so it is tested before its shape is
        // read.
        QTRY_VERIFY(QGuiApplication::overrideCursor() &&
                    QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
    }
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
}

void ShellTest::productInformationCyclesItsPicture() {
    ProductInfoDialog d;
    QCOMPARE(d.windowTitle(), "Product Information");
    QVERIFY(d.findChild<QLabel*>("productLine")->text() == "Zarn/PM v1.02B");
    QVERIFY(d.findChild<QLabel*>("editionLine")->text() == "Professional");
    // The maker's notice is the one of the package's copyright file.
    QFile copyright(QStringLiteral(ZARN_COPYRIGHT_FILE));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QString notice = d.findChild<QLabel*>("noticeLine")->text();
    // An empty or very short notice could be found in the file by chance, so it is ruled out
    // first.
    QVERIFY(notice.size() > 10);
    // The space before and the line break after mean that the notice must be the end of a line
    // there, not just some piece of text.
    QVERIFY2(QString::fromUtf8(copyright.readAll()).contains(QLatin1Char(' ') + notice + '\n'),
             qPrintable(notice));
    const QLabel* picture = d.findChild<QLabel*>("picture");
    const QImage first = picture->pixmap().toImage();
    QVERIFY(!first.isNull());
    QCOMPARE(d.frame(), 0);
    // Checks 200 ms before the first change is due, which is 550 ms into an interval of 750 ms.
    QTest::qWait(ProductInfoDialog::kInterval - 200);
    QCOMPARE(d.frame(), 0); // the first change comes after 750 ms
    QTRY_COMPARE_WITH_TIMEOUT(d.frame(), 1, 1000);
    QVERIFY(picture->pixmap().toImage() != first);
    // From picture 1 two more changes lead through 2 back to 0, about 1.5 seconds; the limit is
    // twice that.
    QTRY_COMPARE_WITH_TIMEOUT(d.frame(), 0, 3000); // three pictures, then the first again
    QCOMPARE(picture->pixmap().toImage(), first);
}

void ShellTest::noHelpLibraryMeansNoHelp() {
    // Holds only if no earlier test left a help desk behind; the one that makes a desk destroys it
    // at its end.
    QVERIFY(!HelpDesk::instance());
    QCOMPARE(HelpDesk::create({"/nonexistent/ZARNPM.HLP"}), nullptr);
    // Both calls have to return quietly without a desk, and neither may create one.
    showHelpPanel(3000); // goes nowhere
    showHelpIndex();
    QVERIFY(!HelpDesk::instance());
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
