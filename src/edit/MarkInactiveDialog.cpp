/*
 * Lets the operator set up an InactiveRule and shows how many users it would flag. The constructor
 * loads a starting rule into the widgets, then connects them to one handler that disables the
 * inputs not in use and recounts. rule() reads the widgets back, and recount() passes its result
 * to countInactive, so the number shown and the rule the caller takes come from the same widgets.
 */
#include "edit/MarkInactiveDialog.h"

#include "userfile/Vocabulary.h"

#include "ui_MarkInactiveDialog.h"

#include <QLocale>

namespace zarn {
namespace {

QDate toQDate(CalendarDate d) {
    return QDate(d.year, d.month, d.day);
}

} // namespace

MarkInactiveDialog::MarkInactiveDialog(std::vector<InactiveCandidate> users, DayNumber today,
                                       const InactiveRule& rule, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::MarkInactiveDialog>()), m_users(std::move(users)),
      m_today(today) {
    m_ui->setupUi(this);
    for (const auto& priv : PrivilegeTable)
        m_ui->privilegeCombo->addItem(QString::fromLatin1(priv.name), int(priv.value));

    m_ui->daysRadio->setChecked(rule.cutoff == InactiveRule::Cutoff::DaysAgo);
    m_ui->dateRadio->setChecked(rule.cutoff == InactiveRule::Cutoff::BeforeDate);
    m_ui->daysSpin->setValue(rule.days);
    // A date that QDate rejects, such as one with month 0, is replaced by the day rule.days before
    // today; with 365 the field starts 365 days back.
    const QDate before = toQDate(rule.before);
    m_ui->beforeDateEdit->setDate(before.isValid() ? before
                                                   : toQDate(fromDayNumber(today - rule.days)));
    m_ui->keepPrivilegeCheck->setChecked(rule.keepFromPriv.has_value());
    // Offered first: keep the sysops.
    const int position = m_ui->privilegeCombo->findData(
        int(rule.keepFromPriv.value_or(privilegeFromName("SYSOP").value_or(0))));
    // findData answers -1 when no entry has the value; row 0 is then chosen.
    m_ui->privilegeCombo->setCurrentIndex(position >= 0 ? position : 0);

    const auto changed = [this] {
        m_ui->daysSpin->setEnabled(m_ui->daysRadio->isChecked());
        m_ui->beforeDateEdit->setEnabled(m_ui->dateRadio->isChecked());
        m_ui->privilegeCombo->setEnabled(m_ui->keepPrivilegeCheck->isChecked());
        recount();
    };
    // Connected only after the widgets are filled, so loading the starting rule sets off no
    // recounts; the direct call at the end makes the first one.
    connect(m_ui->daysRadio, &QRadioButton::toggled, this, changed);
    connect(m_ui->daysSpin, &QSpinBox::valueChanged, this, changed);
    connect(m_ui->beforeDateEdit, &QDateEdit::dateChanged, this, changed);
    connect(m_ui->keepPrivilegeCheck, &QCheckBox::toggled, this, changed);
    connect(m_ui->privilegeCombo, &QComboBox::currentIndexChanged, this, changed);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    changed();
}

MarkInactiveDialog::~MarkInactiveDialog() = default;

InactiveRule MarkInactiveDialog::rule() const {
    InactiveRule rule;
    rule.cutoff = m_ui->dateRadio->isChecked() ? InactiveRule::Cutoff::BeforeDate
                                               : InactiveRule::Cutoff::DaysAgo;
    rule.days = m_ui->daysSpin->value();
    const QDate before = m_ui->beforeDateEdit->date();
    rule.before = {before.year(), before.month(), before.day()};
    // Left unchecked, keepFromPriv stays empty and no privilege protects a user.
    if (m_ui->keepPrivilegeCheck->isChecked())
        rule.keepFromPriv = std::int16_t(m_ui->privilegeCombo->currentData().toInt());
    return rule;
}

void MarkInactiveDialog::recount() {
    m_count = countInactive(m_users, rule(), m_today);
    const QString number = QLocale().toString(qulonglong(m_count));
    m_ui->countLabel->setText(
        m_count == 1 ? QStringLiteral("1 user will be flagged for deletion.")
                     : QStringLiteral("%1 users will be flagged for deletion.").arg(number));
    // With nobody to flag, OK cannot be clicked.
    m_ui->okButton->setEnabled(m_count > 0);
}

} // namespace zarn
