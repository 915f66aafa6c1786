/*
 * Shows the user list as two panes side by side over one proxy and one selection model, so order,
 * filter and selection are the same in both. Rows handed in go to m_model and reach the panes
 * through m_proxy. Callers speak of users, the model of source rows and the panes of shown rows;
 * the methods here convert between the three. Column widths and the split position are tracked so
 * that those set by the sysop can be told from computed ones, and an event filter handles the keys
 * of the panes and the filter line.
 */
#include "app/UserListView.h"

#include "app/UserListColumns.h"
#include "app/UserListHeader.h"
#include "app/UserListProxy.h"
#include "app/UserSelection.h"
#include "app/UserTableModel.h"
#include "userfile/PrefixSearch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace zarn {

// The width arrays are indexed with the model's columns, so both counts must agree.
static_assert(UserTableModel::ColumnCount == kListColumnCount);

UserListView::UserListView(QWidget* parent)
    : QWidget(parent), m_model(new UserTableModel(this)), m_proxy(new UserListProxy(this)),
      m_selection(nullptr), m_filter(new QLineEdit(this)), m_title(new QLabel(this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)) {
    m_proxy->setSourceModel(m_model);
    // Made before the panes, because `makePane` gives the same proxy and selection to both.
    m_selection = new UserSelectionModel(m_proxy, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title->setObjectName(QStringLiteral("listTitle"));
    m_title->setContentsMargins(4, 2, 4, 2);
    // The title carries a file name, whose characters must not be read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_filter->setObjectName(QStringLiteral("filterLine"));
    m_filter->setPlaceholderText(
        QStringLiteral("Filter by name, alias, phone, location or Priv (Ctrl+L)"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMinimumWidth(m_filter->fontMetrics().averageCharWidth() * 16);
    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &UserListProxy::setFilterText);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 2, 0);
    titleRow->addWidget(m_title, 3);
    titleRow->addWidget(m_filter, 2);
    layout->addLayout(titleRow);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);
    layout->addWidget(m_splitter, 1);

    m_left = makePane();
    m_right = makePane();
    m_left->setObjectName(QStringLiteral("leftPane"));
    m_right->setObjectName(QStringLiteral("rightPane"));
    // Both panes have all the columns and hide the other's, so a column number means the same in
    // either.
    for (int c = 0; c < UserTableModel::ColumnCount; ++c) {
        if (c < UserTableModel::kLeftPaneColumns)
            m_right->hideColumn(c);
        else
            m_left->hideColumn(c);
    }
    applyNaturalColumnWidths();
    for (QTableView* pane : {m_left, m_right})
        connect(pane->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
            // Widths set by the code raise this signal too; the flag keeps them from being taken
            // for the sysop's.
            if (m_applyingWidths || column < 0 || column >= UserTableModel::ColumnCount)
                return;
            // "Real Name" is never marked: its width is worked out from the room in the pane.
            if (column != UserTableModel::RealName)
                m_sizedBySysop[std::size_t(column)] = true;
            if (column < UserTableModel::kLeftPaneColumns)
                fitLeftPane();
        });
    m_left->viewport()->installEventFilter(this);
    // The hidden bar still holds a value and a range, and the connections below keep it in step
    // with the right pane's.
    m_left->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_right);
    m_splitter->setStretchFactor(0, 0);
    // Extra width goes to the right pane; the left keeps its size when the window grows.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);

    // The two connections do not chase each other: setting a bar to the value it already has emits
    // nothing.
    connect(m_right->verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_left->verticalScrollBar(), &QScrollBar::valueChanged, m_right->verticalScrollBar(),
            &QScrollBar::setValue);
    // Each pane lays itself out on its own time; a pane whose range arrives late catches up.
    connect(m_right->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        m_right->verticalScrollBar()->setValue(m_left->verticalScrollBar()->value());
    });
    connect(m_left->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        m_left->verticalScrollBar()->setValue(m_right->verticalScrollBar()->value());
    });

    // A click on a heading orders the rows by that column; again, the other way round. The
    // heading shows the style's arrow (UserListHeader).
    for (QTableView* pane : {m_left, m_right}) {
        QHeaderView* header = pane->horizontalHeader();
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, m_proxy, &UserListProxy::sortByHeading);
    }
    connect(m_proxy, &UserListProxy::shownRowsChanged, this, &UserListView::countsChanged);
    connect(m_selection, &UserSelectionModel::chosenChanged, this, &UserListView::countsChanged);

    // F1 as a key of the panes rather than a shortcut, so that an open menu keeps its own F1.
    m_left->installEventFilter(this);
    m_right->installEventFilter(this);
    setFocusProxy(m_left);
}

QTableView* UserListView::makePane() {
    auto* view = new QTableView(m_splitter);
    view->setHorizontalHeader(new UserListHeader(m_proxy, view));
    view->setModel(m_proxy);
    // After `setModel`, which gives the view a selection model of its own.
    view->setSelectionModel(m_selection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shown in both panes whether needed or not: a bar in only one would make its viewport lower
    // and the two vertical ranges unequal.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The scroll value then counts rows, so the same value shows the same top row in both panes.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // Tab leaves the pane for the next widget instead of walking through the cells.
    view->setTabKeyNavigation(false);
    view->verticalHeader()->hide();
    // One fixed height for every row keeps a list of 65,535 users as quick as a short one.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setHighlightSections(false);
    // Not `activated`: on desktops set to open items with one click that comes with every click.
    connect(view, &QAbstractItemView::doubleClicked, this, &UserListView::rowActivated);
    return view;
}

QTableView* UserListView::paneOf(int column) const {
    return column < UserTableModel::kLeftPaneColumns ? m_left : m_right;
}

void UserListView::applyNaturalColumnWidths() {
    m_applyingWidths = true;
    // A width the sysop chose outlasts a change of font or style; only the others are measured
    // again.
    for (int c = 0; c < UserTableModel::ColumnCount; ++c)
        if (!m_sizedBySysop[std::size_t(c)] && c != UserTableModel::RealName)
            paneOf(c)->setColumnWidth(c, naturalColumnWidth(paneOf(c), c));
    m_applyingWidths = false;
    // Last, since the room for "Real Name" depends on the widths just given to its neighbours.
    fitLeftPane();
}

void UserListView::fitLeftPane() {
    // "#" and "Del" always in view: "Real Name" takes the room left beside them (its heading
    // at least), so that the pane has nothing to scroll sideways to.
    const int room = m_left->viewport()->width() - m_left->columnWidth(UserTableModel::Number) -
                     m_left->columnWidth(UserTableModel::Del);
    const int least = m_left->horizontalHeader()->sectionSizeHint(UserTableModel::RealName);
    // Put back rather than cleared, so that a call made while widths are being applied does not
    // end that state early.
    const bool applying = m_applyingWidths;
    m_applyingWidths = true;
    // In a viewport of 300 with 50 and 30 taken, "Real Name" gets 220. In one of 120 only 40 are
    // left, and a heading that needs 80 gets its 80.
    m_left->setColumnWidth(UserTableModel::RealName, qMax(room, least));
    m_applyingWidths = applying;
}

// Gives 0 for a column the sysop has not sized, which `setColumnWidths` reads as "use the natural
// width". "Real Name" is therefore always 0.
ColumnWidths UserListView::columnWidths() const {
    ColumnWidths widths{};
    for (int c = 0; c < UserTableModel::ColumnCount; ++c)
        if (m_sizedBySysop[std::size_t(c)])
            widths[std::size_t(c)] = paneOf(c)->columnWidth(c);
    return widths;
}

void UserListView::setColumnWidths(const ColumnWidths& widths) {
    m_applyingWidths = true;
    for (int c = 0; c < UserTableModel::ColumnCount; ++c) {
        const int width = c == UserTableModel::RealName ? 0 : widths[std::size_t(c)];
        // Replaces the earlier marks too: a column given 0 goes back to its natural width in the
        // call at the end.
        m_sizedBySysop[std::size_t(c)] = width > 0;
        if (width > 0)
            paneOf(c)->setColumnWidth(c, width);
    }
    m_applyingWidths = false;
    applyNaturalColumnWidths();
}

void UserListView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyNaturalColumnWidths();
}

QString UserListView::title() const {
    return m_title->text();
}

void UserListView::setUp(const QString& title, int splitBar) {
    m_title->setText(title);
    setSplitBarPosition(splitBar);
}

// A position still waiting to be applied is given as it was asked for, so reading it before the
// window is shown does not lose it. -1 means that the splitter has no panes.
int UserListView::splitBarPosition() const {
    if (m_pendingSplit)
        return *m_pendingSplit;
    const QList<int> sizes = m_splitter->sizes();
    return sizes.isEmpty() ? -1 : sizes.front();
}

void UserListView::setSplitBarPosition(int x) {
    // Stored first, then tried: before the splitter is visible it simply stays pending for a later
    // resize.
    m_pendingSplit = x;
    applyPendingSplit();
}

void UserListView::applyPendingSplit() {
    if (!m_pendingSplit)
        return;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    if (total <= 0 || !m_splitter->isVisible())
        return; // applied once the splitter has its width
    // With 795 pixels beside the handle, a position of 300 gives 300 and 495; one beyond the width
    // still asks for 1 pixel on the right.
    m_splitter->setSizes({*m_pendingSplit, qMax(1, total - *m_pendingSplit)});
    m_pendingSplit.reset();
}

// Returning true keeps an event from its widget. A resize of the left viewport is only noted and
// goes on to the viewport as usual.
bool UserListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_left->viewport() && event->type() == QEvent::Resize)
        fitLeftPane();
    // Undo and Redo are the list's wherever the focus is: the filter line's own typing undo
    // would take the key and leave the list's last change in place.
    if (watched == m_filter && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // The line edit never sees the event and cannot claim the key, so it goes on to the
            // window's shortcuts.
            event->ignore();
            return true;
        }
    }
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->matches(QKeySequence::Undo) || press->matches(QKeySequence::Redo))
            return true; // the list has nothing to take back: neither has the line
        const int key = press->key();
        // Escape empties the filter, and from an empty one goes back to the list; Enter and
        // the arrow down go to the rows shown.
        if (key == Qt::Key_Escape && !m_filter->text().isEmpty()) {
            m_filter->clear();
            return true;
        }
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
            key == Qt::Key_Down) {
            // Moving to the list leaves a row selected, so the next Enter has something to act on.
            selectFirstRow();
            m_left->setFocus();
            return true;
        }
    }
    if ((watched == m_left || watched == m_right) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F1) {
            Q_EMIT helpRequested();
            return true;
        }
        // Without a current row Enter is left to the pane.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            m_selection->currentIndex().isValid()) {
            Q_EMIT rowActivated();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UserListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Each resize gives a waiting split position another try.
    applyPendingSplit();
}

// The order counts: the new rows reset the proxy, then the chosen rows are shown again, and only
// if that leaves nothing selected is the first row taken.
bool UserListView::fillRows(UserRows rows) {
    m_model->setRows(std::move(rows));
    m_selection->showChosenAfterFill();
    selectFirstRow();
    m_left->setFocus();
    return true;
}

void UserListView::selectFirstRow() {
    // Enter, Ctrl+D and Ctrl+T act on the selected row, and the first row has the focus frame.
    if (m_proxy->rowCount() == 0 || m_selection->hasSelection())
        return;
    m_selection->setCurrentIndex(m_proxy->index(0, UserTableModel::Number),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void UserListView::removeAllRows() {
    m_model->clear();
}

void UserListView::redrawRows(UserRows changed) {
    m_model->updateRows(changed);
}

void UserListView::updateRows(UserRows rows) {
    m_model->replaceRows(rows);
}

void UserListView::appendRows(UserRows rows) {
    m_model->appendRows(rows);
}

std::optional<std::uint32_t> UserListView::firstSelectedRow() const {
    const std::vector<int> rows = m_selection->shownChosenRows();
    if (rows.empty())
        return std::nullopt;
    // `userAt` takes a source row, and the chosen rows are given as such; no mapping through the
    // proxy is needed.
    return m_model->userAt(rows.front());
}

std::vector<std::uint32_t> UserListView::selectedRows() const {
    std::vector<std::uint32_t> users;
    for (const int r : m_selection->shownChosenRows())
        users.push_back(m_model->userAt(r));
    return users;
}

void UserListView::selectAllRows() {
    // One pane is enough, as both share the selection model.
    m_left->selectAll();
}

void UserListView::focusFilter() {
    m_filter->setFocus(Qt::ShortcutFocusReason);
    // The old filter is selected so that typing replaces it.
    m_filter->selectAll();
}

int UserListView::shownCount() const {
    return m_proxy->rowCount();
}

int UserListView::totalCount() const {
    return m_model->rowCount();
}

int UserListView::selectedCount() const {
    return int(m_selection->chosenCount());
}

int UserListView::hiddenSelectedCount() const {
    return int(m_selection->hiddenCount());
}

// Counts users that are in the model but not on display. Of users 3, 8 and 99, with 8 filtered out
// and 99 not in the model, the result is 1.
std::size_t UserListView::hiddenCountOf(const std::vector<std::uint32_t>& users) const {
    std::size_t hidden = 0;
    for (const std::uint32_t user : users) {
        const int source = m_model->rowOfUser(user);
        hidden += source >= 0 && m_proxy->rowOfSource(source) < 0;
    }
    return hidden;
}

// Call before the fill that moves the users, while the chosen rows still stand for the old ones.
// `places` gives each old user's new number, negative for one that is gone: with {0, -1, 1} and
// users 1 and 2 chosen, only row 1 is carried over. Users beyond the end of `places` are dropped.
void UserListView::usersMoved(const std::vector<std::int32_t>& places) {
    // A fill puts user i in row i.
    std::vector<int> rows;
    for (const int r : m_selection->chosenRows()) {
        const std::uint32_t user = m_model->userAt(r);
        if (user < places.size() && places[user] >= 0)
            rows.push_back(places[user]);
    }
    m_selection->carryToNextFill(std::move(rows));
}

bool UserListView::revealAndSelectUser(std::uint32_t index) {
    const int source = m_model->rowOfUser(index);
    if (source < 0)
        return false;
    // A user the filter hides (a new record, say) is shown by showing every user.
    if (m_proxy->rowOfSource(source) < 0)
        m_filter->clear();
    const int row = m_proxy->rowOfSource(source);
    if (row < 0)
        return false;
    const QModelIndex cell = m_proxy->index(row, UserTableModel::Number);
    // Each pane is scrolled by a call of its own, then the row is selected once for both.
    m_left->scrollTo(cell, QAbstractItemView::PositionAtTop);
    m_right->scrollTo(m_proxy->index(row, UserTableModel::Alias), QAbstractItemView::PositionAtTop);
    m_selection->setCurrentIndex(cell,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// Looks through the shown rows in display order, so users hidden by the filter are not found and
// the first match is the topmost on screen. The result is a user, not a row.
std::optional<std::uint32_t> UserListView::searchString(const QString& prefix) const {
    const auto texts = [this](std::size_t r) {
        const int source = m_proxy->sourceRowAt(int(r));
        return std::pair(m_model->index(source, UserTableModel::RealName).data().toString(),
                         m_model->index(source, UserTableModel::Alias).data().toString());
    };
    const auto row = firstWithPrefix(std::size_t(m_proxy->rowCount()), texts, QStringView(prefix));
    if (!row)
        return std::nullopt;
    return m_model->userAt(m_proxy->sourceRowAt(int(*row)));
}

// Steps in display order. With users 7, 2 and 9 shown, a step of 1 from user 2 gives 9, and from 9
// nothing. A user that is hidden or not in the model has no neighbours, because `rowOfSource`
// gives -1 for both.
std::optional<std::uint32_t> UserListView::neighbourRow(std::uint32_t index, int step) const {
    const int row = m_proxy->rowOfSource(m_model->rowOfUser(index));
    if (row < 0)
        return std::nullopt;
    const int to = row + step;
    if (to < 0 || to >= m_proxy->rowCount())
        return std::nullopt;
    return m_model->userAt(m_proxy->sourceRowAt(to));
}

// `order` holds source rows, which index the shared rows beside it: a display of source rows 4 and
// 1 gives {4, 1}.
ShownRows UserListView::shownRows() const {
    ShownRows shown{m_model->sharedRows(), {}};
    shown.order.resize(std::size_t(m_proxy->rowCount()));
    for (std::size_t r = 0; r < shown.order.size(); ++r)
        shown.order[r] = std::uint32_t(m_proxy->sourceRowAt(int(r)));
    return shown;
}

} // namespace zarn
