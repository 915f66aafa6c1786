/*
 * Draws headings that keep room for a sort arrow. The width of a section is the base class's plus
 * `arrowRoom`, so ordering by a column does not change the width it asks for. Painting leaves
 * unordered sections to the base class and puts the ordered one together from the style's parts,
 * with column and direction read from the proxy at that moment.
 */
#include "app/UserListHeader.h"

#include "app/UserListProxy.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace zarn {

UserListHeader::UserListHeader(const UserListProxy* proxy, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_proxy(proxy) {}

int UserListHeader::arrowRoom() const {
    // Asked of a wide section: the arrow's place is measured from the section's right end.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.sortIndicator = QStyleOptionHeader::SortUp;
    option.rect = QRect(0, 0, 1000, qMax(height(), 1));
    const QRect arrow = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
    if (!arrow.isValid())
        return 0;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    // With the arrow starting at 980 and a margin of 4, the section's right end is 999, so the
    // room is 999 - 980 + 1 + 4 = 24.
    return option.rect.right() - arrow.left() + 1 + margin;
}

QSize UserListHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.rwidth() += arrowRoom();
    return size;
}

void UserListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const bool ordered = m_proxy && m_proxy->sortColumn() == logicalIndex;
    if (!ordered) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    // Set before the arrow is asked for: the style places it relative to this rectangle.
    option.rect = rect;
    option.sortIndicator = m_proxy->sortOrder() == Qt::AscendingOrder
                               ? QStyleOptionHeader::SortUp
                               : QStyleOptionHeader::SortDown;
    // The section and its text in the room left of the arrow, then the arrow in its own.
    const QRect arrow = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    QStyleOptionHeader label = option;
    // Without an arrow in the option the style does not set room aside for it a second time.
    label.sortIndicator = QStyleOptionHeader::None;
    // A section narrower than the arrow's room gets a label of width 0, not a negative one.
    label.rect = rect.adjusted(0, 0, -qMin(arrowRoom(), rect.width()), 0);
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    QStyleOptionHeader mark = option;
    mark.rect = arrow;
    style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &mark, painter, this);
    painter->restore();
}

} // namespace zarn
