#include "edit/ExportList.h"

#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "userfile/Cp437.h"
#include "userfile/ListTexts.h"
#include "userfile/Operator.h"
#include "userfile/Vocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <charconv>
#include <vector>

namespace zarn {
namespace {

bool needsQuotes(QByteArrayView field, bool guarded) {
    for (const char c : field)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return !field.isEmpty() && ((!guarded && field.front() == ' ') || field.back() == ' ');
}

bool looksLikeFormula(QByteArrayView field) {
    return !field.isEmpty() && QByteArrayView("=+-@\t\r").contains(field.front());
}

void appendField(QByteArray& out, QByteArrayView utf8, bool guard) {
    const bool guarded = guard && looksLikeFormula(utf8);
    if (!needsQuotes(utf8, guarded)) {
        if (guarded)
            out.append('\'');
        out.append(utf8);
        return;
    }
    out.append('"');
    if (guarded)
        out.append('\'');
    for (const char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// A text of the record, in code page 437. No byte of the code page stands for a line break,
// a tab or a carriage return, and the others that matter here are ASCII: the bytes answer.
void appendTextField(QByteArray& out, QByteArrayView bytes, bool guard) {
    const bool guarded = guard && looksLikeFormula(bytes);
    if (!needsQuotes(bytes, guarded)) {
        if (guarded)
            out.append('\'');
        cp437::appendUtf8(out, bytes);
        return;
    }
    QByteArray utf8;
    cp437::appendUtf8(utf8, bytes);
    appendField(out, utf8, guard);
}

void appendNumber(QByteArray& out, std::uint32_t number) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end - digits);
}

// The CSV fields of the last call dates or times, each distinct value put into words once.
class StampFields {
public:
    explicit StampFields(QString (*text)(std::uint16_t)) : m_text(text), m_at(65536, kNone) {}

    void append(QByteArray& out, std::uint16_t word) {
        std::uint32_t& at = m_at[word];
        if (at == kNone) {
            at = std::uint32_t(m_fields.size());
            appendField(m_fields, m_text(word).toUtf8(), false);
            m_fields.append('\0');
        }
        out.append(m_fields.constData() + at);
    }

private:
    static constexpr std::uint32_t kNone = ~0u;
    QString (*m_text)(std::uint16_t);
    std::vector<std::uint32_t> m_at;
    QByteArray m_fields; // each field ended by a NUL, which no field holds
};

} // namespace

QByteArray csvField(QByteArrayView utf8, bool guard) {
    QByteArray field;
    appendField(field, utf8, guard);
    return field;
}

QByteArray csvText(const ShownRows& shown) {
    QByteArray out("\xEF\xBB\xBF");
    for (std::size_t c = 0; c < kListHeadings.size(); ++c) {
        if (c > 0)
            out.append(',');
        appendField(out, kListHeadings[c], false);
    }
    out.append("\r\n");
    if (!shown.rows)
        return out;
    const UserRows& rows = *shown.rows;
    out.reserve(out.size() + qsizetype(shown.order.size()) * 100);
    QByteArray delMark;
    appendField(delMark, cp437::toUnicode(QByteArrayView(DEL_MARK)).toUtf8(), false);
    StampFields dates(lastCallDateText), times(lastCallTimeText);
    char label[kMaxPrivKeysLabel];
    for (const std::uint32_t r : shown.order) {
        const UserRow& row = rows.row(r);
        appendNumber(out, row.index);
        out.append(',');
        if (row.deleted)
            out.append(delMark);
        for (const UserRows::Text text :
             {UserRows::Name, UserRows::Alias, UserRows::Phone, UserRows::Location}) {
            out.append(',');
            appendTextField(out, rows.text(r, text), true);
        }
        out.append(',');
        appendTextField(
            out, QByteArrayView(label, qsizetype(writePrivKeysLabel(label, row.priv, row.keys))),
            false);
        out.append(',');
        appendNumber(out, row.calls);
        out.append(',');
        if (!isNeverCalled(row.lastCallDate, row.lastCallTime)) {
            dates.append(out, row.lastCallDate);
            out.append(',');
            times.append(out, row.lastCallTime);
        } else {
            out.append(',');
        }
        out.append("\r\n");
    }
    return out;
}

bool writeCsvFile(const QString& path, const QByteArray& text, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString defaultExportName(const QString& userFile, CalendarDate day) {
    const QString base = QFileInfo(userFile).completeBaseName();
    return QStringLiteral("%1-%2-%3-%4.csv")
        .arg(base.isEmpty() ? QStringLiteral("users") : base)
        .arg(day.year, 4, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.day, 2, 10, QLatin1Char('0'));
}

void exportUserList(EditorState& state, EditingDialogs& dialogs) {
    if (!state.ui)
        return;
    const std::optional<QString> path =
        dialogs.chooseExportFile(defaultExportName(state.settings.userBbs, today()));
    if (!path)
        return;
    const std::optional<ShownRows> shown = state.ui->shownRows();
    const QByteArray text = csvText(shown ? *shown : ShownRows{});
    QString error;
    if (!writeCsvFile(*path, text, &error)) {
        state.ui->showMessage(
            MessageIcon::Error, QStringLiteral("Zarn/PM - Error exporting user list!"),
            QStringLiteral("The user list could not be written to %1: %2").arg(*path, error));
        return;
    }
    const std::size_t users = shown ? shown->order.size() : 0;
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    state.ui->showStatusMessage(
        QStringLiteral("Exported %1 %2 to %3")
            .arg(locale.toString(qulonglong(users)),
                 users == 1 ? QStringLiteral("user") : QStringLiteral("users"),
                 QDir::toNativeSeparators(*path)));
}

} // namespace zarn
