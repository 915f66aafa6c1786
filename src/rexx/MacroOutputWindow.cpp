/*
 * Carries a running macro's output into a pane and typed lines back to its input. Bytes go from
 * m_output to m_queue and then, through macrotext::forPane, into the pane, at most kStepBytes per
 * call of showPending, which both timers drive. The callback given to finish() is called from
 * showPending, once the queue has run empty. From then on m_closing keeps clear() and
 * showPending() away from m_output.
 */
#include "rexx/MacroOutputWindow.h"

#include "edit/Cp437Validator.h"
#include "rexx/MacroOutputPane.h"
#include "rexx/MacroStreams.h"
#include "rexx/MacroText.h"
#include "rexx/PendingOutput.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace zarn {
namespace {

constexpr int kTickMs = 275;
// The most bytes put into the pane in one step; more waiting goes on at once in the next one.
constexpr qsizetype kStepBytes = 1 << 20;
constexpr int kInputLimit = 80;
constexpr int kSendWidth = 42;
constexpr int kStripHeight = 22;

} // namespace

MacroOutputWindow::MacroOutputWindow(PendingOutput& output, int inputFd, std::function<void()> halt)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinMaxButtonsHint),
      m_output(output), m_inputFd(inputFd), m_halt(std::move(halt)) {
    setObjectName(QStringLiteral("macroOutputWindow"));
    setWindowTitle(QStringLiteral("Zarn/PM - REXX Output"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_send = new QPushButton(QStringLiteral("SEND"), this);
    m_send->setObjectName(QStringLiteral("send"));
    // Clicking the button leaves the keyboard focus in the input line, so typing can go on.
    m_send->setFocusPolicy(Qt::NoFocus);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("input"));
    limitToCp437(m_input, kInputLimit);
    m_pane = new MacroOutputPane(this);
    m_pane->setObjectName(QStringLiteral("output"));

    connect(m_send, &QPushButton::clicked, this, &MacroOutputWindow::send);
    connect(m_input, &QLineEdit::returnPressed, this, &MacroOutputWindow::send);
    auto* halting = new QShortcut(QKeySequence(Qt::Key_F3), this);
    halting->setContext(Qt::WindowShortcut);
    connect(halting, &QShortcut::activated, this, [this] {
        if (m_halt)
            m_halt();
    });

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &MacroOutputWindow::showPending);
    m_tick.start();
    m_nextStep.setSingleShot(true);
    m_nextStep.setInterval(0);
    connect(&m_nextStep, &QTimer::timeout, this, &MacroOutputWindow::showPending);
    m_input->setFocus();
}

MacroOutputWindow::~MacroOutputWindow() = default;

void MacroOutputWindow::resizeEvent(QResizeEvent*) {
    const int cx = width();
    const int cy = height();
    // At a width of 300 the line gets 300 - 42 - 2 = 256 pixels and the button starts at 258, a
    // gap of two.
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
    if (m_closing)
        return;
    m_output.discard();
    m_queue.clear();
    m_queued = 0;
    m_pane->clear();
}

void MacroOutputWindow::showPending() {
    if (m_closing)
        return;
    QByteArray more = m_output.takeAll();
    // Equality means that the whole queue is in the pane, so the new bytes simply replace it.
    // Otherwise the part already shown is cut off before appending, or the queue would keep
    // growing.
    if (m_queued == m_queue.size()) {
        m_queue = std::move(more);
        m_queued = 0;
    } else if (!more.isEmpty()) {
        m_queue.remove(0, m_queued);
        m_queued = 0;
        m_queue.append(more);
    }
    if (m_queued < m_queue.size()) {
        // With 2.5 MiB waiting, three calls append 1, 1 and 0.5 MiB. The cut may fall anywhere,
        // because each byte converts on its own.
        const qsizetype n = qMin(kStepBytes, m_queue.size() - m_queued);
        m_pane->append(macrotext::forPane(QByteArrayView(m_queue).sliced(m_queued, n)));
        m_queued += n;
    }
    if (m_queued < m_queue.size()) {
        m_nextStep.start();
    } else if (m_done) {
        // Everything the macro wrote is in the pane.
        m_tick.stop();
        m_nextStep.stop();
        // Must be set before close(), since closeEvent ignores the event while it is false.
        m_closing = true;
        const std::shared_ptr<OutputText> text = m_pane->text();
        // Callback and text are held in locals, so nothing of the window is used once the callback
        // has been entered.
        const auto done = std::exchange(m_done, nullptr);
        close();
        done(text);
    }
}

void MacroOutputWindow::finish(std::function<void(std::shared_ptr<OutputText>)> done) {
    // Starting the timer, rather than calling showPending here, means that the callback never runs
    // inside finish().
    m_done = std::move(done);
    m_nextStep.start();
}

} // namespace zarn
