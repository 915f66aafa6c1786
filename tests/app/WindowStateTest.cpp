/*
 * Drives the main window through whole runs: a Shell gets a user file and a profile, a window is
 * opened, changed and closed, and the stored keys and a second window are compared with what was
 * set. Where the settings dialog can appear, the answers are queued in a ModalScript before
 * start(), since they must be ready when it comes up. A slot with a _data partner runs once for
 * each row of it.
 */
#include "ShellFixture.h"

#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "app/WindowPos.h"
#include "config/Profile.h"
#include "config/SettingsDialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

using namespace zarn;
using zarn::test::Shell;

// Window position, split bar and settings: what comes back from the profile on the next start.
class WindowStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positionSizeAndSplitBarComeBack();
    void maximizedComesBackMaximized();
    void draggedColumnWidthsComeBack();
    void splitBarZeroOrMissingIs255_data();
    void splitBarZeroOrMissingIs255();
    void firstStartOpensSettings();
    void settingsArgumentReopensTheDialog();
    void storedVersionInOtherCaseCountsAsConfirmed_data();
    void storedVersionInOtherCaseCountsAsConfirmed();
};

namespace {

// Closes the window and keeps the event loop turning until its worker has ended; the callers read
// the profile or open a second window right after this.
void exitWithoutChanges(MainWindow& w) {
    w.close();
    QTRY_VERIFY(w.workerEnded());
}

// findChild() gives null for a name no child has, and the callers use the pointer directly, so
// renaming a field in the dialog means renaming it here.
QLineEdit* field(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

} // namespace

void WindowStateTest::positionSizeAndSplitBarComeBack() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    {
        MainWindow& w = s.open();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setGeometry(40, 60, 700, 420);
        // The window system may apply a new geometry late, so the comparison is retried; the split
        // bar moves only after the width of 700 is settled.
        QTRY_COMPARE(w.geometry(), QRect(40, 60, 700, 420));
        w.userList()->setSplitBarPosition(310);
        QTRY_COMPARE(w.userList()->splitBarPosition(), 310);
        exitWithoutChanges(w);
    }
    Profile p(s.profilePath());
    QCOMPARE(p.text("xVertBar").value_or(QString()), "310");
    const auto pos = WindowPos::fromBytes(p.bytes("WindowPos").value_or(QByteArray()));
    QVERIFY(pos);
    QCOMPARE(pos->cx, 700);
    QCOMPARE(pos->cy, 420);
    QCOMPARE(pos->x, 40);
    QVERIFY(!(pos->fl & WindowPos::kMaximized));

    MainWindow& again = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_COMPARE(again.geometry(), QRect(40, 60, 700, 420));
    QTRY_COMPARE(again.userList()->splitBarPosition(), 310);
    // The width the splitter really gave the left pane is checked beside the view's own figure.
    QCOMPARE(again.userList()->splitter()->sizes().value(0), 310);
}

void WindowStateTest::draggedColumnWidthsComeBack() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    int naturalAlias = 0;
    {
        MainWindow& w = s.open();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Measured before the first drag. No width is stored for this column, so the second window
        // must arrive at the same number by itself.
        naturalAlias = w.userList()->rightPane()->columnWidth(UserTableModel::Alias);
        // As the sysop's drag of the heading's edge does it.
        w.userList()->leftPane()->horizontalHeader()->resizeSection(UserTableModel::Number, 77);
        w.userList()->rightPane()->horizontalHeader()->resizeSection(UserTableModel::Priv, 401);
        exitWithoutChanges(w);
    }
    // Columns the sysop left alone are stored as 0: they keep fitting their values when the
    // font changes. "Real Name" always takes the room the left pane has beside "#" and "Del".
    QCOMPARE(Profile(s.profilePath()).text("ColumnWidths").value_or(QString()),
             "77,0,0,0,0,0,401,0,0,0");

    MainWindow& again = s.open();
    QCOMPARE(again.userList()->leftPane()->columnWidth(UserTableModel::Number), 77);
    QCOMPARE(again.userList()->rightPane()->columnWidth(UserTableModel::Priv), 401);
    QCOMPARE(again.userList()->rightPane()->columnWidth(UserTableModel::Alias), naturalAlias);
}

void WindowStateTest::maximizedComesBackMaximized() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    {
        MainWindow& w = s.open();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The normal size is set before maximizing, because that is the size the profile must hold
        // beside the maximized bit: 500 wide, whatever the screen measures.
        w.setGeometry(30, 30, 500, 300);
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        exitWithoutChanges(w);
    }
    const auto pos = WindowPos::fromBytes(Profile(s.profilePath()).bytes("WindowPos").value());
    QVERIFY(pos && (pos->fl & WindowPos::kMaximized));
    QCOMPARE(pos->cx, 500);
    MainWindow& again = s.open();
    QTRY_VERIFY(again.isMaximized());
}

void WindowStateTest::splitBarZeroOrMissingIs255_data() {
    QTest::addColumn<QString>("stored");
    // A null string stands for a profile without the key; the test asks isNull() and then writes
    // nothing.
    QTest::newRow("missing") << QString();
    QTest::newRow("zero") << "0";
}

void WindowStateTest::splitBarZeroOrMissingIs255() {
    QFETCH(QString, stored);
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    if (!stored.isNull())
        Profile(s.profilePath()).setText("xVertBar", stored);
    MainWindow& w = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Both rows expect 255, so a stored 0 counts as no position and not as a closed left pane.
    QTRY_COMPARE(w.userList()->splitter()->sizes().value(0), 255);
}

// No profile is written, so the start has to ask. The script answers three windows in turn: the
// dialog with a user file that does not exist, the message about it, and the same dialog with the
// entry corrected.
void WindowStateTest::firstStartOpensSettings() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    // Filled by the steps and compared after the start, because a failed QCOMPARE in a lambda
    // leaves only the lambda, not the test.
    QStringList shown;
    QString stillThere;
    test::ModalScript script;
    script
        .then([&](QWidget* d) {
            QCOMPARE(d->windowTitle(), "Settings");
            QVERIFY(qobject_cast<SettingsDialog*>(d));
            for (const char* name : {"maxDirEdit", "userBbsEdit", "fileAreasEdit", "msgAreasEdit"})
                shown << field(d, name)->text();
            field(d, "maxDirEdit")->setText(s.path("max"));
            field(d, "userBbsEdit")->setText(s.path("NOPE.BBS"));
            field(d, "fileAreasEdit")->setText(s.path("AREA.DAT"));
            field(d, "msgAreasEdit")->setText(s.path("AREA.DAT"));
            test::ModalScript::press(d->findChild<QPushButton*>("okButton"));
        })
        .answer(QMessageBox::Ok) // the missing user file is named
        .then([&](QWidget* d) {
            // Still open, with the entries as typed.
            stillThere = field(d, "userBbsEdit")->text();
            // An OK that was refused must not count as confirmed, so the Version key must still be
            // missing here.
            QVERIFY(!Profile(s.profilePath()).text("Version"));
            field(d, "userBbsEdit")->setText(s.path("USER.BBS"));
            test::ModalScript::press(d->findChild<QPushButton*>("okButton"));
        });
    MainWindow& w = s.start();
    QTRY_VERIFY(w.commandStateUpdates() > 0);
    QVERIFY(script.finished());
    QCOMPARE(shown, (QStringList{"D:\\MAX", "D:\\MAX\\USER.BBS", "D:\\MAX\\AREA.DAT",
                                 "D:\\MAX\\AREA.DAT"}));
    QCOMPARE(script.texts.value(0), s.path("NOPE.BBS") + " doesn't exist");
    QCOMPARE(script.titles.value(0), "Zarn/PM Professional - Configuration Error");
    QCOMPARE(stillThere, s.path("NOPE.BBS"));

    // Two rows are Alice and Bob: the corrected path was loaded in the same run, without a
    // restart.
    QCOMPARE(w.userList()->model()->rowCount(), 2);
    Profile p(s.profilePath());
    QCOMPARE(p.text("Version").value_or(QString()), "1.02B");
    QCOMPARE(p.text("MaxDir").value_or(QString()), s.path("max"));
    QCOMPARE(p.text("UserBBS").value_or(QString()), s.path("USER.BBS"));
    QCOMPARE(p.text("FileAreas").value_or(QString()), s.path("AREA.DAT"));
    QCOMPARE(p.text("MsgAreas").value_or(QString()), s.path("AREA.DAT"));
    QCOMPARE(w.userList()->title(), "Using: " + s.path("USER.BBS"));
}

void WindowStateTest::settingsArgumentReopensTheDialog() {
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile();
    // The whole file is kept for comparison, so even a rewrite with equal values but another
    // layout would be noticed.
    const QByteArray before = test::readFileForTest(s.profilePath());
    QString shown;
    test::ModalScript script;
    script.then([&](QWidget* d) {
        shown = field(d, "userBbsEdit")->text();
        // This path must turn up neither in the profile nor in what the window loads, since the
        // dialog is cancelled next.
        field(d, "userBbsEdit")->setText("/elsewhere/USER.BBS");
        test::ModalScript::press(d->findChild<QPushButton*>("cancelButton"));
    });
    MainWindow& w = s.start({"settings"});
    // Cancel keeps the stored values for this run and writes nothing.
    QTRY_VERIFY(w.commandStateUpdates() > 0);
    QCOMPARE(shown, s.path("USER.BBS"));
    QCOMPARE(w.userList()->model()->rowCount(), 1);
    QCOMPARE(test::readFileForTest(s.profilePath()), before);
}

// The second column says whether the dialog is expected. The case of the letter does not matter,
// but "1.02" without it is another version.
void WindowStateTest::storedVersionInOtherCaseCountsAsConfirmed_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("1.02b") << "1.02b" << false;
    QTest::newRow("1.02B") << "1.02B" << false;
    QTest::newRow("1.02") << "1.02" << true;
    QTest::newRow("0.99A") << "0.99A" << true;
}

void WindowStateTest::storedVersionInOtherCaseCountsAsConfirmed() {
    QFETCH(QString, version);
    QFETCH(bool, dialog);
    Shell s;
    s.writeUsers({"Alice"});
    s.writeConfirmedProfile(version);
    test::ModalScript script;
    // Queued for all rows. Where no dialog opens the step is left over, which is why the number of
    // steps done is compared with 1 or 0 instead of asking finished().
    script.then([](QWidget* d) {
        QVERIFY(qobject_cast<SettingsDialog*>(d));
        test::ModalScript::press(d->findChild<QPushButton*>("cancelButton"));
    });
    MainWindow& w = s.start();
    QTRY_VERIFY(w.commandStateUpdates() > 0);
    QCOMPARE(script.stepsDone(), dialog ? 1 : 0);
    QCOMPARE(w.userList()->model()->rowCount(), 1);
}

QTEST_MAIN(WindowStateTest)
#include "WindowStateTest.moc"
