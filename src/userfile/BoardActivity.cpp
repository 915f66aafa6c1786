/*
 * Finds out whether the board is running by looking for its flag files in one directory, and lets
 * an operation stop with a message when it is; the directory is read anew on each call.
 */
#include "userfile/BoardActivity.h"

#include "config/Settings.h"
#include "userfile/Operator.h"

#include <QDir>

namespace zarn {
namespace {

bool isActivityFlagName(const QString& name) {
    // Six letters, two free characters and the four of the extension make 12, so ACTIVE01.BBS
    // matches while ACTIVE.BBS and ACTIVE001.BBS do not.
    return name.size() == 12 && name.startsWith(QLatin1String("ACTIVE"), Qt::CaseInsensitive) &&
           name.endsWith(QLatin1String(".BBS"), Qt::CaseInsensitive);
}

} // namespace

bool boardActive(const Settings& settings) {
    // QDir would take an empty path as the current directory.
    const QString dirPath = settings.maxDir.isEmpty() ? QStringLiteral("/") : settings.maxDir;
    const QDir dir(dirPath);
    // Files only: no directories, no hidden files, no broken links.
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& name : names)
        if (isActivityFlagName(name))
            return true;
    return false;
}

bool confirmBoardIdle(Operator* ui, const Settings& settings) {
    if (!boardActive(settings))
        return true;
    if (ui)
        ui->showMessage(MessageIcon::Error, QStringLiteral("Zarn/PM Professional"),
                        QStringLiteral("Maximus activity detected, operation not "
                                       "completed.\n\n"));
    return false;
}

} // namespace zarn
