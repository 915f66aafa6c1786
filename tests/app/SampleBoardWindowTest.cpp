#include "SampleBoard.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "edit/EditUserForm.h"
#include "edit/EditorState.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zarn;

class SampleBoardWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithEveryUserShown();
    void lookingAtEveryUserChangesNoByte();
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

void SampleBoardWindowTest::lookingAtEveryUserChangesNoByte() {
    // Edit User opened and saved unchanged on each user, as browsing with Page Down does: no
    // byte of any record changes (an area the board no longer has, say, stays as it is).
    initResources();
    QTemporaryDir dir;
    QString error;
    QVERIFY2(writeSampleBoard(dir.path(), SampleBoardOptions{}, &error), qPrintable(error));
    MainWindow w(parseCommandLine({}, dir.path()));
    w.show();
    QTRY_VERIFY(w.commandStateUpdates() > 0);
    EditorState* state = w.queryState();
    QVERIFY(state && state->userCount > 0);
    const EditUserLists lists{state->msgAreas, state->fileAreas};
    for (std::size_t i = 0; i < state->userCount; ++i) {
        KeySet keys = state->entries[i].keys;
        const EditUserForm form = recordToDialog(state->readRecord(i), keys, lists);
        QByteArray bytes = state->image.mid(qsizetype(i * state->recordLength), state->recordLength);
        QVERIFY(dialogToRecord(form, UserRecord(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                state->recordLength),
                               keys, lists));
        QVERIFY2(bytes == state->image.mid(qsizetype(i * state->recordLength), state->recordLength),
                 qPrintable(QStringLiteral("user %1").arg(i)));
    }
    w.close();
    QTRY_VERIFY(w.workerEnded());
}

QTEST_MAIN(SampleBoardWindowTest)
#include "SampleBoardWindowTest.moc"
