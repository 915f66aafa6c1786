#include "rexx/MacroOutputDesk.h"

#include "rexx/MacroOutputPane.h"
#include "rexx/MacroOutputWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace zarn {
namespace {

constexpr int kOutputSize = 400;
constexpr int kOutputOffset = 10;

} // namespace

MacroOutputDesk::MacroOutputDesk(QWidget* owner, std::function<void()> halt)
    : m_owner(owner), m_halt(std::move(halt)) {}

MacroOutputDesk::~MacroOutputDesk() {
    delete m_window;
    m_lastWindow.reset();
}

bool MacroOutputDesk::open(PendingOutput& output, int inputFd) {
    delete m_window;
    m_window = new MacroOutputWindow(output, inputFd, m_halt);
    place(m_window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // The window manager adds the frame after the window is shown.
    // The window itself, not m_window: the macro may have ended by then (the window stays
    // until it is deleted, while m_window already is empty).
    QTimer::singleShot(100, m_window, [this, window = m_window] { place(window); });
    return true;
}

void MacroOutputDesk::place(QWidget* window) const {
    // 400 x 400 with the frame, its lower left corner 10 pixels in from the desktop's.
    const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QMargins frame =
        window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    window->resize(kOutputSize - frame.left() - frame.right(),
                   kOutputSize - frame.top() - frame.bottom());
    window->move(desktop.left() + kOutputOffset,
                 desktop.bottom() + 1 - kOutputOffset - kOutputSize); // the frame's top left
}

bool MacroOutputDesk::clear() {
    if (!m_window)
        return false;
    m_window->clear();
    return true;
}

void MacroOutputDesk::close(const QString& outcome, std::function<void()> closed) {
    if (!m_window) {
        closed();
        return;
    }
    m_window->finish([this, outcome, closed](std::shared_ptr<OutputText> text) {
        if (text->lineCount() > 1 || !text->line(0).isEmpty())
            text->append(u"\n");
        text->append(outcome);
        m_last = std::move(text);
        if (m_lastPane)
            m_lastPane->setText(m_last);
        m_window->deleteLater();
        m_window = nullptr;
        closed();
        Q_EMIT lastOutputKept();
    });
}

void MacroOutputDesk::showLastOutput() {
    if (!m_last)
        return;
    if (!m_lastWindow) {
        m_lastWindow = std::make_unique<QWidget>(m_owner, Qt::Window);
        m_lastWindow->setObjectName(QStringLiteral("lastMacroOutput"));
        m_lastWindow->setWindowTitle(QStringLiteral("Zarn/PM - Last REXX Output"));
        auto* layout = new QVBoxLayout(m_lastWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_lastPane = new MacroOutputPane(m_lastWindow.get());
        m_lastPane->setObjectName(QStringLiteral("output"));
        layout->addWidget(m_lastPane);
        m_lastWindow->resize(400, 400);
    }
    if (m_lastPane->text() != m_last)
        m_lastPane->setText(m_last);
    m_lastWindow->show();
    m_lastWindow->raise();
    m_lastWindow->activateWindow();
}

MacroOutputWindow* MacroOutputDesk::window() const {
    return m_window;
}

QWidget* MacroOutputDesk::lastOutputWindow() const {
    return m_lastWindow.get();
}

} // namespace zarn
