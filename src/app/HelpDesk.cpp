#include "app/HelpDesk.h"

#include "app/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QShortcut>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace zarn {
namespace {

HelpDesk* g_instance = nullptr;

constexpr int kNarrowestHelp = 320;

// Puts the help window beside the dialog it explains, so that it covers none of its controls.
void placeBeside(HelpWindow* w, const QWidget* dialog) {
    const QScreen* screen = dialog->screen();
    if (!screen)
        return;
    // The window manager's frame, as the dialog has it: the help window gets the same.
    const QSize frame = dialog->frameGeometry().size() - dialog->size();
    const QRect place = besideWindow(dialog->frameGeometry(), w->size() + frame,
                                     screen->availableGeometry(), kNarrowestHelp + frame.width());
    w->resize(place.size() - frame);
    w->move(place.topLeft());
}

void present(HelpWindow* w) {
    // Dialogs are application-modal: a help window that is not tied to the open dialog stays
    // blocked by it and cannot even be scrolled or closed.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == w)
        modal = nullptr;
    w->winId();
    if (QWindow* handle = w->windowHandle())
        handle->setTransientParent(modal ? modal->windowHandle() : nullptr);
    // Where the sysop has put an open help window beside the dialog, it stays there.
    if (modal && (!w->isVisible() || w->frameGeometry().intersects(modal->frameGeometry())))
        placeBeside(w, modal);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

QRect besideWindow(const QRect& anchor, const QSize& size, const QRect& screen, int minimumWidth) {
    const int roomRight = screen.right() - anchor.right();
    const int roomLeft = anchor.left() - screen.left();
    int width = size.width();
    int x;
    if (roomRight >= width) {
        x = anchor.right() + 1;
    } else if (roomLeft >= width) {
        x = anchor.left() - width;
    } else if (qMax(roomRight, roomLeft) >= minimumWidth) {
        width = qMax(roomRight, roomLeft);
        x = roomRight >= roomLeft ? anchor.right() + 1 : anchor.left() - width;
    } else {
        // No room beside it: as far to the roomier side as the screen allows.
        width = qMin(width, screen.width());
        x = roomRight >= roomLeft ? screen.right() + 1 - width : screen.left();
    }
    const int height = qMin(size.height(), screen.height());
    const int y = qBound(screen.top(), anchor.top(), screen.bottom() + 1 - height);
    return QRect(x, y, width, height);
}

HelpDesk* HelpDesk::create(const QStringList& candidates) {
    if (g_instance)
        return g_instance;
    for (const QString& path : candidates) {
        HelpLibrary library;
        if (library.load(path)) {
            g_instance = new HelpDesk(std::move(library));
            return g_instance;
        }
    }
    // No help library: the two short beeps the program has always given, then on without help.
    QApplication::beep();
    QApplication::beep();
    return nullptr;
}

HelpDesk* HelpDesk::instance() {
    return g_instance;
}

HelpDesk::HelpDesk(HelpLibrary library) : m_library(std::move(library)) {}

HelpDesk::~HelpDesk() {
    delete m_window.data();
    if (g_instance == this)
        g_instance = nullptr;
}

HelpWindow* HelpDesk::ensureWindow() {
    if (!m_window)
        m_window = new HelpWindow(m_library);
    return m_window;
}

void HelpDesk::showPanel(int panel) {
    HelpWindow* w = ensureWindow();
    w->showPanel(panel);
    present(w);
}

void HelpDesk::showIndex() {
    HelpWindow* w = ensureWindow();
    w->showIndex();
    present(w);
}

void showHelpPanel(int panel) {
    if (HelpDesk* desk = HelpDesk::instance())
        desk->showPanel(panel);
}

void showHelpIndex() {
    if (HelpDesk* desk = HelpDesk::instance())
        desk->showIndex();
}

std::optional<int> helpPanelAt(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant panel = w->property("helpPanel");
        if (panel.isValid())
            return panel.toInt();
    }
    return std::nullopt;
}

void installDialogHelp(QWidget* dialog) {
    const auto show = [dialog] {
        const QWidget* focus = dialog->focusWidget();
        if (const std::optional<int> panel = helpPanelAt(focus ? focus : dialog))
            showHelpPanel(*panel);
    };
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), dialog, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, dialog, show);
    if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("helpButton"))) {
        button->setFocusPolicy(Qt::NoFocus); // help is for the control that has the focus
        QObject::connect(button, &QAbstractButton::clicked, dialog, show);
    }
}

} // namespace zarn
