/*
 * Stores macro output as one string with an index of line starts, and draws it in a scrolling pane
 * that selects whole lines. Text enters through append(), or setText() shares an existing
 * OutputText; both recompute the scroll ranges and jump to the end. The vertical scroll bar counts
 * lines and the horizontal one counts pixels, and painting, hit testing and paging all rely on
 * that. The selection is a pair of line numbers, m_anchor and m_cursor, both -1 when there is
 * none.
 */
#include "rexx/MacroOutputPane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace zarn {
namespace {

constexpr qsizetype kTabWidth = 8;
constexpr int kMargin = 2;

} // namespace

// Adds text to the end, continuing an unfinished last line, and keeps m_starts and the widest
// line, m_width, up to date. m_starts must hold at least one entry, the start of the current line.
// With "ab" stored, adding "cd" LF "ef" finds the line feed at 2 + 2 = 4, so the width becomes 4
// and a new line starts at 5.
void OutputText::append(QStringView text) {
    if (!text.contains(u'\t')) {
        // The usual output: whole lines go in at once.
        qsizetype from = 0;
        const qsizetype base = m_text.size();
        m_text.append(text);
        for (qsizetype lf; (lf = text.indexOf(u'\n', from)) >= 0; from = lf + 1) {
            m_width = std::max(m_width, base + lf - m_starts.back());
            m_starts.push_back(base + lf + 1);
        }
        m_width = std::max(m_width, m_text.size() - m_starts.back());
        return;
    }
    m_text.reserve(m_text.size() + text.size());
    // Tab stops count from the start of the line, so the part already stored has to be included.
    qsizetype column = m_text.size() - m_starts.back();
    for (QChar ch : text) {
        if (ch == u'\n') {
            m_text.append(ch);
            m_starts.push_back(m_text.size());
            column = 0;
        } else if (ch == u'\t') {
            // At column 3 a tab adds 5 spaces and ends at column 8; at column 8 it adds a full 8.
            const qsizetype spaces = kTabWidth - column % kTabWidth;
            m_text.append(QString(spaces, u' '));
            column += spaces;
        } else {
            m_text.append(ch);
            ++column;
        }
        m_width = std::max(m_width, column);
    }
}

// A view into the stored text without its line feed, good only until the text changes. An index
// out of range gives an empty view.
QStringView OutputText::line(qsizetype i) const {
    if (i < 0 || i >= lineCount())
        return {};
    const qsizetype start = m_starts[std::size_t(i)];
    // The next line's start less one is this line's line feed; the last line has none and runs to
    // the end.
    const qsizetype end = i + 1 < lineCount() ? m_starts[std::size_t(i + 1)] - 1 : m_text.size();
    return QStringView(m_text).sliced(start, end - start);
}

MacroOutputPane::MacroOutputPane(QWidget* parent)
    : QAbstractScrollArea(parent), m_text(std::make_shared<OutputText>()) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

void MacroOutputPane::append(QStringView text) {
    if (text.isEmpty())
        return;
    m_text->append(text);
    scrollToEnd();
}

void MacroOutputPane::clear() {
    // A new object rather than an emptied one, so others who share the old text keep it.
    m_text = std::make_shared<OutputText>();
    m_anchor = m_cursor = -1;
    updateScrollBars();
    viewport()->update();
}

void MacroOutputPane::setText(std::shared_ptr<OutputText> text) {
    // The text is shared, not copied, and null becomes an empty text because the other methods use
    // m_text unchecked. The selection is dropped since its line numbers belonged to the old text.
    m_text = text ? std::move(text) : std::make_shared<OutputText>();
    m_anchor = m_cursor = -1;
    scrollToEnd();
}

int MacroOutputPane::lineHeight() const {
    // At least 1, because it is used as a divisor.
    return std::max(1, fontMetrics().lineSpacing());
}

void MacroOutputPane::updateScrollBars() {
    // Only whole lines count. A viewport 204 high with lines of 20 shows (204 - 4) / 20 = 10, so
    // 25 lines give a range of 0 to 15.
    const int visible = std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
    const qsizetype lines = m_text->lineCount();
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, lines - visible)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int advance = fontMetrics().horizontalAdvance(u'x');
    // One character's advance times the longest line is its width only because the font has a
    // fixed pitch.
    const qsizetype wide = m_text->width() * advance + 2 * kMargin;
    horizontalScrollBar()->setRange(0, int(std::max<qsizetype>(0, wide - viewport()->width())));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(advance);
}

void MacroOutputPane::scrollToEnd() {
    updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

qsizetype MacroOutputPane::lineAt(int y) const {
    const qsizetype i = verticalScrollBar()->value() + (y - kMargin) / lineHeight();
    // Clamping lets a drag above or below the text select up to its first or last line.
    return std::clamp<qsizetype>(i, 0, m_text->lineCount() - 1);
}

void MacroOutputPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics fm = fontMetrics();
    const int height = lineHeight();
    const qsizetype first = verticalScrollBar()->value();
    const int x = kMargin - horizontalScrollBar()->value();
    const qsizetype low = std::min(m_anchor, m_cursor);
    const qsizetype high = std::max(m_anchor, m_cursor);
    const QPalette& pal = palette();
    // Starts at the scrolled line and stops below the viewport, so the cost depends on the
    // window's height, not on the length of the output. A line cut off at the bottom is still
    // drawn.
    for (qsizetype i = first, y = kMargin; i < m_text->lineCount() && y < viewport()->height();
         ++i, y += height) {
        const bool selected = low >= 0 && i >= low && i <= high;
        if (selected)
            painter.fillRect(QRect(0, int(y), viewport()->width(), height),
                             pal.brush(QPalette::Highlight));
        painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(x, int(y) + fm.ascent(), m_text->line(i).toString());
    }
}

void MacroOutputPane::resizeEvent(QResizeEvent* event) {
    // Has to be read before the ranges change: a pane following the end goes on following it, and
    // one scrolled back keeps its line.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString MacroOutputPane::selectedText() const {
    if (m_anchor < 0)
        return {};
    QStringList lines;
    // The drag may have gone upwards, so the ends are put in order first.
    for (qsizetype i = std::min(m_anchor, m_cursor); i <= std::max(m_anchor, m_cursor); ++i)
        lines << m_text->line(i).toString();
    return lines.join(u'\n');
}

void MacroOutputPane::selectAll() {
    m_anchor = 0;
    m_cursor = m_text->lineCount() - 1;
    viewport()->update();
}

void MacroOutputPane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // Without a selection the key is still consumed, but the clipboard keeps what it had.
        if (m_anchor >= 0)
            QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        v->setValue(0);
        break;
    case Qt::Key_End:
        v->setValue(v->maximum());
        break;
    case Qt::Key_Up:
        // The step and page sizes are those set by updateScrollBars(): one line, or one window of
        // lines.
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void MacroOutputPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A plain click already selects the line under it.
    m_anchor = m_cursor = lineAt(event->position().toPoint().y());
    viewport()->update();
}

void MacroOutputPane::mouseMoveEvent(QMouseEvent* event) {
    // m_anchor is negative when the text was cleared or replaced during the drag; moves are then
    // ignored until the next press.
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return;
    // Only the cursor end moves; the anchor stays where the button went down.
    m_cursor = lineAt(event->position().toPoint().y());
    viewport()->update();
}

} // namespace zarn
