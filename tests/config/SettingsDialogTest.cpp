/*
 * Opens the settings dialog on fixed values and checks its fields, its OK button and the help
 * shown for it. The help tests create a HelpDesk, attach it to the dialog with
 * installDialogHelp(), press F1 in a focused widget and read the panel number from the help
 * window. Child widgets are looked up by object name, so those names are part of what the dialog
 * must keep.
 */
#include "config/SettingsDialog.h"
#include "app/HelpDesk.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;

class SettingsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldsShowTheValuesInMemory();
    void helpShowsThePanelOfTheFocusedField_data();
    void helpShowsThePanelOfTheFocusedField();
    void okWithExistingPathsAccepts();
    void helpOverTheModalDialogCanBeUsed();
};

namespace {

// The four paths all differ, so a field that shows another one's value is caught. They follow the
// version in the order directory, user file, file areas, message areas.
Settings values() {
    return {"1.02B", "/max", "/max/USER.BBS", "/max/FILE.DAT", "/max/MSG.DAT"};
}

} // namespace

void SettingsDialogTest::fieldsShowTheValuesInMemory() {
    SettingsDialog d(values());
    QCOMPARE(d.windowTitle(), "Settings");
    QCOMPARE(d.findChild<QLineEdit*>("maxDirEdit")->text(), "/max");
    QCOMPARE(d.findChild<QLineEdit*>("userBbsEdit")->text(), "/max/USER.BBS");
    QCOMPARE(d.findChild<QLineEdit*>("fileAreasEdit")->text(), "/max/FILE.DAT");
    QCOMPARE(d.findChild<QLineEdit*>("msgAreasEdit")->text(), "/max/MSG.DAT");
    QCOMPARE(d.findChild<QLineEdit*>("userBbsEdit")->maxLength(), 260);
    // As the default button, OK is what Enter presses while an entry field has the focus.
    QVERIFY(d.findChild<QPushButton*>("okButton")->isDefault());
}

void SettingsDialogTest::helpShowsThePanelOfTheFocusedField_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("panel");
    QTest::newRow("directory") << "maxDirEdit" << 2500;
    QTest::newRow("user file") << "userBbsEdit" << 2501;
    QTest::newRow("file areas") << "fileAreasEdit" << 2502;
    QTest::newRow("message areas") << "msgAreasEdit" << 2503;
    QTest::newRow("a button") << "okButton" << 3200;
}

void SettingsDialogTest::helpShowsThePanelOfTheFocusedField() {
    QFETCH(QString, focus);
    QFETCH(int, panel);
    // Declared before the dialog, so it is destroyed after it; create() gives null on failure,
    // which the next line turns into a failed test.
    std::unique_ptr<HelpDesk> desk(HelpDesk::create({ZARN_HELP_LIBRARY}));
    QVERIFY(desk);
    SettingsDialog d(values());
    installDialogHelp(&d);
    d.show();
    // Keyboard focus needs an active window, so the test waits for that before it sets the focus
    // and sends F1.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QWidget* w = d.findChild<QWidget*>(focus);
    w->setFocus();
    QTRY_COMPARE(d.focusWidget(), w);
    QTest::keyClick(w, Qt::Key_F1);
    // The pointer is tested first, because the help window need not exist until help has been
    // asked for.
    QTRY_VERIFY(desk->window() && desk->window()->isVisible());
    QCOMPARE(desk->window()->currentPanel(), panel);
    // The Help button does not take the focus, so it shows the same panel.
    desk->window()->hide();
    // Showing help may have taken the activation away, so the dialog is activated and the field
    // focused again; the click should meet the same focus as F1 did.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    w->setFocus();
    d.findChild<QPushButton*>("helpButton")->click();
    QCOMPARE(desk->window()->currentPanel(), panel);
}

void SettingsDialogTest::okWithExistingPathsAccepts() {
    QTemporaryDir dir;
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough for a path that only has to exist.
    QFile(dir.filePath("USER.BBS")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("AREA.DAT")).open(QIODevice::WriteOnly);
    SettingsDialog d(values());
    d.findChild<QLineEdit*>("maxDirEdit")->setText(dir.path());
    d.findChild<QLineEdit*>("userBbsEdit")->setText(dir.filePath("USER.BBS"));
    d.findChild<QLineEdit*>("fileAreasEdit")->setText(dir.filePath("AREA.DAT"));
    d.findChild<QLineEdit*>("msgAreasEdit")->setText(dir.filePath("AREA.DAT"));
    // click() runs the connected slots before it returns, so result() can be read at once although
    // the dialog was never shown.
    d.findChild<QPushButton*>("okButton")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.values().userBbs, dir.filePath("USER.BBS"));
    QCOMPARE(d.values().maxDir, dir.path());
}

void SettingsDialogTest::helpOverTheModalDialogCanBeUsed() {
    std::unique_ptr<HelpDesk> desk(HelpDesk::create({ZARN_HELP_LIBRARY}));
    QVERIFY(desk);
    SettingsDialog d(values());
    installDialogHelp(&d);
    d.setWindowModality(Qt::ApplicationModal); // as when it runs from the start-up
    // The modality has to be set before this, since Qt applies it when a window is shown.
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QWidget* field = d.findChild<QWidget*>("userBbsEdit");
    field->setFocus();
    QTRY_COMPARE(d.focusWidget(), field);
    QTest::keyClick(field, Qt::Key_F1);
    HelpWindow* help = desk->window();
    QTRY_VERIFY(help && help->isVisible());
    QCOMPARE(help->currentPanel(), 2501);
    // A click as the window system delivers it, which a window blocked by the dialog never gets.
    QPushButton* close = nullptr;
    for (QPushButton* b : help->findChildren<QPushButton*>())
        if (b->text() == "&Close")
            close = b;
    QVERIFY(close);
    // The click goes to the window handle, which expects window coordinates, so the button's
    // centre is mapped from the button to the help window.
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                      close->mapTo(help, close->rect().center()));
    QTRY_VERIFY(!help->isVisible());
}

QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
