/*
 * Checks the placement first as plain arithmetic, calling besideWindow for a fixed screen of 1280
 * by 1024, and then with real windows on the primary screen, where a help panel is opened while a
 * modal dialog runs.
 */
#include "app/HelpDesk.h"
#include "app/HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace zarn;

// The help window goes beside the dialog it explains, never over its buttons.
class HelpPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void besideTheAnchor_data();
    void besideTheAnchor();
    void helpForAnOpenDialogOpensBesideIt();
};

void HelpPlacementTest::besideTheAnchor_data() {
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    const QSize help(560, 460);
    // The anchor ends at x = 100 + 400 = 500, and 500 + 560 = 1060 still fits into 1280. In the
    // next row the right side has no room, so the help ends where the anchor begins: 1000 - 560 =
    // 440.
    QTest::newRow("room on the right") << QRect(100, 100, 400, 300) << help
                                       << QRect(500, 100, 560, 460);
    QTest::newRow("room on the left only")
        << QRect(1000, 100, 400, 300) << help << QRect(440, 100, 560, 460);
    // On the right 1280 - 850 = 430 remain, less than the 560 wanted but more than the 320 passed
    // as the last argument, so the width shrinks to 430.
    QTest::newRow("narrowed to the room on the right")
        << QRect(50, 50, 800, 400) << help << QRect(850, 50, 430, 460);
    // From y = 700 the help would end at 1160, so its top moves up to 1024 - 460 = 564.
    QTest::newRow("low dialog: moved up onto the screen")
        << QRect(100, 700, 400, 300) << help << QRect(500, 564, 560, 460);
    // 100 are free on the left and 80 on the right, both below 320, so the help keeps its full
    // size at the left edge and covers part of the anchor.
    QTest::newRow("no room either side: at the roomier edge")
        << QRect(100, 100, 1100, 300) << help << QRect(0, 100, 560, 460);
}

void HelpPlacementTest::besideTheAnchor() {
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    const QRect screen(0, 0, 1280, 1024);
    const QRect place = besideWindow(anchor, size, screen, 320);
    QCOMPARE(place, expected);
    QVERIFY(screen.contains(place));
}

void HelpPlacementTest::helpForAnOpenDialogOpensBesideIt() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::unique_ptr<HelpDesk> desk(HelpDesk::create({ZARN_HELP_LIBRARY}));
    QVERIFY(desk);
    QDialog dialog;
    dialog.setGeometry(screen.left() + 20, screen.top() + 30, 300, 260);
    QRect helpPlace;
    // exec() blocks in its own event loop, so the timer's callback is what runs while the dialog
    // is open. It has to measure the help window there and then call accept(), without which
    // exec() would not return.
    QTimer::singleShot(0, &dialog, [&] {
        showHelpPanel(3000);
        helpPlace = desk->window()->frameGeometry();
        dialog.accept();
    });
    dialog.exec();
    // An empty rectangle intersects nothing, so without this line the next check would pass even
    // if the place had never been recorded.
    QVERIFY(!helpPlace.isEmpty());
    QVERIFY2(!helpPlace.intersects(dialog.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(helpPlace.x())
                            .arg(helpPlace.y())
                            .arg(helpPlace.width())
                            .arg(helpPlace.height())));
    QVERIFY(screen.contains(helpPlace));
    // Both sides are frame geometries, so it is the outer top edges, title bars included, that
    // line up.
    QCOMPARE(helpPlace.top(), dialog.frameGeometry().top());
}

QTEST_MAIN(HelpPlacementTest)
#include "HelpPlacementTest.moc"
