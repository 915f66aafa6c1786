/*
 * Finds the help number of a widget by climbing from it through its parents, and ties F1 in a
 * dialog to a handler that receives the panel chosen for the focused widget.
 */
#include "edit/DialogHelp.h"

#include <QDialog>
#include <QShortcut>
#include <QVariant>

namespace zarn {

int controlIdOf(const QWidget* widget) {
    // The climb ends before the window itself, so an id set on the dialog is not found.
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QVariant id = w->property("controlId");
        if (id.isValid())
            return id.toInt();
    }
    return 0;
}

void installHelp(QDialog* dialog, const HelpHandler& handler,
                 std::function<int(const QWidget* focus)> panelFor) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, dialog, [dialog, handler, panelFor] {
        if (handler)
            handler(panelFor(dialog->focusWidget()));
    });
}

} // namespace zarn
