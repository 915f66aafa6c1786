/*
 * Turns raw file system notices into one settled `changed`. A notice restarts a single-shot timer,
 * and its expiry renews the file watch and emits the signal. The directory watch serves while the
 * file itself is not watched.
 */
#include "app/UserFileWatcher.h"

#include <QFileInfo>

namespace zarn {

UserFileWatcher::UserFileWatcher(QObject* parent) : QObject(parent), m_watcher(this), m_settle(this) {
    m_settle.setSingleShot(true);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &UserFileWatcher::noticed);
    // A file renamed over the user file ends the watch on the old one; its directory tells.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
            noticed();
    });
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // Before the signal, so that a write made while `changed` is handled is noticed too.
        rewatch();
        Q_EMIT changed();
    });
}

void UserFileWatcher::watch(const QString& path) {
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    // A change noticed for the old path must not be reported for the new one.
    m_settle.stop();
    m_path = path;
    if (path.isEmpty())
        return;
    m_watcher.addPath(QFileInfo(path).absolutePath());
    rewatch();
}

void UserFileWatcher::retryLater(int ms) {
    m_settle.start(ms);
}

void UserFileWatcher::noticed() {
    m_settle.start(kSettleMs);
}

void UserFileWatcher::rewatch() {
    if (!m_path.isEmpty() && !m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

} // namespace zarn
