#include "rexx/MacroOutputWindow.h"

#include "edit/Cp437Validator.h"
#include "rexx/MacroStreams.h"
#include "rexx/MacroText.h"
#include "rexx/PendingOutput.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace zarn {
namespace {

constexpr int kTickMs = 275;
// The most bytes put into the pane in one step; more waiting goes on at once in the next one.
constexpr qsizetype kStepBytes = 1 << 20;
constexpr int kInputLimit = 80;
constexpr int kSendWidth = 42;
constexpr int kStripHeight = 22;

} // namespace

QPlainTextEdit* makeMacroOutputPane(QWidget* parent) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setReadOnly(true);
    pane->setUndoRedoEnabled(false);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return pane;
}

MacroOutputWindow::MacroOutputWindow(PendingOutput& output, int inputFd,
                                     std::function<void()> halt)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinMaxButtonsHint),
      m_output(output), m_inputFd(inputFd), m_halt(std::move(halt)) {
    setObjectName(QStringLiteral("macroOutputWindow"));
    setWindowTitle(QStringLiteral("Zarn/PM - REXX Output"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_send = new QPushButton(QStringLiteral("SEND"), this);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setFocusPolicy(Qt::NoFocus);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("input"));
    limitToCp437(m_input, kInputLimit);
    m_pane = makeMacroOutputPane(this);
    m_pane->setObjectName(QStringLiteral("output"));

    connect(m_send, &QPushButton::clicked, this, &MacroOutputWindow::send);
    connect(m_input, &QLineEdit::returnPressed, this, &MacroOutputWindow::send);
    auto* halting = new QShortcut(QKeySequence(Qt::Key_F3), this);
    halting->setContext(Qt::WindowShortcut);
    connect(halting, &QShortcut::activated, this, [this] {
        if (m_halt)
            m_halt();
    });

    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &MacroOutputWindow::showPending);
    m_timer.start();
    m_input->setFocus();
}

MacroOutputWindow::~MacroOutputWindow() = default;

void MacroOutputWindow::resizeEvent(QResizeEvent*) {
    const int cx = width();
    const int cy = height();
    m_input->setGeometry(0, 1, qMax(0, cx - kSendWidth - 2), kStripHeight - 2);
    m_send->setGeometry(cx - kSendWidth, 0, kSendWidth, kStripHeight);
    m_pane->setGeometry(0, kStripHeight, cx, qMax(0, cy - kStripHeight));
}

void MacroOutputWindow::closeEvent(QCloseEvent* event) {
    if (m_closing)
        event->accept();
    else
        event->ignore(); // the run closes it when the macro has ended
}

void MacroOutputWindow::send() {
    // The validator lets in only what the code page holds.
    const std::optional<QByteArray> line = macrotext::fromTyped(m_input->text());
    if (line && m_inputFd >= 0)
        writeWhole(m_inputFd, line->constData(), line->size());
    m_input->clear();
}

void MacroOutputWindow::clear() {
    m_output.discard();
    m_queue.clear();
    m_queued = 0;
    m_pane->clear();
}

void MacroOutputWindow::showPending() {
    m_stepScheduled = false;
    QByteArray more = m_output.takeAll();
    if (m_queued == m_queue.size()) {
        m_queue = std::move(more);
        m_queued = 0;
    } else if (!more.isEmpty()) {
        m_queue.remove(0, m_queued);
        m_queued = 0;
        m_queue.append(more);
    }
    if (m_queued < m_queue.size()) {
        const qsizetype n = qMin(kStepBytes, m_queue.size() - m_queued);
        const QString text = macrotext::forPane(QByteArrayView(m_queue).sliced(m_queued, n));
        m_queued += n;
        m_pane->setUpdatesEnabled(false);
        QTextCursor end(m_pane->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        m_pane->setTextCursor(end);
        m_pane->setUpdatesEnabled(true);
        m_pane->ensureCursorVisible();
    }
    if (m_queued < m_queue.size() || m_done) {
        if (m_queued == m_queue.size()) {
            // Everything the macro wrote is in the pane.
            m_timer.stop();
            m_closing = true;
            QTextDocument* document = m_pane->document();
            document->setParent(nullptr);
            m_pane->setDocument(nullptr);
            const auto done = std::exchange(m_done, nullptr);
            close();
            done(document);
            return;
        }
        if (!m_stepScheduled) {
            m_stepScheduled = true;
            QTimer::singleShot(0, this, &MacroOutputWindow::showPending);
        }
    }
}

void MacroOutputWindow::finish(std::function<void(QTextDocument*)> done) {
    m_done = std::move(done);
    if (!m_stepScheduled) {
        m_stepScheduled = true;
        QTimer::singleShot(0, this, &MacroOutputWindow::showPending);
    }
}

} // namespace zarn
