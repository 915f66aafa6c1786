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

QString textOf(const RowTexts& t, int column) {
    switch (column) {
    case UserTableModel::Del:
        return t.del;
    case UserTableModel::RealName:
        return t.name;
    case UserTableModel::Alias:
        return t.alias;
    case UserTableModel::Phone:
        return t.phone;
    case UserTableModel::Location:
        return t.location;
    case UserTableModel::Priv:
        return t.priv;
    default:
        return {};
    }
}

// The locale's short time format, with the seconds added where it leaves them out: the list
// shows the stored seconds.
QString shortTimeFormatWithSeconds() {
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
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
        return sortValue(m_rows[std::size_t(index.row())], column);
    if (role != Qt::DisplayRole)
        return {};
    const UserRow& row = m_rows[std::size_t(index.row())];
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
        return textOf(row.texts, column);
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

void UserTableModel::setRows(std::vector<UserRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void UserTableModel::clear() {
    setRows({});
}

int UserTableModel::rowOfUser(std::uint32_t userIndex) const {
    // Rows are filled in user order, so row i normally holds user i.
    if (userIndex < m_rows.size() && m_rows[userIndex].index == userIndex)
        return int(userIndex);
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].index == userIndex)
            return int(r);
    return -1;
}

void UserTableModel::updateTexts(std::uint32_t userIndex, const RowTexts& texts) {
    const int row = rowOfUser(userIndex);
    if (row < 0)
        return;
    m_rows[std::size_t(row)].texts = texts;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void UserTableModel::updateAllTexts(std::vector<RowTexts> texts) {
    for (auto& row : m_rows)
        if (row.index < texts.size())
            row.texts = std::move(texts[row.index]);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void UserTableModel::updateRows(std::vector<UserRow> rows) {
    for (UserRow& changed : rows) {
        const int row = rowOfUser(changed.index);
        if (row < 0)
            continue;
        m_rows[std::size_t(row)] = std::move(changed);
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

void UserTableModel::appendRows(std::vector<UserRow> rows) {
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (UserRow& row : rows)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

std::optional<int> UserTableModel::findPrefix(const QString& prefix) const {
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const RowTexts& t = m_rows[r].texts;
        if (t.name.startsWith(prefix, Qt::CaseInsensitive) ||
            t.alias.startsWith(prefix, Qt::CaseInsensitive))
            return int(r);
    }
    return std::nullopt;
}

QString UserTableModel::dateText(std::uint16_t word) {
    const CalendarDate d = stampDate(word);
    const QDate date(d.year, d.month, d.day);
    if (date.isValid())
        return QLocale::system().toString(date, QLocale::ShortFormat);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QString UserTableModel::timeText(std::uint16_t word) {
    const ClockTime t = stampTime(word);
    const QTime time(t.hours, t.minutes, t.seconds);
    if (time.isValid())
        return QLocale::system().toString(time, shortTimeFormatWithSeconds());
    return QStringLiteral("%1:%2:%3")
        .arg(t.hours, 2, 10, QLatin1Char('0'))
        .arg(t.minutes, 2, 10, QLatin1Char('0'))
        .arg(t.seconds, 2, 10, QLatin1Char('0'));
}

} // namespace zarn
