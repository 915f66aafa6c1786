#include "SampleBoard.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "edit/EditorState.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zarn;

class SampleBoardWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithEveryUserShown();
};

void SampleBoardWindowTest::opensWithEveryUserShown() {
    initResources();
    QTemporaryDir dir;
    QString error;
    QVERIFY2(writeSampleBoard(dir.path(), SampleBoardOptions{}, &error), qPrintable(error));
    MainWindow w(parseCommandLine({}, dir.path()));
    w.resize(1000, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.commandStateUpdates() > 0);
    UserTableModel* m = w.userList()->model();
    QCOMPARE(m->rowCount(), SampleBoardOptions{}.users);
    QCOMPARE(m->data(m->index(199, UserTableModel::Number), Qt::DisplayRole).toString(), "199");
    QVERIFY(!m->data(m->index(0, UserTableModel::RealName), Qt::DisplayRole).toString().isEmpty());
    QVERIFY(w.queryState()->msgAreas.size() > 0);
    QVERIFY(w.userList()->revealAndSelectUser(0));

    if (const QByteArray shot = qgetenv("ZARN_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(w.grab().save(QString::fromLocal8Bit(shot)));
    }
    w.close();
    QTRY_VERIFY(w.workerEnded());
}

QTEST_MAIN(SampleBoardWindowTest)
#include "SampleBoardWindowTest.moc"
