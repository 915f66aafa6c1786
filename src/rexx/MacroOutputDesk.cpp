#include "rexx/MacroOutputDesk.h"

#include "rexx/MacroOutputPane.h"
#include "rexx/MacroOutputWindow.h"

#include <QVBoxLayout>

namespace zarn {

MacroOutputDesk::MacroOutputDesk(QWidget* owner, std::function<void()> halt)
    : m_owner(owner), m_halt(std::move(halt)) {}

MacroOutputDesk::~MacroOutputDesk() {
    delete m_window;
    m_lastWindow.reset();
}

bool MacroOutputDesk::open(PendingOutput& output, int inputFd) {
    delete m_window;
    m_window = new MacroOutputWindow(output, inputFd, m_halt);
    m_window->setGeometry(10, 10, 400, 400);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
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
