#pragma once

#include <functional>

class QDialog;

namespace zarn {

// What the program adds to a dialog before it runs: its help (F1 and the Help button), which
// the dialogs themselves know nothing of beyond the panel numbers set on them in Designer.
using DialogSetup = std::function<void(QDialog& dialog)>;

} // namespace zarn
