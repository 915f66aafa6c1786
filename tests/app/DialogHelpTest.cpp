// Every dialog's help: each control that can take the focus leads to a panel the shipped help
// library holds, and F1 and the Help button show the panel of the focused control.
#include "app/HelpDesk.h"
#include "app/HelpLibrary.h"
#include "app/HelpWindow.h"
#include "app/ProductInfoDialog.h"
#include "config/SettingsDialog.h"
#include "edit/EditUserDialog.h"
#include "edit/EditUserForm.h"
#include "edit/FindDialog.h"
#include "edit/KeysDialog.h"
#include "edit/MarkInactive.h"
#include "edit/MarkInactiveDialog.h"
#include "edit/SelectTemplateDialog.h"
#include "edit/Sort.h"
#include "edit/SortKeysDialog.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <set>

using namespace zarn;

namespace {

const EditUserLists kLists{{"MUFFIN"}, {"UPLOADS"}};

// One of every dialog of the program.
std::vector<std::unique_ptr<QDialog>> everyDialog() {
    // The dialogs are built but not shown, since the walk needs only their widgets and properties.
    // A new dialog with a .ui file must be added here, or the directory check in
    // everyControlLeadsToAPanelOfTheLibrary fails.
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<EditUserDialog>(EditUserForm{}, kLists));
    dialogs.push_back(std::make_unique<KeysDialog>(KeySet(0)));
    dialogs.push_back(std::make_unique<FindDialog>());
    dialogs.push_back(std::make_unique<SelectTemplateDialog>(std::vector<QByteArray>{"[New]"}));
    dialogs.push_back(std::make_unique<SortKeysDialog>(SortSpec{}));
    dialogs.push_back(std::make_unique<MarkInactiveDialog>(std::vector<InactiveCandidate>{},
                                                           DayNumber(730000), InactiveRule{}));
    dialogs.push_back(std::make_unique<SettingsDialog>(Settings::defaults()));
    dialogs.push_back(std::make_unique<ProductInfoDialog>());
    return dialogs;
}

} // namespace

class DialogHelpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlLeadsToAPanelOfTheLibrary();
    void editUserControlsHaveTheirOwnPanels_data();
    void editUserControlsHaveTheirOwnPanels();
    void f1AndTheHelpButtonShowThePanelOfTheFocusedControl();
};

// Walks each dialog's widget tree, asks helpPanelAt for every widget that counts and looks the
// number up in the shipped library. QVERIFY2 returns from the slot when it fails, so the first bad
// control ends the walk and is named in the message.
void DialogHelpTest::everyControlLeadsToAPanelOfTheLibrary() {
    HelpLibrary library;
    QVERIFY(library.load(ZARN_HELP_LIBRARY));
    std::set<QString> covered;
    for (const auto& dialog : everyDialog()) {
        const QString name = dialog->objectName();
        covered.insert(name);
        // findChildren answers descendants at any depth but not the dialog itself, which is
        // therefore put in first.
        std::vector<QWidget*> widgets{dialog.get()};
        for (QWidget* w : dialog->findChildren<QWidget*>())
            widgets.push_back(w);
        for (const QWidget* w : widgets) {
            // A widget that cannot take the focus is passed over unless it carries a helpPanel
            // property of its own. The dialog is checked whatever its focus policy.
            const bool ownPanel = w->property("helpPanel").isValid();
            if (!ownPanel && w->focusPolicy() == Qt::NoFocus && w != dialog.get())
                continue;
            const std::optional<int> panel = helpPanelAt(w);
            const QString where = name + u'/' + w->objectName();
            QVERIFY2(panel, qPrintable(where + " has no help panel"));
            const HelpLibrary::Panel* p = library.panel(*panel);
            QVERIFY2(p, qPrintable(where + " asks for panel " + QString::number(*panel) +
                                   ", which the help library does not hold"));
            // The body is counted with its markup, so a stub such as "<p>One</p>", 10 characters,
            // does not pass.
            QVERIFY2(!p->title.isEmpty() && p->body.trimmed().size() > 20, qPrintable(where));
        }
    }
    // A dialog added to resources/ui is walked here too.
    for (const QString& file : QDir(ZARN_UI_DIR).entryList({"*.ui"}, QDir::Files)) {
        // Dropping the three characters of ".ui" leaves the base name, so a dialog's objectName
        // has to equal the name of its .ui file.
        const QString dialog = file.chopped(3);
        QVERIFY2(covered.count(dialog), qPrintable(dialog + " is not among the dialogs walked"));
    }
}

// QTest calls this first and then runs the slot of the same name without _data once for each row.
void DialogHelpTest::editUserControlsHaveTheirOwnPanels_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("panel");
    QTest::newRow("first entry field") << "nameEdit" << 2400;
    QTest::newRow("Keys...") << "keysButton" << 2417;
    QTest::newRow("first check box") << "nerdCheck" << 2418;
    QTest::newRow("last control") << "actionNoneRadio" << 2440;
    // 3100 lies outside the 2400 to 2440 span of the rows above: the button's number has to come
    // from somewhere other than the button.
    QTest::newRow("no panel of its own") << "saveButton" << 3100;
}

void DialogHelpTest::editUserControlsHaveTheirOwnPanels() {
    QFETCH(QString, control);
    QFETCH(int, panel);
    EditUserDialog dialog(EditUserForm{}, kLists);
    // helpPanelAt answers an optional, and an empty one equals no number, so a control that leads
    // nowhere fails here as well.
    QCOMPARE(helpPanelAt(dialog.findChild<QWidget*>(control)), panel);
}

void DialogHelpTest::f1AndTheHelpButtonShowThePanelOfTheFocusedControl() {
    // The dialog is never handed the desk, yet its help appears in this desk's window, so the desk
    // has to exist before F1 is pressed and stay alive to the end.
    std::unique_ptr<HelpDesk> desk(HelpDesk::create({ZARN_HELP_LIBRARY}));
    QVERIFY(desk);
    EditUserDialog dialog(EditUserForm{}, kLists);
    installDialogHelp(&dialog);
    dialog.show();
    // Window systems activate a window asynchronously, and keyboard focus follows the active
    // window, so the test waits before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWidget* phone = dialog.findChild<QWidget*>("phoneEdit");
    phone->setFocus();
    QTRY_COMPARE(dialog.focusWidget(), phone);
    QTest::keyClick(phone, Qt::Key_F1);
    QTRY_VERIFY(desk->window() && desk->window()->isVisible());
    QCOMPARE(desk->window()->currentPanel(), 2404);
    // The help window may have become the active one when it opened, so the dialog is brought back
    // before the second control gets the focus.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWidget* del = dialog.findChild<QWidget*>("delCheck");
    del->setFocus();
    QTRY_COMPARE(dialog.focusWidget(), del);
    // click() does not move the focus to the button, so delCheck is still the focused control and
    // its panel, 2438, is the one expected.
    dialog.findChild<QPushButton*>("helpButton")->click();
    QCOMPARE(desk->window()->currentPanel(), 2438);
}

// The test class is declared in this source file, so its moc output has to be included below;
// without it the class would lack its meta-object code.
QTEST_MAIN(DialogHelpTest)
#include "DialogHelpTest.moc"
