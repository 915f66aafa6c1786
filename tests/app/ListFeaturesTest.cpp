/*
 * Tests the user list at two levels. Some tests fill a bare UserListView with rows made here, then
 * filter, sort, click and select; the others open a whole MainWindow on a user file written by
 * test::Shell and watch its labels and menu actions. Users are told apart by their index in the
 * file, so an expected {2, 4} names the same people wherever their rows stand on screen. Results
 * that arrive through the event loop, such as ranks made on another thread or the effect of a
 * command, are awaited with the QTRY macros, while a filter text or a direct proxy sort is checked
 * at once.
 */
#include "ShellFixture.h"
#include "app/MainWindow.h"
#include "app/UserListProxy.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "edit/ExportList.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace zarn;

// Every slot is one test and builds its own view or shell, so no list state passes from one to the
// next. Tests that send mouse clicks first wait until the window is exposed, and those that check
// the focus wait until it is active.
class ListFeaturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterAndHeadingSortGiveTheCsvOfWhatIsShown();
    void filterLineKeys();
    void neighboursAndSelectionFollowTheShownOrder();
    void revealingAHiddenUserEmptiesTheFilter();
    void refillShowsTheFileOrderAndKeepsTheFilter();
    void statusBarUndoAndSeveralUsersOnABoard();
    void selectionIsASetOfUsersAcrossFilterAndOrder();
    void commandsActOnTheSelectedUsersShown();
    void undoKeysInTheFilterLineReachTheList();
    void privHeadingSortsByTheLevel();
    void aRefillWithUsersInNewPlacesKeepsTheirSelection();
};

namespace {

// Names with commas, quotes and accents (code page 437, as the records hold them).
UserRows board() {
    const QByteArray names[] = {"Smith, Anna", "Bob \"The Builder\" Jones", "Anna M\x81ller",
                                "Carl", "ANNABEL"};
    UserRows rows;
    // Calls fall as the index rises, from 10 for user 0 to 6 for user 4. Ascending by calls is
    // therefore the file order reversed, and a sort that did nothing would be noticed.
    for (std::uint32_t i = 0; i < 5; ++i) {
        UserRow r;
        r.index = i;
        r.priv = 2; // NORMAL
        r.calls = std::uint16_t(10 - i);
        // The aliases a0 to a4 all hold the letter a, so the filter "a" shows every row, Bob's
        // included.
        const QByteArray alias = "a" + QByteArray::number(i);
        const QByteArray phone = "555-010" + QByteArray::number(i);
        // Carl's name lacks "ann" but his location has it; a filter that looked at names alone
        // would miss him.
        const QByteArray location = i == 3 ? "Annapolis" : "Springfield";
        rows.append(r, {names[i], alias, phone, location});
    }
    return rows;
}

// Clicks the middle of a heading in whichever pane shows the column. Both panes take the same
// column numbers, so nothing is subtracted for the right one. The middle keeps clear of the edges
// of the section, where a press can start a resize instead of a sort. The header must be laid out
// already, as the point comes from its current section positions.
void clickHeading(UserListView& view, int column) {
    QTableView* pane =
        column < UserTableModel::kLeftPaneColumns ? view.leftPane() : view.rightPane();
    QHeaderView* header = pane->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// `n` users; every third lives in Seattle, the others in Tacoma. More than a hundred rows:
// Qt's own selection turns a large selection into ranges of rows across a new layout.
UserRows cityBoard(int n) {
    // With n = 900 the Seattle users are 0, 3, 6 and so on up to 897, 300 in all. Calls run from 0
    // to 6 over and over, so a sort by calls meets many ties.
    UserRows rows;
    for (int i = 0; i < n; ++i) {
        UserRow r;
        r.index = std::uint32_t(i);
        r.calls = std::uint16_t(i % 7);
        rows.append(r, {"User " + QByteArray::number(i), "u" + QByteArray::number(i), "",
                        i % 3 == 0 ? "Seattle" : "Tacoma"});
    }
    return rows;
}

// selectedRows() lists users in the order shown. Where a sort may have moved them, both sides are
// compared in index order, which makes it a comparison of sets.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> users) {
    std::sort(users.begin(), users.end());
    return users;
}

// Reads the list as it stands on screen: the proxy turns each shown row into a source row, and the
// model turns that into the user's index.
std::vector<std::uint32_t> shownUsers(const UserListView& view) {
    std::vector<std::uint32_t> users;
    for (int r = 0; r < view.proxy()->rowCount(); ++r)
        users.push_back(view.model()->userAt(view.proxy()->sourceRowAt(r)));
    return users;
}

} // namespace

void ListFeaturesTest::filterAndHeadingSortGiveTheCsvOfWhatIsShown() {
    UserListView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(board());
    view.focusFilter();
    QTest::keyClicks(view.filterLine(), QStringLiteral("ANN"));
    // Names and the location, any case: Smith, Anna; Anna Müller; Carl of Annapolis; ANNABEL.
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{0, 2, 3, 4}));

    // Clicked as soon as the rows are there: the names are ordered once their ranks are made,
    // on another thread; from then on a click orders them at once.
    clickHeading(view, UserTableModel::RealName);
    QTRY_COMPARE(shownUsers(view), (std::vector<std::uint32_t>{2, 4, 3, 0}));
    const auto heading = [&](int column) {
        return view.leftPane()->model()->headerData(column, Qt::Horizontal).toString();
    };
    // The arrow is the heading's (UserListHeader), not part of its text.
    QCOMPARE(heading(UserTableModel::RealName), QStringLiteral("Real Name"));
    QCOMPARE(view.proxy()->sortOrder(), Qt::AscendingOrder);
    // A second click on the same heading turns the order round. The ranks exist by now, so the
    // result is checked without waiting.
    clickHeading(view, UserTableModel::RealName);
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{0, 3, 4, 2}));
    QCOMPARE(view.proxy()->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(heading(UserTableModel::Alias), QStringLiteral("Alias"));
    // The file's rows are as they were.
    QCOMPARE(view.model()->userAt(0), 0u);

    view.filterLine()->setText(QStringLiteral("builder"));
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{1}));
    // The descending sort outlasts each change of the filter text, so the CSV below gets all five
    // users by falling name.
    view.filterLine()->setText(QStringLiteral("a"));
    const QByteArray csv = csvText(view.shownRows());
    // Six line ends: one after the headings and one after each of the five users.
    QCOMPARE(csv.count("\r\n"), 6);
    // The text opens with the UTF-8 byte order mark, directly followed by the first heading.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF#,Del,Real Name,"));
    // Descending by name: Smith, Carl, Bob, ANNABEL, Anna Müller.
    QVERIFY(csv.contains("# Calls,Last Call Date,Last Call Time\r\n0,,\"Smith, Anna\",a0,555-0100,"
                         "Springfield,NORMAL/,10,"));
    // A quote inside a field is doubled and the whole field quoted. Anna Müller's name has no
    // comma or quote, so it stays bare, and its code page 437 byte comes out as UTF-8.
    QVERIFY(csv.contains("\r\n1,,\"Bob \"\"The Builder\"\" Jones\",a1,"));
    QVERIFY(csv.contains(QString::fromUtf8("\r\n2,,Anna M\u00fcller,a2,").toUtf8()));
}

void ListFeaturesTest::filterLineKeys() {
    UserListView view;
    view.resize(900, 300);
    view.show();
    // Keyboard focus exists only in an active window, so being exposed is not enough for the
    // hasFocus() checks below.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.fillRows(board());
    view.focusFilter();
    QTRY_VERIFY(view.filterLine()->hasFocus());
    QTest::keyClicks(view.filterLine(), QStringLiteral("carl"));
    QCOMPARE(view.shownCount(), 1);
    QCOMPARE(view.totalCount(), 5);
    // Escape works in two steps: on a line with text it empties the line and keeps the focus
    // there, and on an empty line it hands the focus to the left pane.
    QTest::keyClick(view.filterLine(), Qt::Key_Escape);
    QCOMPARE(view.filterLine()->text(), QString());
    QCOMPARE(view.shownCount(), 5);
    QVERIFY(view.filterLine()->hasFocus());
    QTest::keyClick(view.filterLine(), Qt::Key_Escape);
    QTRY_VERIFY(view.leftPane()->hasFocus());
    // Enter in the line goes to the rows shown, the first one selected.
    view.focusFilter();
    QTest::keyClicks(view.filterLine(), QStringLiteral("jones"));
    // With the selection cleared first, only Enter can have made the one found below. The answer
    // is 1, Bob's index in the file, although his is the first row shown.
    view.selection()->clear();
    QTest::keyClick(view.filterLine(), Qt::Key_Return);
    QTRY_VERIFY(view.leftPane()->hasFocus());
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(1));
}

void ListFeaturesTest::neighboursAndSelectionFollowTheShownOrder() {
    UserListView view;
    view.fillRows(board());
    view.filterLine()->setText(QStringLiteral("ann"));
    view.proxy()->sort(UserTableModel::Calls, Qt::AscendingOrder); // 4, 3, 2, 0
    // Neighbours are steps in the shown order and stop at its ends: nothing comes before 4 or
    // after 0. From user 2 the next is 0, where the file order would give 3.
    QCOMPARE(view.neighbourRow(4, -1), std::nullopt);
    QCOMPARE(view.neighbourRow(4, 1), std::optional<std::uint32_t>(3));
    QCOMPARE(view.neighbourRow(2, 1), std::optional<std::uint32_t>(0));
    QCOMPARE(view.neighbourRow(0, 1), std::nullopt);
    QCOMPARE(view.neighbourRow(1, 1), std::nullopt); // hidden by the filter

    // Shift and Ctrl with clicks: rows 1 and 3 of the shown ones, then the range 0 to 1.
    QTableView* left = view.leftPane();
    // Takes a shown row, not a user: under this sort row 1 is user 3 and row 3 is user 0. The
    // cell's rectangle is worked out at each click, so the window must be laid out by then.
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = left->visualRect(left->model()->index(row, UserTableModel::RealName));
        QTest::mouseClick(left->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickRow(1, {});
    clickRow(3, Qt::ControlModifier);
    // The users come back in shown order, 3 before 0, and not by rising index.
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{3, 0}));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(3));
    QCOMPARE(view.selectedCount(), 2);
    // The plain click drops the two users selected before and sets the anchor for Shift, so rows 0
    // to 2 give users 4, 3 and 2.
    clickRow(0, {});
    clickRow(2, Qt::ShiftModifier);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{4, 3, 2}));
    // Turning the order round keeps the same three users and changes only the order they are
    // listed in.
    view.proxy()->sort(UserTableModel::Calls, Qt::DescendingOrder);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{2, 3, 4}));
    // Selects the four rows the filter shows, not all five users of the board.
    view.selectAllRows();
    QCOMPARE(view.selectedCount(), 4);
}

void ListFeaturesTest::revealingAHiddenUserEmptiesTheFilter() {
    UserListView view;
    view.fillRows(board());
    view.filterLine()->setText(QStringLiteral("carl"));
    // Carl passes the filter, so he can be selected without touching it. Bob, next, is hidden by
    // it, and the filter is emptied to bring his row into view.
    QVERIFY(view.revealAndSelectUser(3));
    QCOMPARE(view.filterLine()->text(), QStringLiteral("carl"));
    QVERIFY(view.revealAndSelectUser(1));
    QCOMPARE(view.filterLine()->text(), QString());
    QCOMPARE(view.shownCount(), 5);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{1}));
    // Find looks only at the rows shown.
    view.filterLine()->setText(QStringLiteral("springfield"));
    // Carl lives in Annapolis, so this filter hides him and "car" finds nobody.
    QCOMPARE(view.searchString(QStringLiteral("car")), std::nullopt);
    QCOMPARE(view.searchString(QStringLiteral("anna")), std::optional<std::uint32_t>(2));
}

void ListFeaturesTest::refillShowsTheFileOrderAndKeepsTheFilter() {
    UserListView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(board());
    view.filterLine()->setText(QStringLiteral("ann"));
    // Clicked as soon as the rows are there: ordered once the column's ranks are made.
    clickHeading(view, UserTableModel::Calls);
    QTRY_COMPARE(shownUsers(view), (std::vector<std::uint32_t>{4, 3, 2, 0}));
    QCOMPARE(view.proxy()->sortColumn(), int(UserTableModel::Calls));
    QCOMPARE(view.rightPane()->model()->headerData(UserTableModel::Calls, Qt::Horizontal),
             QStringLiteral("# Calls"));
    // Emptying and filling again drops the sort, column -1 standing for the file's own order. The
    // filter text stays and is applied to the new rows, so user 1 is still missing.
    view.removeAllRows();
    view.fillRows(board());
    QCOMPARE(view.proxy()->sortColumn(), -1);
    QCOMPARE(view.rightPane()->model()->headerData(UserTableModel::Calls, Qt::Horizontal),
             QStringLiteral("# Calls"));
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{0, 2, 3, 4}));
}

void ListFeaturesTest::statusBarUndoAndSeveralUsersOnABoard() {
    test::Shell s;
    s.writeUsers({"Alice", "Bob", "Carol"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    auto* shown = w.findChild<QLabel*>(QStringLiteral("shownLabel"));
    auto* selected = w.findChild<QLabel*>(QStringLiteral("selectedLabel"));
    auto* flagged = w.findChild<QLabel*>(QStringLiteral("flaggedLabel"));
    auto* changes = w.findChild<QLabel*>(QStringLiteral("changesLabel"));
    // The labels are looked up by object name, and findChild() gives null when the name is not
    // there. Stopping here keeps the lines below from using a null pointer.
    QVERIFY(shown && selected && flagged && changes);
    QCOMPARE(shown->text(), QStringLiteral("3 users"));
    // A newly opened list has one user selected before anything is clicked.
    QCOMPARE(selected->text(), QStringLiteral("1 selected"));
    w.userList()->filterLine()->setText(QStringLiteral("o"));
    QCOMPARE(shown->text(), QStringLiteral("2 of 3 users"));

    w.menuAction(253)->trigger(); // Select All: Bob and Carol
    QCOMPARE(selected->text(), QStringLiteral("2 selected"));
    w.menuAction(302)->trigger(); // Toggle DEL Flag on both
    // The command takes effect through the event loop, so the first check after the trigger waits;
    // the texts after it are then read at once.
    QTRY_COMPARE(flagged->text(), QStringLiteral("2 flagged for deletion"));
    QCOMPARE(changes->text(), QStringLiteral("Unsaved changes"));
    QCOMPARE(w.menuAction(251)->text(), QStringLiteral("&Undo Toggle DEL Flag\tCtrl+Z"));
    QVERIFY(w.menuAction(251)->isEnabled());
    QVERIFY(w.menuAction(201)->text().contains(QStringLiteral("(clears Undo)")));
    // The model counts rows as the file does, so row 2 is Carol although she is second in the
    // filtered list.
    QCOMPARE(w.userList()->model()->index(2, UserTableModel::Del).data().toString(),
             QString::fromUtf8("-\u221a-"));

    w.menuAction(251)->trigger(); // Undo
    QTRY_COMPARE(flagged->text(), QStringLiteral("0 flagged for deletion"));
    // Undoing the only change brings the users back to their saved state, so the note about
    // unsaved changes goes.
    QCOMPARE(changes->text(), QString());
    QVERIFY(!w.menuAction(251)->isEnabled());
    QVERIFY(w.menuAction(252)->isEnabled());
    QCOMPARE(w.userList()->model()->index(2, UserTableModel::Del).data().toString(), QString());
    // Nothing is left to undo, but the toggle can still be redone, so the Save item keeps its
    // warning.
    QVERIFY(w.menuAction(201)->text().contains(QStringLiteral("(clears Undo)")));

    w.menuAction(252)->trigger(); // Redo
    QTRY_COMPARE(flagged->text(), QStringLiteral("2 flagged for deletion"));
    w.menuAction(202)->trigger(); // Revert clears the history
    QTRY_COMPARE(flagged->text(), QStringLiteral("0 flagged for deletion"));
    QTRY_VERIFY(!w.menuAction(252)->isEnabled());
    // With neither an undo nor a redo step left, the Save item loses the warning.
    QCOMPARE(w.menuAction(201)->text(), QStringLiteral("&Save\tCtrl+S"));
    QCOMPARE(shown->text(), QStringLiteral("2 of 3 users")); // the filter stays
    s.close();
}

void ListFeaturesTest::selectionIsASetOfUsersAcrossFilterAndOrder() {
    UserListView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(cityBoard(900));
    std::vector<std::uint32_t> seattle;
    for (std::uint32_t i = 0; i < 900; i += 3)
        seattle.push_back(i);

    view.filterLine()->setText(QStringLiteral("seattle"));
    view.selectAllRows();
    QCOMPARE(view.selectedCount(), 300);
    // Escape empties the filter: the same users stay selected, no other.
    QTest::keyClick(view.filterLine(), Qt::Key_Escape);
    QCOMPARE(view.shownCount(), 900);
    QCOMPARE(view.selectedCount(), 300);
    QCOMPARE(view.hiddenSelectedCount(), 0);
    QCOMPARE(view.selectedRows(), seattle);
    QCOMPARE(int(view.selection()->selectedRows().size()), 300); // what the panes paint

    // A new order, and the board's changes to some rows, keep them too.
    view.proxy()->sort(UserTableModel::Calls, Qt::DescendingOrder);
    QCOMPARE(sorted(view.selectedRows()), seattle);
    // User 3 goes from 3 calls to 99 while the list is sorted by calls, so the update changes the
    // very column that orders the rows.
    UserRows changed;
    UserRow r;
    r.index = 3;
    r.calls = 99;
    changed.append(r, {"User 3", "u3", "", "Seattle"});
    view.updateRows(std::move(changed));
    QCOMPARE(sorted(view.selectedRows()), seattle);

    // A filter that hides them keeps them selected, but only the shown ones are acted on.
    view.filterLine()->setText(QStringLiteral("tacoma"));
    // Counting and listing differ here: selectedCount() includes the hidden users, while
    // selectedRows() and firstSelectedRow() leave them out.
    QCOMPARE(view.selectedCount(), 300);
    QCOMPARE(view.hiddenSelectedCount(), 300);
    QCOMPARE(view.selectedRows(), std::vector<std::uint32_t>{});
    QCOMPARE(view.firstSelectedRow(), std::nullopt);
    view.filterLine()->setText(QStringLiteral("seattle"));
    QCOMPARE(sorted(view.selectedRows()), seattle);
    view.filterLine()->setText(QStringLiteral("user 1"));
    // This filter shows only some of the selected users; the hidden and the shown ones must still
    // add up to 300.
    QCOMPARE(view.hiddenSelectedCount() + int(view.selectedRows().size()), 300);
    QVERIFY(view.hiddenSelectedCount() > 0);

    // A plain click starts afresh: the hidden users are no longer selected.
    QTableView* left = view.leftPane();
    const QRect cell = left->visualRect(left->model()->index(0, UserTableModel::RealName));
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(view.selectedCount(), 1);
    QCOMPARE(view.hiddenSelectedCount(), 0);
    // Showing all rows again brings back none of the users that the click dropped.
    view.filterLine()->clear();
    QCOMPARE(view.selectedCount(), 1);
}

void ListFeaturesTest::commandsActOnTheSelectedUsersShown() {
    test::Shell s;
    s.writeUsers({"Alice", "Bob", "Carol", "Dave"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    auto* selected = w.findChild<QLabel*>(QStringLiteral("selectedLabel"));
    auto* flagged = w.findChild<QLabel*>(QStringLiteral("flaggedLabel"));
    UserListView* list = w.userList();
    // Reads the Del cell from the model by file row, so a user's mark can be checked while the
    // filter hides that user.
    const auto del = [&](int row) {
        return !list->model()->index(row, UserTableModel::Del).data().toString().isEmpty();
    };
    list->filterLine()->setText(QStringLiteral("o")); // Bob, Carol
    w.menuAction(253)->trigger();
    // Going from "o" to "b" hides Carol and leaves Bob, with both still selected.
    list->filterLine()->setText(QStringLiteral("b")); // Bob
    QCOMPARE(selected->text(), QStringLiteral("2 selected, 1 hidden by the filter"));
    w.menuAction(302)->trigger();
    QTRY_COMPARE(flagged->text(), QStringLiteral("1 flagged for deletion"));
    QVERIFY(del(1));
    QVERIFY(!del(2)); // Carol is hidden: left alone, and the status says so
    QCOMPARE(w.statusNote(),
             QStringLiteral("Toggle DEL Flag: 1 user; 1 selected user hidden by the filter was "
                            "left as it was"));

    // A filter that hides every selected user: Ctrl+D does nothing, and says why.
    list->filterLine()->setText(QStringLiteral("dave"));
    QCOMPARE(selected->text(), QStringLiteral("2 selected, 2 hidden by the filter"));
    w.menuAction(302)->trigger();
    QTRY_VERIFY(w.statusNote().startsWith(QStringLiteral("Toggle DEL Flag: nothing done")));
    QCOMPARE(w.statusNote(),
             QStringLiteral("Toggle DEL Flag: nothing done, the filter hides all 2 selected users"));
    // The one flag is Bob's from before. Dave is the only row shown, but he is not selected, so he
    // gets no mark either.
    QCOMPARE(flagged->text(), QStringLiteral("1 flagged for deletion"));
    QVERIFY(!del(3));
    s.close();
}

void ListFeaturesTest::undoKeysInTheFilterLineReachTheList() {
    test::Shell s;
    s.writeUsers({"Alice", "Bob", "Carol"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* flagged = w.findChild<QLabel*>(QStringLiteral("flaggedLabel"));
    // A QLineEdit has an undo history of its own for typed text and would normally take Ctrl+Z and
    // Ctrl+Y while it has the focus. Here the keys must act on the list's history instead: the
    // flags change and the typed "o" stays.
    QLineEdit* filter = w.userList()->filterLine();
    // The guide's sequence: Ctrl+L, a word, Ctrl+/, Ctrl+D, Ctrl+Z, Ctrl+Y, the focus staying
    // in the filter line.
    QTest::keyClick(w.userList()->leftPane(), Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("o"));
    QTest::keyClick(filter, Qt::Key_Slash, Qt::ControlModifier);
    QTest::keyClick(filter, Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(flagged->text(), QStringLiteral("2 flagged for deletion"));
    // The key is sent only once Undo is enabled, because the shortcut of a disabled action does
    // not fire.
    QTRY_VERIFY(w.menuAction(251)->isEnabled());
    QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(flagged->text(), QStringLiteral("0 flagged for deletion"));
    QCOMPARE(filter->text(), QStringLiteral("o"));
    QCOMPARE(w.menuAction(251)->text(), QStringLiteral("&Undo\tCtrl+Z"));
    QTRY_VERIFY(w.menuAction(252)->isEnabled());
    QTest::keyClick(filter, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(flagged->text(), QStringLiteral("2 flagged for deletion"));
    // With nothing of the list's to take back, the key leaves the line's text alone too.
    QTRY_VERIFY(!w.menuAction(252)->isEnabled());
    QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(flagged->text(), QStringLiteral("0 flagged for deletion"));
    QTRY_VERIFY(!w.menuAction(251)->isEnabled());
    QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(filter->text(), QStringLiteral("o"));
    s.close();
}

void ListFeaturesTest::privHeadingSortsByTheLevel() {
    UserRows rows;
    const std::int16_t levels[] = {5, 1, -2, 2, 10}; // FAVORED, LIMITED, TWIT, NORMAL, SYSOP
    for (std::uint32_t i = 0; i < 5; ++i) {
        UserRow r;
        r.index = i;
        r.priv = levels[i];
        rows.append(r, {"U" + QByteArray::number(i), "", "", ""});
    }
    UserListView view;
    view.fillRows(std::move(rows));
    QCOMPARE(view.model()->index(0, UserTableModel::Priv).data().toString(),
             QStringLiteral("FAVORED/"));
    view.proxy()->sort(UserTableModel::Priv, Qt::AscendingOrder);
    // By level the order is -2, 1, 2, 5, 10, which is users 2, 1, 3, 0, 4. By the letters of the
    // labels FAVORED would come first and TWIT last, so the two ways of sorting cannot be mistaken
    // for each other.
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{2, 1, 3, 0, 4}));
    view.proxy()->sort(UserTableModel::Priv, Qt::DescendingOrder);
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{4, 0, 3, 1, 2}));
}

void ListFeaturesTest::aRefillWithUsersInNewPlacesKeepsTheirSelection() {
    UserListView view;
    view.fillRows(cityBoard(300));
    view.filterLine()->setText(QStringLiteral("seattle"));
    view.selectAllRows();
    view.filterLine()->clear();
    // Sort... reverses the file, say; Pack drops the users in places it marks -1.
    std::vector<std::int32_t> places(300);
    // places[i] is the new index of the user now at i: user 297 goes to 2 and user 3 to 296. User
    // 0 would go to 299 but is dropped, which leaves 99 of the 100 selected users.
    for (int i = 0; i < 300; ++i)
        places[std::size_t(i)] = 299 - i;
    places[0] = -1;
    // The places are handed over before the old rows go, and the next fill selects by them.
    view.usersMoved(places);
    view.removeAllRows();
    // The same rows come back, so the expected places 2, 5 and so on up to 296 now hold Tacoma
    // users: the selection follows the places given, not the texts.
    view.fillRows(cityBoard(300));
    std::vector<std::uint32_t> expected;
    // Runs from the highest old index down, so that the new indexes come out rising, as the
    // unsorted list gives them.
    for (int i = 299; i > 0; --i)
        if (i % 3 == 0)
            expected.push_back(std::uint32_t(299 - i));
    QCOMPARE(view.selectedRows(), expected);
    QCOMPARE(view.selectedCount(), 99);
    // A fill without it starts afresh, on the first row.
    view.removeAllRows();
    view.fillRows(cityBoard(300));
    QCOMPARE(view.selectedRows(), std::vector<std::uint32_t>{0});
}

// Supplies a main() that makes a QApplication and runs the private slots. The moc file included
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ListFeaturesTest)
#include "ListFeaturesTest.moc"
