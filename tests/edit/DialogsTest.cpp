/*
 * Drives the user-editing dialogs as a person would, with key events, clicks and modal event
 * loops, and checks both what the widgets show and what the dialogs hand back. Widgets are found
 * by object name, so the tests depend on those names. Where a click opens a nested modal window,
 * the test arms a polling timer first, because the click does not return until that window closes.
 * Many of the edit cases start from one filled-in form, alter a few widgets and compare the form
 * read back. The last cases go through the wrapper that runs the dialogs modally, and check its
 * return values and the window position.
 */
#include "edit/Cp437Validator.h"
#include "edit/EditUserDialog.h"
#include "edit/FindDialog.h"
#include "edit/KeysDialog.h"
#include "edit/MarkInactiveDialog.h"
#include "edit/SelectTemplateDialog.h"
#include "edit/SortKeysDialog.h"
#include "edit/WidgetEditingDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>

using namespace zarn;

namespace {

// Runs `act` on the next modal window that opens (a message box or a nested dialog), from
// inside its own event loop.
void onNextModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr) {
    // Call this before the code that opens the window: that code blocks in the nested event loop,
    // and only a timer already running can act from inside it. The timer has no parent and
    // outlives this call, so it deletes itself once it has fired on a window.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, notThis] {
        QWidget* modal = QApplication::activeModalWidget();
        // Keeps polling while nothing is modal yet, or while the modal window is the one the
        // caller told us to ignore.
        if (!modal || modal == notThis)
            return;
        // Stopped before `act` runs, since `act` may spin an event loop itself and a second tick
        // would run it again. deleteLater() is needed because the timer is still emitting, and
        // deleting it now would destroy the lambda being executed.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// The search is recursive and matches both type and object name. A miss ends the whole test run
// and names the widget, so callers use the result without a null check.
template <typename T> T* child(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Types `text` into `w` one character at a time, as the keyboard would.
void typeText(QWidget* w, const QString& text) {
    // sendEvent() delivers straight to the widget and returns when it is handled, so the text can
    // be checked at once and the widget needs no focus. Sending single characters makes a
    // validator judge them one by one, unlike a paste, where one bad character can sink the whole
    // text.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Values are picked to expose lossy or crossed fields: numbers at the top of their range, a
// different value in most counters, and check box flags that alternate between true and false, so
// two neighbours swapped by mistake would not compare equal.
EditUserForm sampleForm() {
    EditUserForm f;
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the "be" of "berg" would become part of the escape.
    f.name = "Anna \x8E"
             "berg"; // code page 437 capital A with diaeresis
    f.alias = "anna";
    f.location = "Springfield";
    f.password = "SECRET";
    f.phone = "555-0100";
    f.privilege = "WORTHY";
    f.timeOn = 65535;
    f.calls = 12;
    // Above 2147483647, so a trip through a signed 32-bit int would not bring it back.
    f.uploads = 4000000000u;
    f.downloads = 100000;
    f.downloadsToday = 3;
    f.expiryKind = ExpiryKind::Minutes;
    f.expiryAction = ExpiryAction::Demote;
    f.expiryText = "120";
    f.expiryPrivilege = "NORMAL";
    f.nerd = true;
    f.userList = false;
    f.hotkeys = true;
    f.tabs = false;
    f.chatOk = true;
    f.ibmChars = false;
    f.more = true;
    f.maxEd = false;
    f.usedMax = true;
    f.clearScreen = false;
    f.perm = true;
    f.del = false;
    f.msgArea = 1;
    f.fileArea = 0;
    f.helpLevel = 3;
    f.video = 2;
    f.screenWidth = 255;
    f.screenLength = 24;
    f.nulls = 7;
    f.credit = 500;
    f.debit = 65535;
    // Bits 0, 8 and 31: the lowest key, one from the second byte, and the top bit, which a signed
    // conversion could upset.
    f.keys = 0x80000101u;
    return f;
}

// The sample form's msgArea 1 and fileArea 0 both need an entry here, otherwise the form could not
// come back unchanged.
const EditUserLists kLists{{"MUFFIN", "GENERAL"}, {"UPLOADS"}};

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test; a slot whose
// name ends in _data fills the table for its namesake. There are no data members, so every test
// builds the dialogs it needs.
class DialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The untouched dialog must return a form equal to the one it was given, which shows that
    // loading the widgets and reading them back loses nothing, including the code page 437 byte
    // that appears on screen as a Unicode letter.
    void editUserShowsAndReturnsEveryField() {
        const EditUserForm form = sampleForm();
        EditUserDialog dialog(form, kLists);
        QCOMPARE(child<QLineEdit>(&dialog, "nameEdit")->text(), QString::fromUtf8("Anna Äberg"));
        QCOMPARE(child<QLineEdit>(&dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.form() == form);

        // Every check box maps to its own field.
        for (const char* name : {"nerdCheck", "userListCheck", "hotkeysCheck", "tabsCheck",
                                 "chatOkCheck", "ibmCharsCheck", "moreCheck", "maxEdCheck",
                                 "usedMaxCheck", "clearScreenCheck", "permCheck", "delCheck"}) {
            QCheckBox* box = child<QCheckBox>(&dialog, name);
            box->toggle();
            const EditUserForm changed = dialog.form();
            QVERIFY2(!(changed == form), name);
            // Toggled back so that the next round again differs from the original form by a single
            // box; without this, a box wired to nothing would pass on the strength of an earlier
            // change.
            box->toggle();
        }
    }

    // An unnamed privilege must come back empty and not turn into the first of the 12 combo
    // entries. The lists are empty too, so the sample's msgArea of 1 has nothing to select and is
    // read back as -1.
    void unnamedPrivilegeShowsEmpty() {
        EditUserForm form = sampleForm();
        form.privilege = "";
        EditUserDialog dialog(form, {});
        QCOMPARE(child<QComboBox>(&dialog, "privilegeCombo")->currentText(), QString());
        QCOMPARE(child<QComboBox>(&dialog, "privilegeCombo")->count(), 12);
        QCOMPARE(dialog.form().privilege, QByteArray());
        QCOMPARE(dialog.form().msgArea, -1);
    }

    // Walks one dialog through the expiry choices in order, each step starting from the state the
    // last one left. The text field follows the kind, the privilege combo is enabled only for
    // Demote, and choosing no kind also resets the action.
    void expiryChoicesSwitchTheirFields() {
        EditUserForm form = sampleForm();
        form.expiryKind = ExpiryKind::Date;
        form.expiryAction = ExpiryAction::Axe;
        form.expiryText = "03/07/2001";
        EditUserDialog dialog(form, kLists);
        auto* text = child<QLineEdit>(&dialog, "expiryEdit");
        auto* priv = child<QComboBox>(&dialog, "expiryPrivilegeCombo");
        QVERIFY(text->isEnabled());
        // The Axe action uses no privilege, so its combo starts disabled although the form carries
        // one.
        QVERIFY(!priv->isEnabled());

        // Clicking a radio button that is already checked emits clicked() but not toggled(). The
        // text must be replaced even so: 03/07/2001 gives way to the default date.
        child<QRadioButton>(&dialog, "kindDateRadio")->click(); // already chosen
        // A real date, a year from today, that Save takes as it is.
        QCOMPARE(text->text().toLatin1(), defaultExpiryDate(today()));
        QVERIFY(parseExpiryDate(text->text().toLatin1()));
        child<QRadioButton>(&dialog, "actionDemoteRadio")->click();
        QVERIFY(priv->isEnabled());
        // Changing the kind swaps the date for a minutes value of 0 but keeps the chosen action,
        // so the privilege combo stays enabled.
        child<QRadioButton>(&dialog, "kindMinsRadio")->click();
        QCOMPARE(text->text(), QStringLiteral("0"));
        QVERIFY(priv->isEnabled());
        child<QRadioButton>(&dialog, "actionNoneRadio")->click();
        QVERIFY(!priv->isEnabled());
        // Demote is chosen again first, so that the reset to no action below is a real change and
        // not a leftover from the previous click.
        child<QRadioButton>(&dialog, "actionDemoteRadio")->click();
        child<QRadioButton>(&dialog, "kindNoneRadio")->click();
        QVERIFY(child<QRadioButton>(&dialog, "actionNoneRadio")->isChecked());
        QVERIFY(!text->isEnabled());
        QVERIFY(!priv->isEnabled());
        QCOMPARE(dialog.form().expiryKind, ExpiryKind::None);
        QCOMPARE(dialog.form().expiryAction, ExpiryAction::None);
    }

    // The rows fail for different reasons: the first lacks leading zeros, the next two name days
    // that no calendar has, 2108 is well formed but refused for its year, and the last has month
    // and day 0.
    void badDateKeepsTheDialogOpen_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("too short") << QByteArray("1/2/2001");
        QTest::newRow("month 13, day 45") << QByteArray("13/45/2001");
        QTest::newRow("31 April") << QByteArray("04/31/2001");
        QTest::newRow("year 2108") << QByteArray("01/01/2108");
        QTest::newRow("the blank date") << QByteArray("00/00/1980");
    }

    // Save with a bad date must show the message, leave the dialog open with the focus on the
    // date, and still accept a corrected date afterwards.
    void badDateKeepsTheDialogOpen() {
        QFETCH(QByteArray, text);
        EditUserForm form = sampleForm();
        form.expiryKind = ExpiryKind::Date;
        form.expiryText = text;
        EditUserDialog dialog(form, kLists);
        dialog.show();
        QString shown;
        // Capturing locals by reference works because click() returns only after the message box
        // has closed. If no box opened, `shown` would stay empty and the comparison below would
        // fail.
        onNextModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message);
            shown = message->windowTitle() + u'|' + message->text();
            message->accept();
        });
        child<QPushButton>(&dialog, "saveButton")->click();
        QCOMPARE(shown,
                 QStringLiteral(
                     "Zarn/PM - Date format error|Expiry date must in the format MM/DD/YYYY."));
        QVERIFY(dialog.isVisible());
        // Rejected is also the result a QDialog has before it is finished, so together with
        // isVisible() this says that Save has not ended the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.focusWidget(), child<QLineEdit>(&dialog, "expiryEdit"));

        // The same dialog is used again, which shows that a refusal leaves nothing behind that
        // blocks a later Save.
        child<QLineEdit>(&dialog, "expiryEdit")->setText("01/02/2001");
        child<QPushButton>(&dialog, "saveButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Two limits work together here: the validator drops characters that code page 437 lacks, and
    // the field length caps what remains.
    void typedTextIsLimitedToWhatTheFileHolds() {
        EditUserForm form;
        EditUserDialog dialog(form, kLists);
        dialog.show();
        auto* name = child<QLineEdit>(&dialog, "nameEdit");
        name->setFocus();
        typeText(name, QString::fromUtf8("Zo€ é"));
        QCOMPARE(name->text(), QString::fromUtf8("Zo é")); // the euro sign is not in CP437
        // Four characters are already there, so 31 of the 40 fit before the limit of 35.
        typeText(name, QString(40, u'x'));
        QCOMPARE(name->text().size(), 35);
        auto* phone = child<QLineEdit>(&dialog, "phoneEdit");
        typeText(phone, QString(20, u'5'));
        QCOMPARE(phone->text().size(), 14);
        // Counted in bytes of the stored form: the accented letter takes one byte in code page
        // 437, where UTF-8 would need two and give 36.
        QCOMPARE(dialog.form().name.size(), 35);
    }

    // Refused characters must be reported in a tool tip, whether typed or pasted, while hitting
    // the length limit must not raise that report.
    void refusedCharactersAreTold() {
        EditUserForm form;
        EditUserDialog dialog(form, kLists);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* location = child<QLineEdit>(&dialog, "locationEdit");
        location->setFocus();
        // The spy has to listen to the very validator the field uses, so it is fetched from the
        // field. The cast also checks its type.
        auto* validator = qobject_cast<const Cp437Validator*>(location->validator());
        QVERIFY(validator);
        QSignalSpy refused(validator, &Cp437Validator::charactersRefused);

        typeText(location, QString::fromUtf8("K\u00F8"));
        QCOMPARE(location->text(), QStringLiteral("K"));
        QCOMPARE(refused.count(), 1);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(),
                 QString::fromUtf8("\"\u00F8\" cannot be stored in the user file."));

        // insert() hands the validator the whole new text at once, so the bad characters sink the
        // good ones too and the field keeps its "K". The tip names each refused character once,
        // though the euro sign occurs twice.
        location->insert(QString::fromUtf8("\u00F8\u20ACbenhavn\u20AC")); // a paste
        QCOMPARE(location->text(), QStringLiteral("K"));
        QCOMPARE(
            QToolTip::text(),
            QString::fromUtf8("These characters cannot be stored in the user file: \u00F8\u20AC"));
        typeText(location, QStringLiteral("benhavn"));
        QCOMPARE(location->text(), QStringLiteral("Kbenhavn"));

        // A full field refuses more characters without that tip: they could be stored.
        refused.clear();
        // "Kbenhavn" has 8 characters, so 27 of the 40 fit and the other 13 are turned away by
        // length alone. The spy was cleared first so that its count covers just this step.
        typeText(location, QString(40, u'x'));
        QCOMPARE(location->text().size(), 35);
        QCOMPARE(refused.count(), 0);
    }

    // Keys chosen in the nested dialog reach form() as soon as that dialog is accepted, before the
    // user dialog itself is saved.
    void keysButtonEditsTheWorkingSet() {
        EditUserForm form = sampleForm();
        EditUserDialog dialog(form, kLists);
        dialog.show();
        onNextModal(
            [](QWidget* w) {
                auto* keys = qobject_cast<KeysDialog*>(w);
                QVERIFY(keys);
                QCOMPARE(keys->windowTitle(), QStringLiteral("Select Keys..."));
                child<QPushButton>(keys, "allButton")->click();
                child<QPushButton>(keys, "okButton")->click();
            },
            &dialog);
        child<QPushButton>(&dialog, "keysButton")->click();
        QCOMPARE(dialog.form().keys, 0xFFFFFFFFu);

        // The second visit clears all the boxes and then cancels. As the set is full at this
        // point, a cancel that leaked through would show up as 0.
        onNextModal(
            [](QWidget* w) {
                child<QPushButton>(w, "noneButton")->click();
                child<QPushButton>(w, "cancelButton")->click();
            },
            &dialog);
        child<QPushButton>(&dialog, "keysButton")->click();
        QCOMPARE(dialog.form().keys, 0xFFFFFFFFu);
    }

    // The index of a box is its bit number. The labels run from "1" for bit 0 and start again at
    // "A" for bit 8, which makes bit 31 "X". The value 0x80000101 sets exactly the three boxes
    // checked here.
    void keysDialogBoxes() {
        KeysDialog dialog(0x80000101u);
        QVERIFY(dialog.keyBox(0)->isChecked());
        QCOMPARE(dialog.keyBox(0)->text(), QStringLiteral("1"));
        QVERIFY(dialog.keyBox(8)->isChecked());
        QCOMPARE(dialog.keyBox(8)->text(), QStringLiteral("A"));
        QVERIFY(dialog.keyBox(31)->isChecked());
        QCOMPARE(dialog.keyBox(31)->text(), QStringLiteral("X"));
        QCOMPARE(dialog.keys(), 0x80000101u);
        child<QPushButton>(&dialog, "noneButton")->click();
        QCOMPARE(dialog.keys(), 0u);
        child<QPushButton>(&dialog, "allButton")->click();
        QCOMPARE(dialog.keys(), 0xFFFFFFFFu);
    }

    // Codes 101 to 107 are primary keys, and 108, 106 + 7 in the same manner as 113 and 114,
    // secondary ones. In the braces of a SortSpec the second value is the secondary key, the third
    // the primary key and the fourth the ascending flag.
    void sortKeysDialog() {
        SortKeysDialog plain(SortSpec{});
        QVERIFY(plain.keyButton(101)->isChecked());
        QVERIFY(!plain.keyButton(108)->isEnabled());
        auto* useSecondary = child<QCheckBox>(&plain, "useSecondaryCheck");
        useSecondary->click();
        QVERIFY(plain.keyButton(108)->isEnabled());
        // Switching the secondary key on with none stored must give a usable code and not 0.
        QCOMPARE(plain.sortSpec().secondary, 108); // none chosen: Name
        plain.keyButton(113)->click();
        plain.keyButton(106)->click();
        child<QCheckBox>(&plain, "ascendingCheck")->click();
        QCOMPARE(plain.sortSpec(), (SortSpec{10, 113, 106, 0}));
        // Unticking the box yields secondary 0 although 113 was chosen, so the sort ignores a
        // choice the user has switched off.
        useSecondary->click();
        QVERIFY(!plain.keyButton(113)->isEnabled());
        QCOMPARE(plain.sortSpec().secondary, 0);

        // A stored secondary key opens with the box's buttons already enabled and the right one
        // checked, with no click needed.
        SortKeysDialog stored(SortSpec{10, 114, 103, 0});
        QVERIFY(stored.keyButton(103)->isChecked());
        QVERIFY(stored.keyButton(114)->isChecked());
        QVERIFY(stored.keyButton(114)->isEnabled());
        QVERIFY(!child<QCheckBox>(&stored, "ascendingCheck")->isChecked());

        // An unknown primary code checks no button and is passed back as it came, so opening and
        // accepting the dialog does not replace it. The first real choice does.
        SortKeysDialog damaged(SortSpec{10, 0, 999, 1});
        for (std::uint16_t code = 101; code <= 107; ++code)
            QVERIFY(!damaged.keyButton(code)->isChecked());
        QCOMPARE(damaged.sortSpec().primary, 999);
        damaged.keyButton(104)->click();
        QCOMPARE(damaged.sortSpec().primary, 104);
    }

    // The list is shown sorted, but choice() gives the position in the list passed in. "[Alpha]"
    // is row 0 on screen and was second in the input, so the choice is 1. The trailing space of
    // "[Mid] " is kept.
    void selectTemplateNeedsAChoice() {
        SelectTemplateDialog dialog({"[Zeta]", "[Alpha]", "[Mid] "});
        dialog.show();
        auto* list = child<QListWidget>(&dialog, "templateList");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("[Alpha]"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("[Mid] "));
        QString shown;
        onNextModal(
            [&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                QVERIFY(message);
                shown = message->windowTitle() + u'|' + message->text();
                message->accept();
            },
            &dialog);
        // Nothing is selected yet, so OK must show the message and leave the dialog open.
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(shown,
                 QStringLiteral("Zarn/PM Professional|Please select an item or CANCEL to quit."));
        QVERIFY(dialog.isVisible());
        list->setCurrentRow(0);
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), std::optional<std::size_t>(1));
    }

    void selectTemplateByEnterOnALine() {
        SelectTemplateDialog dialog({"[Zeta]", "[Alpha]"});
        dialog.setScope(QStringLiteral("Applies to 3 selected users."));
        QCOMPARE(child<QLabel>(&dialog, "scopeLabel")->text(),
                 QStringLiteral("Applies to 3 selected users."));
        dialog.show();
        // setFocus() takes full effect only in an active window, so the test waits for that before
        // it sends the key.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* list = child<QListWidget>(&dialog, "templateList");
        list->setFocus();
        // Row 1 is "[Zeta]" after sorting, which was first in the input, hence choice 0 below.
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), std::optional<std::size_t>(0));
    }

    // Of 90 typed characters the field keeps 79.
    void findDialogOpensEmptyAndLimitsItsText() {
        FindDialog dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Find..."));
        auto* edit = child<QLineEdit>(&dialog, "findEdit");
        QVERIFY(edit->text().isEmpty());
        edit->setFocus();
        typeText(edit, QString(90, u'a'));
        QCOMPARE(dialog.text().size(), 79);
    }

    // Previous and Next close the dialog as accepted, and end() tells which one it was. Both go
    // through the same date check as Save.
    void previousAndNextEndTheDialogAfterTheDateCheck() {
        EditUserForm form = sampleForm();
        EditUserDialog dialog(form, kLists);
        auto* previous = child<QPushButton>(&dialog, "previousButton");
        auto* next = child<QPushButton>(&dialog, "nextButton");
        QVERIFY(!previous->isEnabled() && !next->isEnabled());
        // The pair is previous, then next: no user above, one below.
        dialog.setNeighbours({false, true});
        QVERIFY(!previous->isEnabled() && next->isEnabled());
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        // Page Up with no user above does nothing, not even to the spin box that has the
        // focus; Page Down goes on.
        auto* credit = child<QWidget>(&dialog, "creditSpin");
        // A spin box normally handles Page Up and Page Down itself by stepping its value by ten,
        // so the dialog has to catch these keys first. The unchanged credit at the end shows that
        // neither key reached it.
        credit->setFocus();
        QTest::keyClick(credit, Qt::Key_PageUp);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(credit, Qt::Key_PageDown);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.end() == EditUserEnd::Next);
        QCOMPARE(dialog.form().credit, form.credit);

        // A refused date keeps the dialog open on the user.
        EditUserDialog dated(form, kLists);
        dated.setNeighbours({true, true});
        // The click comes before setText() because choosing the date kind writes the default date
        // into the field and would overwrite the bad one.
        child<QRadioButton>(&dated, "kindDateRadio")->click();
        child<QLineEdit>(&dated, "expiryEdit")->setText("1/2/2001");
        dated.show();
        onNextModal([](QWidget* box) { qobject_cast<QDialog*>(box)->accept(); }, &dated);
        child<QPushButton>(&dated, "previousButton")->click();
        QVERIFY(dated.isVisible());
        // A refused date must leave end() at Cancel, so that closing the window later is not
        // mistaken for a step to the previous user.
        QVERIFY(dated.end() == EditUserEnd::Cancel);
        child<QLineEdit>(&dated, "expiryEdit")->setText("01/02/2001");
        child<QPushButton>(&dated, "previousButton")->click();
        QVERIFY(!dated.isVisible());
        QVERIFY(dated.end() == EditUserEnd::Previous);
    }

    void markInactiveCountsAsTheChoicesChange() {
        // A fixed day and not the current date, so the ages of the candidates and the counts below
        // stay the same whenever the test runs.
        const DayNumber today = dayNumber(2026, 12, 22);
        // Last calls 10, 100 and 1000 days ago; a SYSOP, a Perm user, one who never called.
        const std::vector<InactiveCandidate> users = {
            {today - 10, 2, false},    {today - 100, 2, false}, {today - 1000, 2, false},
            {today - 1000, 10, false}, {today - 1000, 2, true}, {0, 2, false}};
        InactiveRule rule;
        rule.days = 365;
        MarkInactiveDialog dialog(users, today, rule);
        auto* count = child<QLabel>(&dialog, "countLabel");
        auto* ok = child<QPushButton>(&dialog, "okButton");
        // Over 365 days leaves the plain user and the privilege 10 user, both last seen 1000 days
        // ago. The Perm user and the one who never called are not counted, and 10 and 100 days are
        // too recent.
        QCOMPARE(count->text(), QStringLiteral("2 users will be flagged for deletion."));

        child<QCheckBox>(&dialog, "keepPrivilegeCheck")->setChecked(true);
        auto* privilege = child<QComboBox>(&dialog, "privilegeCombo");
        QVERIFY(privilege->isEnabled());
        privilege->setCurrentText(QStringLiteral("SYSOP"));
        // Keeping privilege 10 and up removes the SYSOP, which leaves one and needs the singular
        // wording.
        QCOMPARE(count->text(), QStringLiteral("1 user will be flagged for deletion."));
        QCOMPARE(dialog.rule().keepFromPriv, std::optional<std::int16_t>(10));

        child<QSpinBox>(&dialog, "daysSpin")->setValue(5);
        // With a limit of 5 days the users of 10, 100 and 1000 days ago all count; the SYSOP is
        // still kept.
        QCOMPARE(count->text(), QStringLiteral("3 users will be flagged for deletion."));

        child<QRadioButton>(&dialog, "dateRadio")->setChecked(true);
        QVERIFY(!child<QSpinBox>(&dialog, "daysSpin")->isEnabled());
        child<QDateEdit>(&dialog, "beforeDateEdit")->setDate(QDate(2020, 1, 1));
        // A thousand days before the fixed day falls in 2024, so nobody last called before 2020,
        // and OK is disabled because there would be nothing to flag.
        QCOMPARE(count->text(), QStringLiteral("0 users will be flagged for deletion."));
        QVERIFY(!ok->isEnabled());
        const InactiveRule chosen = dialog.rule();
        QVERIFY(chosen.cutoff == InactiveRule::Cutoff::BeforeDate);
        QCOMPARE(chosen.before, (CalendarDate{2020, 1, 1}));
    }

    // The wrapper blocks until its dialog closes, so each action is armed before the call. Save
    // writes the edited values into the caller's form; the find dialog gives its text as an
    // optional.
    void widgetDialogsRunModally() {
        QWidget parent;
        WidgetEditingDialogs dialogs(&parent);
        onNextModal([](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Zarn/PM - Edit User"));
            child<QLineEdit>(w, "nameEdit")->setText("Changed");
            child<QPushButton>(w, "saveButton")->click();
        });
        EditUserForm form = sampleForm();
        QVERIFY(dialogs.editUser(form, kLists, {}) == EditUserEnd::Save);
        QCOMPARE(form.name, QByteArray("Changed"));

        onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QVERIFY(dialogs.editUser(form, kLists, {}) == EditUserEnd::Cancel);

        onNextModal([](QWidget* w) {
            child<QLineEdit>(w, "findEdit")->setText("john");
            child<QPushButton>(w, "okButton")->click();
        });
        QCOMPARE(dialogs.askFindText(), std::optional<QString>(QStringLiteral("john")));
    }

    // Stepping to another user opens the dialog anew, and it must reappear where the last one
    // stood. The place is noted at four openings, the first after a move.
    void editUserStaysInPlaceWhileStepping() {
        QWidget parent;
        WidgetEditingDialogs dialogs(&parent);
        std::vector<QRect> places;
        const auto step = [&](const char* button, bool moveFirst) {
            // `button` and `moveFirst` are captured by value because this runs after step() has
            // returned; `places` lives in the test function and can be held by reference.
            onNextModal([&places, button, moveFirst](QWidget* w) {
                if (moveFirst)
                    w->move(137, 151); // where the sysop drags it
                places.push_back(w->geometry());
                child<QPushButton>(w, button)->click();
            });
        };
        EditUserForm form = sampleForm();
        step("nextButton", true);
        QVERIFY(dialogs.editUser(form, kLists, {true, true}) == EditUserEnd::Next);
        // The dialog is not moved again, so each of these openings can match the first only if the
        // wrapper carries the position over.
        for (const char* button : {"nextButton", "previousButton", "saveButton"}) {
            step(button, false);
            dialogs.editUser(form, kLists, {true, true});
        }
        QCOMPARE(places.size(), std::size_t(4));
        for (const QRect& place : places)
            QCOMPARE(place, places.front());
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
