/*
 * Drives a two-pane user list from outside: the tests build batches of rows, hand them to the view
 * to fill, redraw, update or append, and read the result back. Cell texts are read from the model,
 * the order from the proxy above it, and selection, widths and scrolling from the panes, which
 * share one selection model. Tests that click or scroll show the window first and wait until it is
 * exposed, since the panes have no settled geometry before that. The default locale is the one
 * state the tests share; it decides the date and time texts, so a test that changes it has to put
 * it back.
 */
#include "app/UserListProxy.h"
#include "app/UserListView.h"
#include "app/UserListProxy.h"
#include "app/UserTableModel.h"
#include "userfile/Dates.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QLocale>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>

using namespace zarn;

// Qt Test finds the tests through the private slots, so a new test runs only when it is declared
// here. A slot ending in _data fills the table of rows for the slot of the same name without that
// ending, which then runs once for each row.
class UserListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void columnsHeadingsAndPanes();
    void datesAndTimes_data();
    void datesAndTimes();
    void anotherLocalesOrderAndSeparators();
    void modelAndProxyKeepTheModelRules();
    void copiedColumnsChangeOnlyOnRefill();
    void aColumnIsOrderedByItsValuesAsTheyAreNow();
    void revealScrollsToTopAndSelectsOnlyThatRow();
    void searchFindsTheFirstNameOrAliasPrefix();
    void sixtyFiveThousandUsers();
    void onlyEnterOrADoubleClickActivatesARow();
    void fullFieldsShowWhole_data();
    void fullFieldsShowWhole();
    void sysopWidthsStayAndTheRestFollowTheFont();
    void zeroStampShowsEmptyCells();
    void firstRowIsSelectedWhenFilled();
    void headingsKeepRoomForTheStylesSortArrow();
    void leftPaneKeepsNumberAndDelInView();
};

namespace {

// Makes n users whose index equals their position, so the tests can use one number for both. Calls
// go up in threes: rows(3) gives 0, 3 and 6, an ascending order that differs from the index.
UserRows rows(int n) {
    UserRows out;
    for (int i = 0; i < n; ++i) {
        UserRow r;
        r.index = std::uint32_t(i);
        // The cast keeps 16 bits, so calls wrap in a long list: user 21845 has 65535, user 21846
        // has 2. Calls therefore follow the index only in short lists.
        r.calls = std::uint16_t(i * 3);
        out.append(r, {"User " + QByteArray::number(i), "Alias" + QByteArray::number(i), "", ""});
    }
    return out;
}

// Asks the source model and not a pane, so `row` keeps its meaning whatever the proxy sorts or
// filters. A role with no value comes back as an empty string.
QString cell(UserTableModel* m, int row, int column, int role = Qt::DisplayRole) {
    return m->data(m->index(row, column), role).toString();
}

// The text with the narrow no-break space that newer locale data puts before AM and PM read as
// a plain space, so that the literal texts hold for every Qt version.
QString plain(QString text) {
    // replace() works in place, which is why the text is taken by value.
    return text.replace(QChar(0x202F), u' ');
}

} // namespace

// Dates and times are shown in the program's locale: the tests fix it, so that they compare
// with literal texts on every machine.
void UserListViewTest::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void UserListViewTest::columnsHeadingsAndPanes() {
    UserListView view;
    view.resize(800, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The second argument is the split bar position that the last check of this test looks for.
    view.setUp("Using: /board/USER.BBS", 255);
    view.fillRows(rows(3));
    UserTableModel* m = view.model();
    const QStringList headings = {
        "#",        "Del",  "Real Name", "Alias",          "Phone",
        "Location", "Priv", "# Calls",   "Last Call Date", "Last Call Time"};
    for (int c = 0; c < headings.size(); ++c) {
        QCOMPARE(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headings[c]);
        // Both panes carry all the columns and hide the ones that belong to the other, so a column
        // number means the same in either pane. RealName is the last column on the left.
        const bool left = c <= UserTableModel::RealName;
        QCOMPARE(view.leftPane()->isColumnHidden(c), !left);
        QCOMPARE(view.rightPane()->isColumnHidden(c), left);
    }
    // The mask drops the vertical bits, so the checks hold whatever vertical alignment the model
    // adds.
    const auto align = [&](int c) {
        return Qt::Alignment(m->data(m->index(0, c), Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(align(UserTableModel::Number), Qt::AlignRight);
    QCOMPARE(align(UserTableModel::Del), Qt::AlignHCenter);
    QCOMPARE(align(UserTableModel::RealName), Qt::AlignLeft);
    QCOMPARE(align(UserTableModel::Calls), Qt::AlignRight);
    QCOMPARE(align(UserTableModel::LastCallDate), Qt::AlignRight);
    QCOMPARE(view.title(), "Using: /board/USER.BBS");
    QCOMPARE(cell(m, 2, UserTableModel::Number), "2");
    QCOMPARE(cell(m, 2, UserTableModel::Calls), "6");
    // One selection for both panes.
    QCOMPARE(view.leftPane()->selectionModel(), view.rightPane()->selectionModel());
    // The splitter hands out its sizes while events are processed, hence a check that retries
    // instead of one that looks once.
    QTRY_COMPARE(view.splitter()->sizes().value(0), 255);
}

// Only the first row is a day the calendar has, and it is shown in the locale's short format. The
// others fall back to the bare fields as year-month-day, padded with zeros: day 0 of May 1995
// gives 1995-05-00.
void UserListViewTest::datesAndTimes_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ordinary") << 21 << 12 << 1996 << "12/21/96";
    QTest::newRow("day 0") << 0 << 5 << 1995 << "1995-05-00";
    QTest::newRow("month 15") << 3 << 15 << 1995 << "1995-15-03";
    QTest::newRow("30 February") << 30 << 2 << 1996 << "1996-02-30";
}

void UserListViewTest::datesAndTimes() {
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QString, shown);
    std::uint16_t word = 0;
    setStampDate(word, day, month, year);
    QCOMPARE(UserTableModel::dateText(word), shown);

    std::uint16_t time = 0;
    setStampTime(time, 14, 31, 29); // 14:31:58 as the board stamps it: the field holds 29
    // The seconds field is shown as stored, without doubling: 29 reads as :29 although the board
    // meant :58.
    QCOMPARE(plain(UserTableModel::timeText(time)), "2:31:29 PM");
    // Hour 25 and minute 61 make no time of day, so the fields are shown bare. There is no AM or
    // PM in such a text, and plain() is not needed.
    setStampTime(time, 25, 61, 31);
    QCOMPARE(UserTableModel::timeText(time), "25:61:31");
}

// The fifth of June tells the two orders apart: German puts the day first, 05.06.96, where the
// American locale gives 6/5/96.
void UserListViewTest::anotherLocalesOrderAndSeparators() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::uint16_t date = 0, time = 0;
    setStampDate(date, 5, 6, 1996);
    setStampTime(time, 9, 7, 3);
    const QString dateText = UserTableModel::dateText(date);
    const QString timeText = UserTableModel::timeText(time);
    // The locale goes back before the comparisons, because a failing QCOMPARE returns from the
    // function at once and would leave German set for the tests after it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(dateText, "05.06.96");
    QCOMPARE(timeText, "09:07:03");
}

// Every change the list view makes, watched by Qt's own checker of the model rules (rows and
// columns, parents, signals announced before and after each change) on the model and on the
// filtering, sorting proxy above it.
void UserListViewTest::modelAndProxyKeepTheModelRules() {
    UserListView view;
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    // Both testers are declared after the view, so they are destroyed before the models they
    // watch. In QtTest mode a broken rule counts as a failure of this test.
    QAbstractItemModelTester modelTester(view.model(), mode);
    QAbstractItemModelTester proxyTester(view.proxy(), mode);
    view.fillRows(rows(6));
    UserRows changed;
    UserRow r;
    r.index = 2;
    r.calls = 40;
    changed.append(r, {"Changed", "Alias2", "", ""});
    // The row is matched by its index, 2, and not by its place in the batch, where it is the
    // first.
    view.redrawRows(std::move(changed));
    view.updateRows(rows(6));
    UserRows more;
    // Index 6 comes right after the six rows already there, 0 to 5, as an appended user must.
    r.index = 6;
    more.append(r, {"User 6", "Late", "", ""});
    view.appendRows(std::move(more));
    // Filter and sort are changed in turn, so the proxy has to announce rows leaving and coming
    // back as well as rows moving. The empty text lifts the filter again.
    view.proxy()->setFilterText("User 1");
    view.proxy()->sort(UserTableModel::RealName, Qt::DescendingOrder);
    view.proxy()->setFilterText(QString());
    view.proxy()->sort(UserTableModel::Calls, Qt::AscendingOrder);
    // This redraw arrives while the proxy is sorted by calls, so the changes have to be passed on
    // through a mapping that is not one to one.
    view.redrawRows(rows(3));
    // By Qt's convention column -1 asks for the source's own order.
    view.proxy()->sort(-1);
    view.removeAllRows();
    view.fillRows(rows(2));
    // Two rows in the proxy show that neither the old filter nor rows from before the removal are
    // left over.
    QCOMPARE(view.proxy()->rowCount(), 2);
}

// A redraw takes the names, the deletion mark and the privilege from the new row, but leaves the
// calls as they were copied at the fill. Only a new fill, or updateRows as the ordering test below
// shows, brings new calls in.
void UserListViewTest::copiedColumnsChangeOnlyOnRefill() {
    UserListView view;
    view.fillRows(rows(2));
    UserRows changed;
    UserRow r;
    r.index = 1;
    r.calls = 77;
    r.deleted = true;
    r.priv = 10;
    // Bits 0 and 1 are the keys shown as 1 and 2, so privilege 10 with these keys reads SYSOP/12.
    r.keys = 0x3;
    changed.append(r, {"Renamed", "A", "555", "There"});
    UserTableModel* m = view.model();
    // The spy starts after the fill, so it counts the redraw alone: one signal, whose first
    // argument is the top left cell of the change.
    QSignalSpy dataChanged(m, &QAbstractItemModel::dataChanged);
    view.redrawRows(std::move(changed));
    QCOMPARE(dataChanged.size(), 1);
    QCOMPARE(dataChanged[0][0].toModelIndex().row(), 1);
    QCOMPARE(cell(m, 1, UserTableModel::RealName), "Renamed");
    QCOMPARE(cell(m, 1, UserTableModel::Location), "There");
    QCOMPARE(cell(m, 1, UserTableModel::Del), QString::fromUtf8("-\u221A-"));
    QCOMPARE(cell(m, 1, UserTableModel::Priv), "SYSOP/12");
    QCOMPARE(cell(m, 1, UserTableModel::Calls), "3"); // still the copy from the fill
    QCOMPARE(cell(m, 0, UserTableModel::RealName), "User 0");
    QVERIFY(cell(m, 0, UserTableModel::Del).isEmpty());
    UserRows again = rows(2);
    r.index = 2;
    r.calls = 99;
    again.append(r, {"Third", "", "", ""});
    // The rows are taken out before the next fill, and the count of 0 in between proves that the
    // new values come from the fill and not from old rows.
    view.removeAllRows();
    QCOMPARE(m->rowCount(), 0);
    view.fillRows(std::move(again));
    QCOMPARE(cell(m, 2, UserTableModel::Calls), "99");
}

// The ranks of a column are kept while its values stay: each change below reaches the order.
void UserListViewTest::aColumnIsOrderedByItsValuesAsTheyAreNow() {
    UserListView view;
    view.fillRows(rows(3)); // "User 0" to "User 2", calls 0, 3, 6
    UserListProxy* proxy = view.proxy();
    // Lists the source rows in the order the proxy shows them, so {2, 1, 0} means that user 2
    // stands on top.
    const auto order = [proxy] {
        std::vector<int> users;
        for (int r = 0; r < proxy->rowCount(); ++r)
            users.push_back(proxy->sourceRowAt(r));
        return users;
    };
    // Sorting by each of the three columns once makes the proxy work out the ranks of each before
    // anything changes; otherwise stale ranks could not show up later. The last sort, by calls
    // downwards, gives 6, 3, 0.
    for (const int column :
         {int(UserTableModel::RealName), int(UserTableModel::Del), int(UserTableModel::Calls)})
        proxy->sort(column, Qt::DescendingOrder);
    QCOMPARE(order(), (std::vector<int>{2, 1, 0}));

    UserRows renamed;
    UserRow r;
    r.index = 0;
    renamed.append(r, {"Zed", "Alias0", "", ""});
    view.redrawRows(std::move(renamed));
    // User 0 is now "Zed" and comes first in descending order, followed by "User 2" and "User 1".
    proxy->sort(UserTableModel::RealName, Qt::DescendingOrder);
    QCOMPARE(order(), (std::vector<int>{0, 2, 1}));

    UserRows flagged;
    r.index = 1;
    r.deleted = true;
    flagged.append(r, {"User 1", "Alias1", "", ""});
    view.redrawRows(std::move(flagged));
    // Only user 1 is marked deleted and leads. Users 0 and 2 are equal in this column and stay
    // with 0 before 2, even though the order is descending.
    proxy->sort(UserTableModel::Del, Qt::DescendingOrder);
    QCOMPARE(order(), (std::vector<int>{1, 0, 2}));

    // The board's own change of a user's calls: the whole row anew.
    UserRows called;
    r.index = 2;
    r.deleted = false;
    r.calls = 1;
    called.append(r, {"User 2", "Alias2", "", ""});
    view.updateRows(std::move(called));
    // The calls are now 0, 3 and 1 for users 0, 1 and 2, which gives 1, 2, 0. User 1 still has 3:
    // the redraw above carried a row with no calls set, and redraws leave that column alone.
    proxy->sort(UserTableModel::Calls, Qt::DescendingOrder);
    QCOMPARE(order(), (std::vector<int>{1, 2, 0}));
}

void UserListViewTest::revealScrollsToTopAndSelectsOnlyThatRow() {
    UserListView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(500));
    // The first reveal leaves a selection behind, so the second one has to clear it for the count
    // of selected rows to be 1.
    QVERIFY(view.revealAndSelectUser(3));
    QVERIFY(view.revealAndSelectUser(420));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(420));
    QCOMPARE(view.leftPane()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.leftPane()->currentIndex().row(), 420);
    // rowAt(0) is the row at the upper edge of the viewport. User 420 of 500 has enough rows below
    // it to be scrolled right to the top; one near the end could not get there.
    QTRY_COMPARE(view.rightPane()->rowAt(0), 420);
    QTRY_COMPARE(view.leftPane()->rowAt(0), 420);
    // 500 is one past the last index. The call reports failure and leaves the earlier selection as
    // it was.
    QVERIFY(!view.revealAndSelectUser(500));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(420));
}

void UserListViewTest::searchFindsTheFirstNameOrAliasPrefix() {
    UserListView view;
    view.fillRows(rows(30));
    // Users 2 and 20 to 29 all begin with this text; the first in the list wins.
    QCOMPARE(view.searchString("user 2"), std::optional<std::uint32_t>(2));
    QCOMPARE(view.searchString("USER 17"), std::optional<std::uint32_t>(17));
    QCOMPARE(view.searchString("alias29"), std::optional<std::uint32_t>(29));
    QCOMPARE(view.searchString("nobody"), std::nullopt);

    // The search compares the texts as shown: code page 437 turned into characters, whose
    // case is ignored as the characters' own ("\x8E" shows as Ä, "\x84" as ä).
    UserRows umlauts;
    UserRow r;
    umlauts.append(r, {"Zed", "", "", ""});
    r.index = 1;
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // joined up, the "be" of "berg" would become part of it. In "\x84ngel" the n ends the escape
    // by itself.
    umlauts.append(r, {"\x8E"
                       "berg",
                       "", "", ""});
    r.index = 2;
    umlauts.append(r, {"Ole", "\x84ngel", "", ""});
    view.removeAllRows();
    view.fillRows(std::move(umlauts));
    QCOMPARE(view.searchString(QString::fromUtf8("äb")), std::optional<std::uint32_t>(1));
    QCOMPARE(view.searchString(QString::fromUtf8("ÄN")), std::optional<std::uint32_t>(2));
    // Only case is ignored, not the accent: a plain a does not match Ä.
    QCOMPARE(view.searchString("ab"), std::nullopt);
    QCOMPARE(cell(view.model(), 1, UserTableModel::RealName), QString::fromUtf8("Äberg"));
}

// The largest list tested, with indexes 0 to 65534. It checks that both panes stay on the same row
// and that the last user can still be revealed and searched for.
void UserListViewTest::sixtyFiveThousandUsers() {
    UserListView view;
    view.resize(800, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(65535));
    QCOMPARE(view.model()->rowCount(), 65535);
    // Fixed row heights spare the header from measuring the contents of tens of thousands of rows.
    QCOMPARE(view.leftPane()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(view.revealAndSelectUser(65534));
    QTRY_COMPARE(view.rightPane()->rowAt(0), view.leftPane()->rowAt(0));
    QScrollBar* bar = view.rightPane()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 60000);
    bar->setValue(bar->maximum() / 2);
    // The left bar has to follow within the setValue call itself, so this comparison does not wait
    // for events.
    QCOMPARE(view.leftPane()->verticalScrollBar()->value(), bar->value());
    QCOMPARE(view.searchString("User 65534"), std::optional<std::uint32_t>(65534));
}

void UserListViewTest::onlyEnterOrADoubleClickActivatesARow() {
    // Desktops set to open items with one click must not open a user on every click.
    class SingleClickStyle : public QProxyStyle {
    public:
        // Answers yes for the one hint that turns a single click into an activation and passes the
        // others on, so the list must ignore the hint for the click below to stay silent.
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_ItemView_ActivateItemOnSingleClick)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    SingleClickStyle style;
    UserListView view;
    // setStyle does not take ownership. The style is declared before the view and so outlives it.
    view.leftPane()->setStyle(&style);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(3));
    QSignalSpy activated(&view, &UserListView::rowActivated);
    QTableView* left = view.leftPane();
    const QRect cell = left->visualRect(left->model()->index(1, UserTableModel::RealName));
    // A single click moves the selection to row 1 and must not emit rowActivated.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(1));
    QCOMPARE(activated.count(), 0);
    QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    // A double click also contains an ordinary press and release, and still only one activation
    // may come out of it.
    QCOMPARE(activated.count(), 1);
    // The key acts on the current row, which the clicks before have set, and brings the count from
    // 1 to 2.
    QTest::keyClick(left, Qt::Key_Return);
    QCOMPARE(activated.count(), 2);
}

namespace {

// Whether `pane` shows the cell's text whole, without "...": the text fits the rectangle the
// style draws a cell's text into.
bool showsWhole(const QTableView* pane, int row, int column) {
    const QModelIndex index = pane->model()->index(row, column);
    // The option is filled in as an item view would do it, because the style works out the text
    // rectangle from the font, the features and the text. Without HasDisplay it would leave no
    // room for text.
    QStyleOptionViewItem option;
    option.initFrom(pane);
    option.font = pane->font();
    option.fontMetrics = pane->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    // With the grid on, one pixel of the column's width belongs to the grid line and not to the
    // cell.
    option.rect =
        QRect(0, 0, pane->columnWidth(column) - (pane->showGrid() ? 1 : 0), pane->rowHeight(row));
    const QRect text = pane->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, pane);
    return pane->fontMetrics().horizontalAdvance(option.text) <= text.width();
}

// Rows with every field at its widest.
UserRows fullRows(std::initializer_list<std::uint32_t> indexes) {
    UserRows rows;
    for (std::uint32_t index : indexes) {
        UserRow r;
        r.index = index;
        r.deleted = true;
        r.priv = 8;          // ASSTSYSOP
        r.keys = 0xFFFFFFFF; // all 32 keys
        r.calls = 65535;
        setStampDate(r.lastCallDate, 28, 12, 2088);
        setStampTime(r.lastCallTime, 23, 58, 58);
        rows.append(r, {"Maximiliane Wilhelmina Featherstone", // 35 characters
                        "The Midnight Wizard!",                // 20
                        "(555) 123-4567",                      // 14
                        "Kobenhavn, Frederiksberg, Danmark 1"});
    }
    return rows;
}

} // namespace

// The sizes run from very small to very large, because default widths fixed in pixels could fit
// one font and cut the text in another.
void UserListViewTest::fullFieldsShowWhole_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("7 points") << 7;
    QTest::newRow("10 points") << 10;
    QTest::newRow("16 points") << 16;
    QTest::newRow("28 points") << 28;
}

void UserListViewTest::fullFieldsShowWhole() {
    QFETCH(int, pointSize);
    // Checks the test data first: if a field were shortened on its way into the rows, the width
    // checks below would pass too easily.
    QCOMPARE(fullRows({0}).shown(0, UserRows::Shown::Name).size(), 35);
    QCOMPARE(fullRows({0}).shown(0, UserRows::Shown::Location).size(), 35);
    // The 32 keys are written as 1 to 8 and then A to X, one character for each bit.
    QCOMPARE(fullRows({0}).shown(0, UserRows::Shown::Priv),
             "ASSTSYSOP/12345678ABCDEFGHIJKLMNOPQRSTUVWX");
    UserListView view;
    QFont font = view.font();
    font.setPointSize(pointSize);
    view.setFont(font);
    view.resize(800, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(fullRows({0, 10000, 65534}));
    // Row 2 holds user 65534, so the number column shows the user's index and not the position in
    // the list.
    QCOMPARE(cell(view.model(), 2, UserTableModel::Number), "65534");
    for (int c = 0; c < UserTableModel::ColumnCount; ++c) {
        const QTableView* pane =
            c < UserTableModel::kLeftPaneColumns ? view.leftPane() : view.rightPane();
        if (c == UserTableModel::RealName) {
            // The name takes the room the left pane has; the mouse resting on it shows it all.
            for (int r = 0; r < 3; ++r)
                QCOMPARE(cell(view.model(), r, c, Qt::ToolTipRole), cell(view.model(), r, c));
            continue;
        }
        // The three rows have numbers of one, five and five digits, and the number column has to
        // hold each of them.
        for (int r = 0; r < 3; ++r)
            QVERIFY2(showsWhole(pane, r, c),
                     qPrintable(QStringLiteral("column %1 row %2: %3 in %4 pixels")
                                    .arg(c)
                                    .arg(r)
                                    .arg(cell(view.model(), r, c))
                                    .arg(pane->columnWidth(c))));
    }
}

void UserListViewTest::sysopWidthsStayAndTheRestFollowTheFont() {
    UserListView view;
    // A column that nobody has resized keeps its empty entry in ColumnWidths, so a view left alone
    // returns the default value.
    QCOMPARE(view.columnWidths(), ColumnWidths{});
    // Resizing the header section counts as the sysop's own choice, and only this column gets an
    // entry.
    view.rightPane()->horizontalHeader()->resizeSection(UserTableModel::Alias, 333);
    ColumnWidths expected{};
    expected[UserTableModel::Alias] = 333;
    QCOMPARE(view.columnWidths(), expected);

    const int numberBefore = view.leftPane()->columnWidth(UserTableModel::Number);
    QFont big = view.font();
    big.setPointSize(big.pointSize() * 3);
    view.setFont(big);
    // With the font three times as large, the untouched number column grows while the chosen 333
    // pixels stay, and the fill below does not change them either.
    QVERIFY(view.leftPane()->columnWidth(UserTableModel::Number) > numberBefore);
    QCOMPARE(view.rightPane()->columnWidth(UserTableModel::Alias), 333);
    view.fillRows(fullRows({0}));
    QVERIFY(view.rightPane()->columnWidth(UserTableModel::Alias) == 333);

    // A second view takes the widths over. One set covers both panes: 41 goes to the number column
    // on the left, 333 to the alias on the right.
    UserListView other;
    expected[UserTableModel::Number] = 41;
    other.setColumnWidths(expected);
    QCOMPARE(other.leftPane()->columnWidth(UserTableModel::Number), 41);
    QCOMPARE(other.rightPane()->columnWidth(UserTableModel::Alias), 333);
    QCOMPARE(other.columnWidths(), expected);
}

void UserListViewTest::zeroStampShowsEmptyCells() {
    UserListView view;
    // Row 0: never called, as every appended user. Row 1: a zero date at some time of day
    // still shows its raw numbers. Row 2: a real stamp.
    UserRows filled;
    UserRow r;
    filled.append(r, {});
    r.index = 1;
    // The lowest bit of the time word belongs to the seconds field, which gives 12:00:01 AM below.
    r.lastCallTime = 0x0001;
    filled.append(r, {});
    r.index = 2;
    r.lastCallTime = 0;
    setStampDate(r.lastCallDate, 5, 6, 1996);
    filled.append(r, {});
    view.fillRows(std::move(filled));
    UserTableModel* m = view.model();
    QCOMPARE(cell(m, 0, UserTableModel::LastCallDate), QString());
    QCOMPARE(cell(m, 0, UserTableModel::LastCallTime), QString());
    // The year field counts from 1980, so a date word of 0 reads as month 0 and day 0 of that year
    // and falls back to the bare fields.
    QCOMPARE(cell(m, 1, UserTableModel::LastCallDate), "1980-00-00");
    QCOMPARE(plain(cell(m, 1, UserTableModel::LastCallTime)), "12:00:01 AM");
    QCOMPARE(cell(m, 2, UserTableModel::LastCallDate), "6/5/96");
    // A time of 0 beside a real date is midnight and is shown. The cells stay empty only when both
    // words are 0.
    QCOMPARE(plain(cell(m, 2, UserTableModel::LastCallTime)), "12:00:00 AM");
}

void UserListViewTest::firstRowIsSelectedWhenFilled() {
    UserListView view;
    // An empty fill has no row to select, so the result is no value and not row 0.
    view.fillRows({});
    QCOMPARE(view.firstSelectedRow(), std::nullopt);
    view.fillRows(rows(5));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(0));
    QCOMPARE(view.leftPane()->currentIndex().row(), 0);
    // The sysop's own choice stays through redraws.
    view.leftPane()->selectionModel()->setCurrentIndex(
        view.leftPane()->model()->index(3, UserTableModel::RealName),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.redrawRows(rows(5));
    UserRows one;
    one.append(UserRow{3}, {});
    view.redrawRows(std::move(one));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(3));
    // A refill (sort, revert, pack) starts again at the top.
    view.removeAllRows();
    view.fillRows(rows(5));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(0));
}

namespace {

// A style whose sort arrow takes `width` pixels at a section's right end.
class ArrowStyle : public QProxyStyle {
public:
    // The pixel width is a parameter so that two styles can differ in nothing but the arrow.
    explicit ArrowStyle(int width) : m_width(width) {}
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        // QRect::right() is the last pixel inside the rectangle, hence the + 1: in a section from
        // 0 to 99 an arrow of 20 covers 80 to 99.
        if (element == SE_HeaderArrow)
            return QRect(option->rect.right() - m_width + 1, option->rect.top(), m_width,
                         option->rect.height());
        return QProxyStyle::subElementRect(element, option, widget);
    }

private:
    int m_width;
};

} // namespace

void UserListViewTest::headingsKeepRoomForTheStylesSortArrow() {
    // Every heading has the room of its text and of the style's arrow, sorted or not: a click
    // never cuts "# Calls" or "Del".
    // (Both wide enough that no section falls back to the header's minimum width.)
    ArrowStyle narrow(20), wide(60);
    UserListView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(3));
    for (int c = 0; c < UserTableModel::ColumnCount; ++c) {
        QTableView* pane = c < UserTableModel::kLeftPaneColumns ? view.leftPane()
                                                                 : view.rightPane();
        QHeaderView* header = pane->horizontalHeader();
        header->setStyle(&narrow);
        const int withNarrow = header->sectionSizeHint(c);
        header->setStyle(&wide);
        const int withWide = header->sectionSizeHint(c);
        // Text and margins are the same in both hints and cancel out, so the difference is exactly
        // the arrows' 60 - 20 = 40.
        QCOMPARE(withWide - withNarrow, 40);
        // Empty widths make the view work out its defaults again, this time with the wide arrow in
        // place.
        view.setColumnWidths(ColumnWidths{});
        QVERIFY2(pane->columnWidth(c) >= withWide, qPrintable(QString::number(c)));
        view.proxy()->sort(c, Qt::AscendingOrder);
        QVERIFY(pane->columnWidth(c) >= withWide); // the order changes no width
        // Gives the header its ordinary style back before the next column is measured.
        header->setStyle(nullptr);
    }
}

void UserListViewTest::leftPaneKeepsNumberAndDelInView() {
    UserListView view;
    view.resize(700, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    UserRows longNames;
    for (std::uint32_t i = 0; i < 3; ++i) {
        UserRow r;
        r.index = i;
        // 34 wide letters need far more room than the left pane has, so the name column must be
        // held to what is left over.
        longNames.append(r, {QByteArray(34, 'W'), "", "", ""});
    }
    view.fillRows(std::move(longNames));
    QTableView* left = view.leftPane();
    // The three columns have to add up to the viewport's width exactly: less would leave a gap,
    // more would make the pane scroll sideways.
    const auto columnsFill = [&] {
        return left->columnWidth(UserTableModel::Number) + left->columnWidth(UserTableModel::Del) +
                   left->columnWidth(UserTableModel::RealName) ==
               left->viewport()->width();
    };
    // Starts in the middle, then goes narrower and wider, so the name column has to shrink as well
    // as grow.
    for (const int split : {260, 230, 400}) {
        view.setSplitBarPosition(split);
        QTRY_VERIFY2(columnsFill(), qPrintable(QString::number(split)));
        const QRect name = left->visualRect(left->model()->index(1, UserTableModel::RealName));
        // Clicking a cell makes it current, and a table scrolls its current cell into view. With a
        // name column wider than the pane this would push the number and Del out at the left.
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, name.center());
        QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(1));
        QCOMPARE(left->horizontalScrollBar()->value(), 0);
        QCOMPARE(left->visualRect(left->model()->index(1, UserTableModel::Number)).left(), 0);
    }
}

// The class is declared in a source file, so the meta-object code that moc writes for it has to be
// included here, after the class.
QTEST_MAIN(UserListViewTest)
#include "UserListViewTest.moc"
