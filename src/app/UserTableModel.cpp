#include "app/UserTableModel.h"

#include "app/UserListProxy.h"

#include "userfile/Dates.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace zarn {
namespace {

const char* const kHeadings[UserTableModel::ColumnCount] = {
    "#",        "Del",  "Real Name", "Alias",          "Phone",
    "Location", "Priv", "# Calls",   "Last Call Date", "Last Call Time"};

UserRows::Shown shownOf(int column) {
    switch (column) {
    case UserTableModel::Del:
        return UserRows::Shown::Del;
    case UserTableModel::Alias:
        return UserRows::Shown::Alias;
    case UserTableModel::Phone:
        return UserRows::Shown::Phone;
    case UserTableModel::Location:
        return UserRows::Shown::Location;
    case UserTableModel::Priv:
        return UserRows::Shown::Priv;
    default:
        return UserRows::Shown::Name;
    }
}

// The locale's short time format, with the seconds added where it leaves them out: the list
// shows the stored seconds.
QString shortTimeFormatWithSeconds() {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype minutes = format.indexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return format;
}

// The order of the number, date and time columns; the text columns are ordered by their text.
QVariant sortValue(const UserRow& row, int column) {
    switch (column) {
    case UserTableModel::Number:
        return qulonglong(row.index);
    case UserTableModel::Calls:
        return qulonglong(row.calls);
    case UserTableModel::LastCallDate:
        return qulonglong(row.lastCallDate) << 16 | row.lastCallTime;
    case UserTableModel::LastCallTime:
        return qulonglong(row.lastCallTime);
    default:
        return {};
    }
}

} // namespace

UserTableModel::UserTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int UserTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UserTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UserTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        switch (column) {
        case Number:
        case Calls:
        case LastCallDate:
        case LastCallTime:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Del:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role == kSortRole)
        return sortValue(m_rows.row(std::size_t(index.row())), column);
    if (role != Qt::DisplayRole)
        return {};
    return cellText(index.row(), column);
}

QString UserTableModel::cellText(int r, int column) const {
    const UserRow& row = m_rows.row(std::size_t(r));
    switch (column) {
    case Number:
        return QString::number(row.index);
    case Calls:
        return QString::number(row.calls);
    case LastCallDate:
        return isNeverCalled(row.lastCallDate, row.lastCallTime) ? QString()
                                                                 : dateText(row.lastCallDate);
    case LastCallTime:
        return isNeverCalled(row.lastCallDate, row.lastCallTime) ? QString()
                                                                 : timeText(row.lastCallTime);
    default:
        return m_rows.shown(std::size_t(r), shownOf(column));
    }
}

QVariant UserTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeadings[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == Number ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignCenter);
    return {};
}

Qt::ItemFlags UserTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void UserTableModel::setRows(UserRows rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void UserTableModel::clear() {
    setRows({});
}

int UserTableModel::rowOfUser(std::uint32_t userIndex) const {
    return int(m_rows.rowOfUser(userIndex));
}

void UserTableModel::updateRows(const UserRows& changed) {
    const auto [first, last] = m_rows.update(changed);
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first), 0), index(int(last), ColumnCount - 1));
}

void UserTableModel::replaceRows(const UserRows& rows) {
    const auto [first, last] = m_rows.update(rows, true);
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first), 0), index(int(last), ColumnCount - 1));
}

void UserTableModel::appendRows(const UserRows& rows) {
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(rows);
    endInsertRows();
}

QString UserTableModel::dateText(std::uint16_t word) {
    const CalendarDate d = stampDate(word);
    const QDate date(d.year, d.month, d.day);
    if (date.isValid())
        return QLocale().toString(date, QLocale::ShortFormat);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QString UserTableModel::timeText(std::uint16_t word) {
    const ClockTime t = stampTime(word);
    const QTime time(t.hours, t.minutes, t.seconds);
    if (time.isValid())
        return QLocale().toString(time, shortTimeFormatWithSeconds());
    return QStringLiteral("%1:%2:%3")
        .arg(t.hours, 2, 10, QLatin1Char('0'))
        .arg(t.minutes, 2, 10, QLatin1Char('0'))
        .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

} // namespace zarn
