#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zarn {

// "Zarn/PM - Find REXX Macro...": an open dialog centred on `owner`, starting on *.CMD in the
// current directory (any letter case). The chosen file, or nothing when it was cancelled.
std::optional<QString> chooseMacroFile(QWidget* owner);

} // namespace zarn
