/*
 * Checks that an open main window follows changes made to its user file by someone else. A helper
 * rewrites one record on disk and may append another, and the test then waits for the new values
 * in the model, the note in the status bar and the user count.
 */
#include "ShellFixture.h"

#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "userfile/UserRecord.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// Rewrites records of the user file in place and appends, as the board does at a logon.
void boardWrites(const QString& path, int user, std::uint16_t calls, QByteArrayView newUser) {
    // Records lie back to back from the start of the file, so user 1 begins one full record length
    // in. A failed check leaves only this helper, and the test that called it runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray record(kFullRecordLength, '\0');
    QVERIFY(file.seek(qint64(user) * kFullRecordLength));
    QCOMPARE(file.read(record.data(), record.size()), qint64(record.size()));
    UserRecord(reinterpret_cast<std::uint8_t*>(record.data()), std::size_t(record.size()))
        .set(field::timesCalled, calls);
    // Reading moved the file position to the next record, so it is set back before the write.
    QVERIFY(file.seek(qint64(user) * kFullRecordLength));
    QCOMPARE(file.write(record), qint64(record.size()));
    // An empty newUser means that only the existing record is rewritten.
    if (!newUser.isEmpty()) {
        QByteArray added(kFullRecordLength, '\0');
        UserRecord(reinterpret_cast<std::uint8_t*>(added.data()), std::size_t(added.size()))
            .setText(field::name, newUser);
        QVERIFY(file.seek(file.size()));
        QCOMPARE(file.write(added), qint64(added.size()));
    }
}

} // namespace

class LiveListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aChangeOnDiskShowsInTheRow();
};

void LiveListTest::aChangeOnDiskShowsInTheRow() {
    Shell s;
    s.writeUsers({"Alice", "Bob"});
    s.writeConfirmedProfile();
    MainWindow& w = s.openStandard();
    UserTableModel* m = w.userList()->model();
    QCOMPARE(m->rowCount(), 2);
    const auto calls = [&](int row) {
        return m->data(m->index(row, UserTableModel::Calls), Qt::DisplayRole).toString();
    };
    QCOMPARE(calls(1), "0");

    boardWrites(s.path("USER.BBS"), 1, 17, "Carol");
    QTRY_COMPARE(calls(1), "17");
    QTRY_COMPARE(m->rowCount(), 3);
    QCOMPARE(m->data(m->index(2, UserTableModel::RealName), Qt::DisplayRole).toString(), "Carol");
    // The rewrite and the append usually settle into one refresh, but may come as two.
    QTRY_VERIFY(w.statusNote().endsWith("1 new user added by the board"));

    // No name is passed this time, so the file keeps its three records and the note speaks of an
    // update alone.
    boardWrites(s.path("USER.BBS"), 0, 4, {});
    QTRY_COMPARE(calls(0), "4");
    QTRY_COMPARE(w.statusNote(), "1 user updated by the board");
    // The note has a section of its own: the counts stay.
    QCOMPARE(w.findChild<QLabel*>("shownLabel")->text(), "3 users");
    QVERIFY(w.findChild<QLabel*>("shownLabel")->isVisible());
}

QTEST_MAIN(LiveListTest)
#include "LiveListTest.moc"
