#pragma once

#include <QHeaderView>

namespace zarn {

class UserListProxy;

// The headings of a pane of the user list. The heading of the column the rows are ordered by
// shows the style's sort arrow right after its text's room, and every section keeps that room
// whether it is the ordered one or not, so that no heading is cut when it is clicked. The
// room is what the style itself takes for the arrow at a section's right end.
class UserListHeader : public QHeaderView {
    Q_OBJECT
public:
    UserListHeader(const UserListProxy* proxy, QWidget* parent = nullptr);

    // The width the style's sort arrow takes at a section's right end, with its margins.
    int arrowRoom() const;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const UserListProxy* m_proxy;
};

} // namespace zarn
