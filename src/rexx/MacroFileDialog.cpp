#include "rexx/MacroFileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace zarn {

std::optional<QString> chooseMacroFile(QWidget* owner) {
    QFileDialog dialog(owner, QStringLiteral("Zarn/PM - Find REXX Macro..."), QDir::currentPath());
    dialog.setObjectName(QStringLiteral("macroFileDialog"));
    // The program's own dialog: it matches *.CMD without regard to case and centres on its
    // owner on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("REXX Macros (*.CMD)"), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace zarn
