#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "userfile/Dates.h"

#include <QHeaderView>
#include <QLocale>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>

using namespace zarn;

class UserListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnsHeadingsAndPanes();
    void datesAndTimes_data();
    void datesAndTimes();
    void copiedColumnsChangeOnlyOnRefill();
    void revealScrollsToTopAndSelectsOnlyThatRow();
    void searchFindsTheFirstNameOrAliasPrefix();
    void sixtyFiveThousandUsers();
    void onlyEnterOrADoubleClickActivatesARow();
};

namespace {

UserRows rows(int n) {
    UserRows out;
    for (int i = 0; i < n; ++i) {
        UserRow r;
        r.index = std::uint32_t(i);
        r.calls = std::uint16_t(i * 3);
        out.append(r, {"User " + QByteArray::number(i), "Alias" + QByteArray::number(i), "", ""});
    }
    return out;
}

QString cell(UserTableModel* m, int row, int column, int role = Qt::DisplayRole) {
    return m->data(m->index(row, column), role).toString();
}

} // namespace

void UserListViewTest::columnsHeadingsAndPanes() {
    UserListView view;
    view.resize(800, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setUp("Using: /board/USER.BBS", 255);
    view.fillRows(rows(3));
    UserTableModel* m = view.model();
    const QStringList headings = {
        "#",        "Del",  "Real Name", "Alias",          "Phone",
        "Location", "Priv", "# Calls",   "Last Call Date", "Last Call Time"};
    for (int c = 0; c < headings.size(); ++c) {
        QCOMPARE(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headings[c]);
        const bool left = c <= UserTableModel::RealName;
        QCOMPARE(view.leftPane()->isColumnHidden(c), !left);
        QCOMPARE(view.rightPane()->isColumnHidden(c), left);
    }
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
    QTRY_COMPARE(view.splitter()->sizes().value(0), 255);
}

void UserListViewTest::datesAndTimes_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ordinary") << 21 << 12 << 1996 << true;
    QTest::newRow("day 0") << 0 << 5 << 1995 << false;
    QTest::newRow("month 15") << 3 << 15 << 1995 << false;
    QTest::newRow("30 February") << 30 << 2 << 1996 << false;
}

void UserListViewTest::datesAndTimes() {
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(bool, valid);
    std::uint16_t word = 0;
    setStampDate(word, day, month, year);
    const QString text = UserTableModel::dateText(word);
    if (valid)
        QCOMPARE(text, QLocale::system().toString(QDate(year, month, day), QLocale::ShortFormat));
    else
        QCOMPARE(text, QStringLiteral("%1-%2-%3")
                           .arg(year)
                           .arg(month, 2, 10, QLatin1Char('0'))
                           .arg(day, 2, 10, QLatin1Char('0')));

    std::uint16_t time = 0;
    setStampTime(time, 14, 31, 29); // 14:31:58 as the board stamps it: the field holds 29
    QVERIFY(UserTableModel::timeText(time).contains("29"));
    QVERIFY(UserTableModel::timeText(time).contains("31"));
    setStampTime(time, 25, 61, 31);
    QCOMPARE(UserTableModel::timeText(time), "25:61:31");
}

void UserListViewTest::copiedColumnsChangeOnlyOnRefill() {
    UserListView view;
    view.fillRows(rows(2));
    UserRows changed;
    UserRow r;
    r.index = 1;
    r.calls = 77;
    r.deleted = true;
    r.priv = 10;
    r.keys = 0x3;
    changed.append(r, {"Renamed", "A", "555", "There"});
    UserTableModel* m = view.model();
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
    view.removeAllRows();
    QCOMPARE(m->rowCount(), 0);
    view.fillRows(std::move(again));
    QCOMPARE(cell(m, 2, UserTableModel::Calls), "99");
}

void UserListViewTest::revealScrollsToTopAndSelectsOnlyThatRow() {
    UserListView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(500));
    QVERIFY(view.revealAndSelectUser(3));
    QVERIFY(view.revealAndSelectUser(420));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(420));
    QCOMPARE(view.leftPane()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.leftPane()->currentIndex().row(), 420);
    QTRY_COMPARE(view.rightPane()->rowAt(0), 420);
    QTRY_COMPARE(view.leftPane()->rowAt(0), 420);
    QVERIFY(!view.revealAndSelectUser(500));
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(420));
}

void UserListViewTest::searchFindsTheFirstNameOrAliasPrefix() {
    UserListView view;
    view.fillRows(rows(30));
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
    umlauts.append(r, {"\x8E" "berg", "", "", ""});
    r.index = 2;
    umlauts.append(r, {"Ole", "\x84ngel", "", ""});
    view.removeAllRows();
    view.fillRows(std::move(umlauts));
    QCOMPARE(view.searchString(QString::fromUtf8("äb")), std::optional<std::uint32_t>(1));
    QCOMPARE(view.searchString(QString::fromUtf8("ÄN")), std::optional<std::uint32_t>(2));
    QCOMPARE(view.searchString("ab"), std::nullopt);
    QCOMPARE(cell(view.model(), 1, UserTableModel::RealName), QString::fromUtf8("Äberg"));
}

void UserListViewTest::sixtyFiveThousandUsers() {
    UserListView view;
    view.resize(800, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(65535));
    QCOMPARE(view.model()->rowCount(), 65535);
    QCOMPARE(view.leftPane()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(view.revealAndSelectUser(65534));
    QTRY_COMPARE(view.rightPane()->rowAt(0), view.leftPane()->rowAt(0));
    QScrollBar* bar = view.rightPane()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 60000);
    bar->setValue(bar->maximum() / 2);
    QCOMPARE(view.leftPane()->verticalScrollBar()->value(), bar->value());
    QCOMPARE(view.searchString("User 65534"), std::optional<std::uint32_t>(65534));
}

void UserListViewTest::onlyEnterOrADoubleClickActivatesARow() {
    // Desktops set to open items with one click must not open a user on every click.
    class SingleClickStyle : public QProxyStyle {
    public:
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_ItemView_ActivateItemOnSingleClick)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    SingleClickStyle style;
    UserListView view;
    view.leftPane()->setStyle(&style);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fillRows(rows(3));
    QSignalSpy activated(&view, &UserListView::rowActivated);
    QTableView* left = view.leftPane();
    const QRect cell = left->visualRect(view.model()->index(1, UserTableModel::RealName));
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(view.firstSelectedRow(), std::optional<std::uint32_t>(1));
    QCOMPARE(activated.count(), 0);
    QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(activated.count(), 1);
    QTest::keyClick(left, Qt::Key_Return);
    QCOMPARE(activated.count(), 2);
}

QTEST_MAIN(UserListViewTest)
#include "UserListViewTest.moc"
