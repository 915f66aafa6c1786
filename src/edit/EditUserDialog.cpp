/*
 * Shows an EditUserForm in the controls of a dialog and reads the controls back into a new form.
 * The constructor sets limits and fills the lists before it loads the form, because loading looks
 * texts up in the combo boxes. Save, Previous and Next all end in finish, which refuses a bad
 * expiry date and otherwise notes how the dialog ended. The key set has no control of its own: it
 * sits in m_keys and changes when the Keys dialog is accepted.
 */
#include "edit/EditUserDialog.h"

#include "edit/Cp437Validator.h"
#include "edit/KeysDialog.h"
#include "userfile/Cp437.h"

#include "ui_EditUserDialog.h"

#include <QMessageBox>
#include <QShortcut>

namespace zarn {
namespace {

QString shown(const QByteArray& bytes) {
    return cp437::toUnicode(bytes);
}

// The validators only let code page 437 through, so this never loses a character.
QByteArray stored(const QString& text) {
    // Text that did not convert would come back as an empty field, so a line edit read through
    // here needs limitToCp437 first.
    return cp437::fromUnicode(text).value_or(QByteArray());
}

QStringList names(const std::vector<QByteArray>& list) {
    QStringList out;
    for (const QByteArray& name : list)
        out << shown(name);
    return out;
}

// Works for a table whose entries have a `name`. The list keeps the table's order, so a position
// in it is also an index into the table, which dialogToRecord relies on for help level and video
// mode.
template <typename Table> QStringList tableNames(const Table& table) {
    QStringList out;
    for (const auto& entry : table)
        out << QString::fromLatin1(entry.name);
    return out;
}

} // namespace

EditUserDialog::EditUserDialog(const EditUserForm& form, const EditUserLists& lists,
                               QWidget* parent, DialogSetup setUp)
    : QDialog(parent), m_ui(std::make_unique<Ui::EditUserDialog>()), m_loaded(form),
      m_setUp(std::move(setUp)) {
    m_ui->setupUi(this);
    limitToCp437(m_ui->nameEdit, formlimit::name);
    limitToCp437(m_ui->aliasEdit, formlimit::alias);
    limitToCp437(m_ui->locationEdit, formlimit::location);
    limitToCp437(m_ui->passwordEdit, formlimit::password);
    limitToCp437(m_ui->phoneEdit, formlimit::phone);
    limitToCp437(m_ui->expiryEdit, formlimit::expiryText);

    m_ui->privilegeCombo->addItems(tableNames(PrivilegeTable));
    m_ui->expiryPrivilegeCombo->addItems(tableNames(PrivilegeTable));

    // The upper limits match the width of the form's fields: 65535 for 16 bits, 0xFFFFFFFF for 32
    // and 255 for 8. The narrowing casts in form() depend on this; a higher limit, say 70000
    // calls, would come back as 4464.
    m_ui->timeOnSpin->setLimits(65535, 5);
    m_ui->callsSpin->setLimits(65535, 5);
    m_ui->uploadsSpin->setLimits(0xFFFFFFFFu, 20);
    m_ui->downloadsSpin->setLimits(0xFFFFFFFFu, 20);
    m_ui->downloadsTodaySpin->setLimits(0xFFFFFFFFu, 20);
    m_ui->screenWidthSpin->setLimits(255, 3);
    m_ui->screenLengthSpin->setLimits(255, 3);
    m_ui->nullsSpin->setLimits(255, 3);
    m_ui->creditSpin->setLimits(65535, 5);
    m_ui->debitSpin->setLimits(65535, 5);

    m_ui->msgAreaSpin->setItems(names(lists.msgAreas));
    m_ui->fileAreaSpin->setItems(names(lists.fileAreas));
    m_ui->helpLevelSpin->setItems(tableNames(HelpLevelTable));
    m_ui->videoSpin->setItems(tableNames(VideoModeTable));

    // The choices of the two expiry groups switch the fields that go with them.
    connect(m_ui->kindNoneRadio, &QRadioButton::clicked, this, [this] {
        // setChecked does not raise clicked, so the handler of actionNoneRadio does not run from
        // here and the privilege list has to be switched off separately below.
        m_ui->actionNoneRadio->setChecked(true);
        m_ui->expiryEdit->setEnabled(false);
        m_ui->expiryPrivilegeCombo->setEnabled(false);
    });
    // Listening to clicked rather than toggled keeps load from setting off these handlers, which
    // would replace the user's own expiry text with a default. A real click does replace it, even
    // on the choice already made: a field showing minutes, or another date, gets the date a year
    // from today.
    connect(m_ui->kindDateRadio, &QRadioButton::clicked, this, [this] {
        m_ui->expiryEdit->setEnabled(true);
        m_ui->expiryEdit->setText(QString::fromLatin1(defaultExpiryDate(today())));
    });
    connect(m_ui->kindMinsRadio, &QRadioButton::clicked, this, [this] {
        m_ui->expiryEdit->setEnabled(true);
        m_ui->expiryEdit->setText(QString::fromLatin1(kBlankExpiryMinutes));
    });
    connect(m_ui->actionDemoteRadio, &QRadioButton::clicked, this,
            [this] { m_ui->expiryPrivilegeCombo->setEnabled(true); });
    connect(m_ui->actionAxeRadio, &QRadioButton::clicked, this,
            [this] { m_ui->expiryPrivilegeCombo->setEnabled(false); });
    connect(m_ui->actionNoneRadio, &QRadioButton::clicked, this,
            [this] { m_ui->expiryPrivilegeCombo->setEnabled(false); });

    connect(m_ui->keysButton, &QPushButton::clicked, this, &EditUserDialog::openKeys);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &EditUserDialog::accept);
    connect(m_ui->previousButton, &QPushButton::clicked, this,
            [this] { finish(EditUserEnd::Previous); });
    connect(m_ui->nextButton, &QPushButton::clicked, this, [this] { finish(EditUserEnd::Next); });
    // Page Up and Page Down step through the users from any control. They belong to the
    // dialog, not to the buttons, so that at the first or last user they do nothing rather
    // than reach the control with the focus (a spin box would step its value by a page).
    for (const auto& [key, button] : {std::pair{Qt::Key_PageUp, m_ui->previousButton},
                                      std::pair{Qt::Key_PageDown, m_ui->nextButton}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Going through click() reaches finish by the button's own connection, so a page step
        // checks the date and stores the same end as the button does.
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
    // Both buttons start from a default EditUserNeighbours; the caller sets the real state with
    // setNeighbours once the dialog exists.
    setNeighbours({});
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    load(form);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
EditUserDialog::~EditUserDialog() = default;

void EditUserDialog::load(const EditUserForm& form) {
    m_ui->nameEdit->setText(shown(form.name));
    m_ui->aliasEdit->setText(shown(form.alias));
    m_ui->locationEdit->setText(shown(form.location));
    m_ui->passwordEdit->setText(shown(form.password));
    m_ui->phoneEdit->setText(shown(form.phone));
    // A text that is not in the list gives index -1, which leaves nothing selected. currentText is
    // then empty, so form() hands back an empty privilege instead of the first name in the list.
    m_ui->privilegeCombo->setCurrentIndex(m_ui->privilegeCombo->findText(shown(form.privilege)));

    m_ui->timeOnSpin->setValue(form.timeOn);
    m_ui->callsSpin->setValue(form.calls);
    m_ui->uploadsSpin->setValue(form.uploads);
    m_ui->downloadsSpin->setValue(form.downloads);
    m_ui->downloadsTodaySpin->setValue(form.downloadsToday);

    m_ui->kindNoneRadio->setChecked(form.expiryKind == ExpiryKind::None);
    m_ui->kindDateRadio->setChecked(form.expiryKind == ExpiryKind::Date);
    m_ui->kindMinsRadio->setChecked(form.expiryKind == ExpiryKind::Minutes);
    m_ui->actionNoneRadio->setChecked(form.expiryAction == ExpiryAction::None);
    m_ui->actionDemoteRadio->setChecked(form.expiryAction == ExpiryAction::Demote);
    m_ui->actionAxeRadio->setChecked(form.expiryAction == ExpiryAction::Axe);
    m_ui->expiryEdit->setText(shown(form.expiryText));
    // No click handler has run at this point, so the enabled states come from the form's own
    // rules: the text takes input for a date or minutes, the privilege only for Demote.
    m_ui->expiryEdit->setEnabled(form.expiryTextEnabled());
    m_ui->expiryPrivilegeCombo->setCurrentIndex(
        m_ui->expiryPrivilegeCombo->findText(shown(form.expiryPrivilege)));
    m_ui->expiryPrivilegeCombo->setEnabled(form.expiryPrivilegeEnabled());

    m_ui->delCheck->setChecked(form.del);
    m_ui->permCheck->setChecked(form.perm);
    m_ui->nerdCheck->setChecked(form.nerd);
    m_ui->userListCheck->setChecked(form.userList);
    m_ui->hotkeysCheck->setChecked(form.hotkeys);
    m_ui->tabsCheck->setChecked(form.tabs);
    m_ui->chatOkCheck->setChecked(form.chatOk);
    m_ui->ibmCharsCheck->setChecked(form.ibmChars);
    m_ui->moreCheck->setChecked(form.more);
    m_ui->maxEdCheck->setChecked(form.maxEd);
    m_ui->usedMaxCheck->setChecked(form.usedMax);
    m_ui->clearScreenCheck->setChecked(form.clearScreen);

    m_ui->msgAreaSpin->setPosition(form.msgArea);
    m_ui->fileAreaSpin->setPosition(form.fileArea);
    m_ui->helpLevelSpin->setPosition(form.helpLevel);
    m_ui->videoSpin->setPosition(form.video);

    m_ui->screenWidthSpin->setValue(form.screenWidth);
    m_ui->screenLengthSpin->setValue(form.screenLength);
    m_ui->nullsSpin->setValue(form.nulls);
    m_ui->creditSpin->setValue(form.credit);
    m_ui->debitSpin->setValue(form.debit);

    m_keys = form.keys;
}

// Builds a new form on each call and changes nothing in the dialog, so it still gives the entered
// values after the dialog has closed.
EditUserForm EditUserDialog::form() const {
    EditUserForm form = m_loaded;
    form.name = stored(m_ui->nameEdit->text());
    form.alias = stored(m_ui->aliasEdit->text());
    form.location = stored(m_ui->locationEdit->text());
    form.password = stored(m_ui->passwordEdit->text());
    form.phone = stored(m_ui->phoneEdit->text());
    form.privilege = stored(m_ui->privilegeCombo->currentText());

    form.timeOn = std::uint16_t(m_ui->timeOnSpin->value());
    form.calls = std::uint16_t(m_ui->callsSpin->value());
    form.uploads = m_ui->uploadsSpin->value();
    form.downloads = m_ui->downloadsSpin->value();
    form.downloadsToday = m_ui->downloadsTodaySpin->value();

    // None is what remains when neither of the other two is checked, so a group without a checked
    // button also reads as no expiry. The action below works the same way.
    form.expiryKind = m_ui->kindDateRadio->isChecked()   ? ExpiryKind::Date
                      : m_ui->kindMinsRadio->isChecked() ? ExpiryKind::Minutes
                                                         : ExpiryKind::None;
    form.expiryAction = m_ui->actionDemoteRadio->isChecked() ? ExpiryAction::Demote
                        : m_ui->actionAxeRadio->isChecked()  ? ExpiryAction::Axe
                                                             : ExpiryAction::None;
    // Text and privilege are returned even while their controls are disabled. That does no harm,
    // since dialogToRecord reads the text only for a date or minutes and the privilege only for
    // Demote.
    form.expiryText = stored(m_ui->expiryEdit->text());
    form.expiryPrivilege = stored(m_ui->expiryPrivilegeCombo->currentText());

    form.del = m_ui->delCheck->isChecked();
    form.perm = m_ui->permCheck->isChecked();
    form.nerd = m_ui->nerdCheck->isChecked();
    form.userList = m_ui->userListCheck->isChecked();
    form.hotkeys = m_ui->hotkeysCheck->isChecked();
    form.tabs = m_ui->tabsCheck->isChecked();
    form.chatOk = m_ui->chatOkCheck->isChecked();
    form.ibmChars = m_ui->ibmCharsCheck->isChecked();
    form.more = m_ui->moreCheck->isChecked();
    form.maxEd = m_ui->maxEdCheck->isChecked();
    form.usedMax = m_ui->usedMaxCheck->isChecked();
    form.clearScreen = m_ui->clearScreenCheck->isChecked();

    form.msgArea = m_ui->msgAreaSpin->position();
    form.fileArea = m_ui->fileAreaSpin->position();
    form.helpLevel = m_ui->helpLevelSpin->position();
    form.video = m_ui->videoSpin->position();

    form.screenWidth = std::uint8_t(m_ui->screenWidthSpin->value());
    form.screenLength = std::uint8_t(m_ui->screenLengthSpin->value());
    form.nulls = std::uint8_t(m_ui->nullsSpin->value());
    form.credit = std::uint16_t(m_ui->creditSpin->value());
    form.debit = std::uint16_t(m_ui->debitSpin->value());

    form.keys = m_keys;
    return form;
}

// Overrides the QDialog slot so that accepting the dialog by this route also passes the date check
// in finish.
void EditUserDialog::accept() {
    finish(EditUserEnd::Save);
}

// Only the Date choice is checked; minutes or no expiry pass whatever the field holds. With
// 02/30/2030 the message appears, the focus goes to the field and the dialog stays open, so
// Previous and Next cannot leave a user with a bad date either.
void EditUserDialog::finish(EditUserEnd end) {
    if (m_ui->kindDateRadio->isChecked() && !parseExpiryDate(stored(m_ui->expiryEdit->text()))) {
        QMessageBox::critical(this, QString::fromLatin1(kDateFormatErrorTitle),
                              QString::fromLatin1(kDateFormatErrorText));
        m_ui->expiryEdit->setFocus();
        return;
    }
    // Set only once the date has passed, just before closing. reject does not touch it, so a
    // cancelled dialog still answers Cancel.
    m_end = end;
    // The qualified call matters: a plain accept() would call the override, which calls finish
    // again without end.
    QDialog::accept();
}

void EditUserDialog::setNeighbours(EditUserNeighbours neighbours) {
    m_ui->previousButton->setEnabled(neighbours.previous);
    m_ui->nextButton->setEnabled(neighbours.next);
}

// Picked keys go no further than m_keys until the caller reads form(), so cancelling Edit User
// afterwards leaves them unused.
void EditUserDialog::openKeys() {
    KeysDialog keys(m_keys, this);
    // Calling an empty std::function throws, and the constructor's default is an empty one.
    if (m_setUp)
        m_setUp(keys);
    if (keys.exec() == QDialog::Accepted)
        m_keys = keys.keys();
}

} // namespace zarn
