/*
 * Opens the editor on a generated sample board and checks that its users load and that Edit User
 * preserves their records. Both tests get their window from openOnSampleBoard, which writes the
 * board and returns once the user list has loaded. One test looks at the list and the message
 * areas; the other converts each record to the dialog's form and back in memory. Each ends by
 * closing the window and waiting for its worker.
 */
#include "SampleBoard.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "edit/EditUserForm.h"
#include "edit/EditorState.h"

#include <QDebug>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace zarn;

class SampleBoardWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithEveryUserShown();
    void lookingAtEveryUserChangesNoByte();
};

namespace {

// Writes the sample board into `dir` and opens the editor there, its user file loaded; nothing
// when that fails.
std::unique_ptr<MainWindow> openOnSampleBoard(const QTemporaryDir& dir) {
    // The resources are registered before the window that may use them is built.
    initResources();
    QString error;
    if (!writeSampleBoard(dir.path(), SampleBoardOptions{}, &error)) {
        qWarning() << error;
        return nullptr;
    }
    auto w = std::make_unique<MainWindow>(parseCommandLine({}, dir.path()));
    w->resize(1000, 600);
    w->show();
    // Two separate waits: the window must be on the screen, and the first update of the command
    // states marks the end of the load. If either times out, the caller gets nullptr.
    if (!QTest::qWaitForWindowExposed(w.get()) ||
        !QTest::qWaitFor([&] { return w->commandStateUpdates() > 0; }))
        return nullptr;
    return w;
}

} // namespace

void SampleBoardWindowTest::opensWithEveryUserShown() {
    // Declared before the window, so it is destroyed after it: the board's files outlast the
    // worker that has them in use.
    QTemporaryDir dir;
    const std::unique_ptr<MainWindow> window = openOnSampleBoard(dir);
    QVERIFY(window);
    MainWindow& w = *window;
    UserTableModel* m = w.userList()->model();
    QCOMPARE(m->rowCount(), SampleBoardOptions{}.users);
    // Numbers start at 0, so row 199 is the 200th user; the sample board must have at least that
    // many.
    QCOMPARE(m->data(m->index(199, UserTableModel::Number), Qt::DisplayRole).toString(), "199");
    QVERIFY(!m->data(m->index(0, UserTableModel::RealName), Qt::DisplayRole).toString().isEmpty());
    QVERIFY(w.queryState()->msgAreas.size() > 0);
    QVERIFY(w.userList()->revealAndSelectUser(0));

    // Runs only when ZARN_SCREENSHOT names a file; the short wait lets painting finish first.
    if (const QByteArray shot = qgetenv("ZARN_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(w.grab().save(QString::fromLocal8Bit(shot)));
    }
    // Nothing was changed, so closing asks no question and the worker can end.
    w.close();
    QTRY_VERIFY(w.workerEnded());
}

void SampleBoardWindowTest::lookingAtEveryUserChangesNoByte() {
    // Edit User opened and saved unchanged on each user, as browsing with Page Down does: no
    // byte of any record changes (an area the board no longer has, say, stays as it is).
    QTemporaryDir dir;
    const std::unique_ptr<MainWindow> window = openOnSampleBoard(dir);
    QVERIFY(window);
    MainWindow& w = *window;
    EditorState* state = w.queryState();
    QVERIFY(state && state->userCount > 0);
    const EditUserLists lists{state->msgAreas, state->fileAreas};
    for (std::size_t i = 0; i < state->userCount; ++i) {
        KeySet keys = state->entries[i].keys;
        const EditUserForm form = recordToDialog(state->readRecord(i), keys, lists);
        // User i starts at i * recordLength; with records of 240 bytes, user 2 starts at byte 480.
        // `bytes` is a separate QByteArray, and its non-const data() detaches it, so
        // dialogToRecord writes into the copy and leaves the image as the reference.
        QByteArray bytes = state->image.mid(qsizetype(i * state->recordLength), state->recordLength);
        QVERIFY(dialogToRecord(form, UserRecord(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                state->recordLength),
                               keys, lists));
        // Compares the rewritten copy with the untouched slice of the image, and names the user on
        // a difference.
        QVERIFY2(bytes == state->image.mid(qsizetype(i * state->recordLength), state->recordLength),
                 qPrintable(QStringLiteral("user %1").arg(i)));
    }
    w.close();
    QTRY_VERIFY(w.workerEnded());
}

QTEST_MAIN(SampleBoardWindowTest)
#include "SampleBoardWindowTest.moc"
