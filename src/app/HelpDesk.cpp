#include "app/HelpDesk.h"

#include "app/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace zarn {
namespace {

HelpDesk* g_instance = nullptr;

void present(HelpWindow* w) {
    // Dialogs are application-modal: a help window that is not tied to the open dialog stays
    // blocked by it and cannot even be scrolled or closed.
    QWidget* modal = QApplication::activeModalWidget();
    w->winId();
    if (QWindow* handle = w->windowHandle())
        handle->setTransientParent(modal && modal != w ? modal->windowHandle() : nullptr);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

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

int dialogHelpPanel(QWidget* dialog, int dialogPanel) {
    for (QWidget* w = dialog->focusWidget(); w && w != dialog; w = w->parentWidget()) {
        const QVariant panel = w->property("helpPanel");
        if (panel.isValid())
            return panel.toInt();
    }
    return dialogPanel;
}

void showDialogHelp(QWidget* dialog, int dialogPanel) {
    showHelpPanel(dialogHelpPanel(dialog, dialogPanel));
}

void installDialogHelp(QWidget* dialog, int dialogPanel) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), dialog, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, dialog,
                     [dialog, dialogPanel] { showDialogHelp(dialog, dialogPanel); });
    if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("helpButton"))) {
        button->setFocusPolicy(Qt::NoFocus); // help is for the control that has the focus
        QObject::connect(button, &QAbstractButton::clicked, dialog,
                         [dialog, dialogPanel] { showDialogHelp(dialog, dialogPanel); });
    }
}

} // namespace zarn
