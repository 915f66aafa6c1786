#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace zarn {

// Shows the help panel with the given number. The application supplies it; without one,
// help requests do nothing.
using HelpHandler = std::function<void(int panel)>;

// The dialog resource id of a control ("controlId" property), looked up from `widget`
// through its parents; 0 when none carries one.
int controlIdOf(const QWidget* widget);

// F1 in `dialog` asks `panelFor` for the panel of the widget that has the focus and passes
// it to `handler`.
void installHelp(QDialog* dialog, const HelpHandler& handler,
                 std::function<int(const QWidget* focus)> panelFor);

} // namespace zarn
