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

class ListFeaturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterAndHeadingSortGiveTheCsvOfWhatIsShown();
    void filterLineKeys();
    void neighboursAndSelectionFollowTheShownOrder();
    void revealingAHiddenUserEmptiesTheFilter();
    void refillShowsTheFileOrderAndKeepsTheFilter();
    void statusBarUndoAndSeveralUsersOnABoard();
};

namespace {

// Names with commas, quotes and accents (code page 437, as the records hold them).
UserRows board() {
    const QByteArray names[] = {"Smith, Anna", "Bob \"The Builder\" Jones", "Anna M\x81ller",
                                "Carl", "ANNABEL"};
    UserRows rows;
    for (std::uint32_t i = 0; i < 5; ++i) {
        UserRow r;
        r.index = i;
        r.priv = 2; // NORMAL
        r.calls = std::uint16_t(10 - i);
        const QByteArray alias = "a" + QByteArray::number(i);
        const QByteArray phone = "555-010" + QByteArray::number(i);
        const QByteArray location = i == 3 ? "Annapolis" : "Springfield";
        rows.append(r, {names[i], alias, phone, location});
    }
    return rows;
}

void clickHeading(UserListView& view, int column) {
    QTableView* pane =
        column < UserTableModel::kLeftPaneColumns ? view.leftPane() : view.rightPane();
    QHeaderView* header = pane->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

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
    QCOMPARE(heading(UserTableModel::RealName), QString::fromUtf8("Real Name \u25B2"));
    clickHeading(view, UserTableModel::RealName);
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{0, 3, 4, 2}));
    QCOMPARE(heading(UserTableModel::RealName), QString::fromUtf8("Real Name \u25BC"));
    QCOMPARE(heading(UserTableModel::Alias), QStringLiteral("Alias"));
    // The file's rows are as they were.
    QCOMPARE(view.model()->userAt(0), 0u);

    view.filterLine()->setText(QStringLiteral("builder"));
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{1}));
    view.filterLine()->setText(QStringLiteral("a"));
    const QByteArray csv = csvText(view.shownRows());
    QCOMPARE(csv.count("\r\n"), 6);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF#,Del,Real Name,"));
    // Descending by name: Smith, Carl, Bob, ANNABEL, Anna Müller.
    QVERIFY(csv.contains("# Calls,Last Call Date,Last Call Time\r\n0,,\"Smith, Anna\",a0,555-0100,"
                         "Springfield,NORMAL/,10,"));
    QVERIFY(csv.contains("\r\n1,,\"Bob \"\"The Builder\"\" Jones\",a1,"));
    QVERIFY(csv.contains(QString::fromUtf8("\r\n2,,Anna M\u00fcller,a2,").toUtf8()));
}

void ListFeaturesTest::filterLineKeys() {
    UserListView view;
    view.resize(900, 300);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.fillRows(board());
    view.focusFilter();
    QTRY_VERIFY(view.filterLine()->hasFocus());
    QTest::keyClicks(view.filterLine(), QStringLiteral("carl"));
    QCOMPARE(view.shownCount(), 1);
    QCOMPARE(view.totalCount(), 5);
    QTest::keyClick(view.filterLine(), Qt::Key_Escape);
    QCOMPARE(view.filterLine()->text(), QString());
    QCOMPARE(view.shownCount(), 5);
    QVERIFY(view.filterLine()->hasFocus());
    QTest::keyClick(view.filterLine(), Qt::Key_Escape);
    QTRY_VERIFY(view.leftPane()->hasFocus());
    // Enter in the line goes to the rows shown, the first one selected.
    view.focusFilter();
    QTest::keyClicks(view.filterLine(), QStringLiteral("jones"));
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
    QCOMPARE(view.neighbourRow(4, -1), std::nullopt);
    QCOMPARE(view.neighbourRow(4, 1), std::optional<std::uint32_t>(3));
    QCOMPARE(view.neighbourRow(2, 1), std::optional<std::uint32_t>(0));
    QCOMPARE(view.neighbourRow(0, 1), std::nullopt);
    QCOMPARE(view.neighbourRow(1, 1), std::nullopt); // hidden by the filter

    // Shift and Ctrl with clicks: rows 1 and 3 of the shown ones, then the range 0 to 1.
    QTableView* left = view.leftPane();
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = left->visualRect(left->model()->index(row, UserTableModel::RealName));
        QTest::mouseClick(left->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickRow(1, {});
    clickRow(3, Qt::ControlModifier);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{3, 0}));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(3));
    QCOMPARE(view.selectedCount(), 2);
    clickRow(0, {});
    clickRow(2, Qt::ShiftModifier);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{4, 3, 2}));
    view.proxy()->sort(UserTableModel::Calls, Qt::DescendingOrder);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{2, 3, 4}));
    view.selectAllRows();
    QCOMPARE(view.selectedCount(), 4);
}

void ListFeaturesTest::revealingAHiddenUserEmptiesTheFilter() {
    UserListView view;
    view.fillRows(board());
    view.filterLine()->setText(QStringLiteral("carl"));
    QVERIFY(view.revealAndSelectUser(3));
    QCOMPARE(view.filterLine()->text(), QStringLiteral("carl"));
    QVERIFY(view.revealAndSelectUser(1));
    QCOMPARE(view.filterLine()->text(), QString());
    QCOMPARE(view.shownCount(), 5);
    QCOMPARE(view.selectedRows(), (std::vector<std::uint32_t>{1}));
    // Find looks only at the rows shown.
    view.filterLine()->setText(QStringLiteral("springfield"));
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
    clickHeading(view, UserTableModel::Calls);
    QCOMPARE(view.proxy()->sortColumn(), int(UserTableModel::Calls));
    QCOMPARE(shownUsers(view), (std::vector<std::uint32_t>{4, 3, 2, 0}));
    QCOMPARE(view.rightPane()->model()->headerData(UserTableModel::Calls, Qt::Horizontal),
             QString::fromUtf8("# Calls \u25B2"));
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
    QVERIFY(shown && selected && flagged && changes);
    QCOMPARE(shown->text(), QStringLiteral("3 users"));
    QCOMPARE(selected->text(), QStringLiteral("1 selected"));
    w.userList()->filterLine()->setText(QStringLiteral("o"));
    QCOMPARE(shown->text(), QStringLiteral("2 of 3 users"));

    w.menuAction(253)->trigger(); // Select All: Bob and Carol
    QCOMPARE(selected->text(), QStringLiteral("2 selected"));
    w.menuAction(302)->trigger(); // Toggle DEL Flag on both
    QTRY_COMPARE(flagged->text(), QStringLiteral("2 flagged for deletion"));
    QCOMPARE(changes->text(), QStringLiteral("Unsaved changes"));
    QCOMPARE(w.menuAction(251)->text(), QStringLiteral("&Undo Toggle DEL Flag\tCtrl+Z"));
    QVERIFY(w.menuAction(251)->isEnabled());
    QVERIFY(w.menuAction(201)->text().contains(QStringLiteral("(clears Undo)")));
    QCOMPARE(w.userList()->model()->index(2, UserTableModel::Del).data().toString(),
             QString::fromUtf8("-\u221a-"));

    w.menuAction(251)->trigger(); // Undo
    QTRY_COMPARE(flagged->text(), QStringLiteral("0 flagged for deletion"));
    QCOMPARE(changes->text(), QString());
    QVERIFY(!w.menuAction(251)->isEnabled());
    QVERIFY(w.menuAction(252)->isEnabled());
    QCOMPARE(w.userList()->model()->index(2, UserTableModel::Del).data().toString(), QString());
    QVERIFY(w.menuAction(201)->text().contains(QStringLiteral("(clears Undo)")));

    w.menuAction(252)->trigger(); // Redo
    QTRY_COMPARE(flagged->text(), QStringLiteral("2 flagged for deletion"));
    w.menuAction(202)->trigger(); // Revert clears the history
    QTRY_COMPARE(flagged->text(), QStringLiteral("0 flagged for deletion"));
    QTRY_VERIFY(!w.menuAction(252)->isEnabled());
    QCOMPARE(w.menuAction(201)->text(), QStringLiteral("&Save\tCtrl+S"));
    QCOMPARE(shown->text(), QStringLiteral("2 of 3 users")); // the filter stays
    s.close();
}

QTEST_MAIN(ListFeaturesTest)
#include "ListFeaturesTest.moc"
