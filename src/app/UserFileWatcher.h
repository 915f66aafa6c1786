#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zarn {

// Tells when the user file changed on disk, once the writes have settled: a burst of writes
// (the board rewriting a caller's record, then appending a new one) gives one `changed`. A file
// replaced by a rename (another program's pack) is followed to the new file.
class UserFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit UserFileWatcher(QObject* parent = nullptr);

    // Starts watching `path`; an empty path stops.
    void watch(const QString& path);
    // Asks again for `changed` after `ms`, for a change that could not be taken in yet.
    void retryLater(int ms);

    static constexpr int kSettleMs = 250;

Q_SIGNALS:
    void changed();

private:
    void noticed();
    void rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_path;
};

} // namespace zarn
