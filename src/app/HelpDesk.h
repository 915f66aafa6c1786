#pragma once

#include "app/HelpLibrary.h"
#include "app/HelpWindow.h"

#include <QObject>
#include <QPointer>

#include <QRect>
#include <optional>

class QWidget;

namespace zarn {

// The program's online help: the help library and the window that shows its panels. There is
// at most one; without a library the program runs on and help requests go nowhere.
class HelpDesk : public QObject {
    Q_OBJECT
public:
    // Loads the library from the first of `candidates` that holds one. When none does, beeps
    // (as the program's start-up always has) and answers nullptr.
    static HelpDesk* create(const QStringList& candidates);
    static HelpDesk* instance();
    ~HelpDesk() override;

    const HelpLibrary& library() const { return m_library; }
    HelpWindow* window() const { return m_window; }

    void showPanel(int panel);
    void showIndex();

private:
    explicit HelpDesk(HelpLibrary library);
    HelpWindow* ensureWindow();

    HelpLibrary m_library;
    QPointer<HelpWindow> m_window;
};

// Where a help window of `size` (frame included) goes beside the window `anchor`, on `screen`:
// to its right when it fits, else to its left, else narrowed (down to `minimumWidth`) on the
// roomier side; failing that as far to that side as the screen allows. Always on the screen,
// level with the anchor's top where it can be.
QRect besideWindow(const QRect& anchor, const QSize& size, const QRect& screen, int minimumWidth);

// Shows a panel when there is help; does nothing otherwise.
void showHelpPanel(int panel);
void showHelpIndex();

// A dialog's help is set in Designer: each control may carry a "helpPanel" property with the
// number of its panel, and the dialog itself carries the panel of every control without one.
//
// The panel of `widget`: its own "helpPanel", or that of its nearest parent with one, up to its
// window; nothing when none has one.
std::optional<int> helpPanelAt(const QWidget* widget);
// F1 anywhere in `dialog`, and its button named "helpButton" (which takes no focus), show the
// panel of the control that has the focus.
void installDialogHelp(QWidget* dialog);

} // namespace zarn
