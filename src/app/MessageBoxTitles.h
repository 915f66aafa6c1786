#pragma once

#include <QString>

class QMessageBox;

namespace zarn {

// A message box is as wide as its text, and the window manager cuts a longer title ("Zarn/PM
// -… user file!"). This makes every message box of the application at least as wide as its
// whole title, from the moment it is shown; the text stays as it is.
void fitMessageBoxesToTitles();

// The width a window needs for its title bar to show `title` whole: the title in the bold
// face title bars use, with room for the window menu icon and three buttons.
int titleBarWidthFor(const QString& title);

// Widens `box` to its title now; fitMessageBoxesToTitles does this for every box shown.
void fitToTitle(QMessageBox* box);

} // namespace zarn
