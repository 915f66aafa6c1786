#include "config/Settings.h"

namespace zarn {

Settings Settings::defaults() {
    return {QStringLiteral("0.00"), QStringLiteral("D:\\MAX"), QStringLiteral("D:\\MAX\\USER.BBS"),
            QStringLiteral("D:\\MAX\\AREA.DAT"), QStringLiteral("D:\\MAX\\AREA.DAT")};
}

bool Settings::isConfirmed() const {
    return version.compare(QLatin1String(kCurrentSettingsVersion), Qt::CaseInsensitive) == 0;
}

} // namespace zarn
