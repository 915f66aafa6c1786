// The editor's start-up, as main() makes it, in the board directory that is current, up to
// the first paint of the user list with its rows. Then it writes its resident memory in KiB to
// the file named by its one argument and ends at once, without the shutdown.
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <cstdlib>

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class FirstPaintWithRows : public QObject {
public:
    FirstPaintWithRows(zarn::MainWindow& window, QByteArray report)
        : m_window(window), m_report(std::move(report)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_window.userList()->model()->rowCount() > 0)
            QTimer::singleShot(0, [this] { // once this paint is done
                QFile out(QFile::decodeName(m_report));
                if (out.open(QIODevice::WriteOnly))
                    out.write(QByteArray::number(qlonglong(residentKiB())) + '\n');
                out.close();
                std::_Exit(0);
            });
        return QObject::eventFilter(watched, event);
    }

private:
    zarn::MainWindow& m_window;
    QByteArray m_report;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 64;
    const QByteArray report = argv[1];
    const QString startDirectory = QDir::currentPath();
    const zarn::StartOptions options = zarn::parseCommandLine({}, startDirectory, startDirectory);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    zarn::initResources();
    zarn::MainWindow window(options);
    FirstPaintWithRows watch(window, report);
    window.userList()->leftPane()->viewport()->installEventFilter(&watch);
    window.restoreWindowPos();
    window.activateWindow();
    QTimer::singleShot(60000, [] { std::_Exit(70); }); // never painted
    app.exec();
    return 0;
}
