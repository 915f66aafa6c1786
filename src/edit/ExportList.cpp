#include "edit/ExportList.h"

#include "edit/EditingDialogs.h"
#include "userfile/Operator.h"
#include "userfile/UserFile.h"

#include <QSaveFile>

namespace zarn {

QString csvField(const QString& text) {
    QString field = text;
    if (!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front()))
        field.prepend(u'\'');
    const bool quoted = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                        field.contains(u'\r') || field.startsWith(u' ') || field.endsWith(u' ');
    if (!quoted)
        return field;
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

QByteArray csvText(const std::vector<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += u',';
            text += csvField(row[c]);
        }
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeCsvFile(const QString& path, const std::vector<QStringList>& rows, QString* error) {
    QSaveFile file(path);
    const QByteArray text = csvText(rows);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void exportUserList(UserFile& state, EditingDialogs& dialogs) {
    if (!state.ui)
        return;
    const std::optional<QString> path = dialogs.chooseExportFile();
    if (!path)
        return;
    QString error;
    if (!writeCsvFile(*path, state.ui->shownTable(), &error))
        state.ui->showMessage(
            MessageIcon::Error, QStringLiteral("Zarn/PM - Error exporting user list!"),
            QStringLiteral("The user list could not be written to %1: %2").arg(*path, error));
}

} // namespace zarn
