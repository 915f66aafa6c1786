/*
 * Manages two windows: one that exists while a macro runs, and one that shows the text of the last
 * finished run. open() makes the first; close() lets it finish, takes over its text as a shared
 * pointer and disposes of it. showLastOutput() builds the second window on first use and then
 * reuses it, and a later close() refreshes it even while it is on screen. Both windows are put in
 * the same spot by place().
 */
#include "rexx/MacroOutputDesk.h"

#include "rexx/MacroOutputPane.h"
#include "rexx/MacroOutputWindow.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace zarn {
namespace {

// The outer size, frame included; place() takes the frame off before resizing.
constexpr int kOutputSize = 400;
constexpr int kOutputOffset = 10;

} // namespace

MacroOutputDesk::MacroOutputDesk(QWidget* owner, std::function<void()> halt)
    : m_owner(owner), m_halt(std::move(halt)) {}

// QPointer does not own its window, so that one is deleted by hand. The kept window also has
// m_owner as its Qt parent; deleting it here takes it off that parent, so the desk has to go
// before its owner does.
MacroOutputDesk::~MacroOutputDesk() {
    delete m_window;
    m_lastWindow.reset();
}

bool MacroOutputDesk::open(PendingOutput& output, int inputFd) {
    // A window left from an earlier run goes first; deleting null is harmless.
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
    // The fallback size serves only when there is no screen to ask.
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QMargins frame =
        window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    // resize() sets the size without the frame while move() places the frame, hence the
    // subtraction here only. With side borders of 4 pixels the inside becomes 392 wide. Before the
    // window is first shown the margins count as 0, which is why callers place it again later.
    window->resize(kOutputSize - frame.left() - frame.right(),
                   kOutputSize - frame.top() - frame.bottom());
    // QRect::bottom() is one less than top plus height, hence the + 1. On a 1024 x 768 desktop at
    // 0,0 the top is 767 + 1 - 10 - 400 = 358, so the frame ends at 758, 10 pixels above the edge.
    window->move(desktop.left() + kOutputOffset,
                 desktop.bottom() + 1 - kOutputOffset - kOutputSize); // the frame's top left
}

bool MacroOutputDesk::clear() {
    if (!m_window)
        return false;
    m_window->clear();
    return true;
}

// Without a window `closed` runs at once, the earlier kept output stays as it was and
// lastOutputKept is not emitted. Otherwise everything happens in the callback given to finish(),
// which hands over the text.
void MacroOutputDesk::close(const QString& outcome, std::function<void()> closed) {
    if (!m_window) {
        closed();
        return;
    }
    m_window->finish([this, outcome, closed](std::shared_ptr<OutputText> text) {
        m_last = std::move(text);
        m_lastOutcome = outcome;
        // The pane and label exist once showLastOutput() has built its window, so both can be
        // updated together here.
        if (m_lastPane) {
            m_lastPane->setText(m_last);
            m_lastOutcomeLabel->setText(m_lastOutcome);
        }
        // Deletion waits for the event loop because this callback comes from the window itself.
        // m_window is emptied at once, so `closed` and the signal's receivers already see no
        // running window, and `closed` may open a new one.
        m_window->deleteLater();
        m_window = nullptr;
        closed();
        Q_EMIT lastOutputKept();
    });
}

void MacroOutputDesk::showLastOutput() {
    if (!m_last)
        return;
    const bool made = !m_lastWindow;
    // Built once: closing the window only hides it, and the next call shows it again.
    if (made) {
        m_lastWindow = std::make_unique<QWidget>(m_owner, Qt::Window);
        QWidget* window = m_lastWindow.get();
        window->setObjectName(QStringLiteral("lastMacroOutput"));
        window->setWindowTitle(QStringLiteral("Zarn/PM - Last REXX Output"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_lastPane = new MacroOutputPane(window);
        m_lastPane->setObjectName(QStringLiteral("output"));
        layout->addWidget(m_lastPane, 1);
        // The outcome, and after an error what REXX.ERR says, wrapped to the window's width.
        m_lastOutcomeLabel = new QLabel(window);
        m_lastOutcomeLabel->setObjectName(QStringLiteral("outcome"));
        m_lastOutcomeLabel->setWordWrap(true);
        m_lastOutcomeLabel->setTextFormat(Qt::PlainText);
        m_lastOutcomeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lastOutcomeLabel->setContentsMargins(6, 4, 6, 0);
        layout->addWidget(m_lastOutcomeLabel);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        buttons->setContentsMargins(6, 0, 6, 6);
        buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
        connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
        layout->addWidget(buttons);
        // The platform's own Close keys may already include Ctrl+W. Duplicates are left out
        // because two shortcuts with the same key in one window are ambiguous, and then neither
        // emits activated.
        QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
        for (const QKeySequence& key :
             {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
            if (!keys.contains(key))
                keys << key;
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, window);
            connect(shortcut, &QShortcut::activated, window, &QWidget::close);
        }
    }
    // Setting the same text again would drop the selection and jump to the end, so it is skipped
    // when the pane already shows it.
    if (m_lastPane->text() != m_last)
        m_lastPane->setText(m_last);
    m_lastOutcomeLabel->setText(m_lastOutcome);
    // Where the running macro's window opens.
    if (made || !m_lastWindow->isVisible())
        place(m_lastWindow.get());
    m_lastWindow->show();
    m_lastWindow->raise();
    m_lastWindow->activateWindow();
    // Only a new window needs the second placing, once its frame is known. The window is the
    // timer's context, so the call is dropped if the window is deleted first.
    if (made)
        QTimer::singleShot(100, m_lastWindow.get(), [this] { place(m_lastWindow.get()); });
}

MacroOutputWindow* MacroOutputDesk::window() const {
    return m_window;
}

QWidget* MacroOutputDesk::lastOutputWindow() const {
    return m_lastWindow.get();
}

} // namespace zarn
