/*
 * Offers, keeps and removes the recovery file of an editor session. At the start, offer reads what
 * an earlier session left, checks that it belongs to this user file, asks, and merges it into the
 * loaded list. From then on keep passes the state to the session's KeptChangesFile, which fileFor
 * makes on first use, and discard ends the session. Both offer and fileFor take the name from
 * unsavedChangesPath, so a later session looks where the earlier one wrote.
 */
#include "userfile/UnsavedChanges.h"

#include "userfile/FileCalls.h"
#include "userfile/FileIo.h"
#include "userfile/KeptChanges.h"
#include "userfile/KeptChangesFile.h"
#include "userfile/Operator.h"
#include "userfile/RestoreKeptChanges.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarn {
namespace {

const QString kTitle = QStringLiteral("Zarn/PM - Unsaved Changes");

// Made absolute before links are resolved, so a relative name and a full one for the same file
// give the same recovery file name.
QByteArray resolvedUserFile(const QString& userFile) {
    return resolvedPath(nativePath(QFileInfo(userFile).absoluteFilePath()));
}

QString changesText(std::size_t n) {
    return n == 1 ? QStringLiteral("1 unsaved change") : QStringLiteral("%1 unsaved changes").arg(n);
}

// Removes a recovery file no running session holds.
void removeUnheld(const QString& path) {
    const QByteArray native = nativePath(path);
    // O_NOFOLLOW makes the open fail on a symbolic link, so nothing is locked or removed through
    // one.
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // The lock attempt does not wait: when another session holds the file it fails at once and the
    // file stays. The unlink happens while the lock is held, and the directory is synced so that
    // the removal outlasts a crash.
    if (fd.isOpen() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && fileCalls().unlink(native.constData()) == 0)
        syncDirectoryOf(native);
}

} // namespace

QString unsavedChangesPath(const QString& directory, const QString& userFile) {
    const std::uint32_t crc = keptformat::crc32Of(resolvedUserFile(userFile));
    // Padded to eight digits, so a CRC of 0x1A2B gives ZARNPM-00001A2B.UNS.
    const QString hex = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
    return QDir(directory).filePath(QStringLiteral("ZARNPM-%1.UNS").arg(hex));
}

UnsavedChanges::UnsavedChanges(QString directory) : m_directory(std::move(directory)) {}

UnsavedChanges::~UnsavedChanges() = default;

QString UnsavedChanges::keptPath() const {
    return m_file && m_file->holdsFile() ? QFile::decodeName(m_file->path()) : QString();
}

// Switching to another user file removes the recovery file kept for the previous one; while the
// name stays the same, the same object is returned.
KeptChangesFile& UnsavedChanges::fileFor(const QString& userFile) {
    if (!m_file || userFile != m_userFile) {
        if (m_file)
            m_file->remove();
        m_userFile = userFile;
        // Once: a path resolved anew after the file went for a moment would name it otherwise.
        m_resolved = resolvedUserFile(userFile);
        m_file = std::make_unique<KeptChangesFile>(
            nativePath(unsavedChangesPath(m_directory, userFile)));
    }
    return *m_file;
}

// Needs a successful load, since the kept changes are merged into that list, and a user interface
// to ask through. Each early return leaves the list as loaded.
void UnsavedChanges::offer(UserFile& state, const QString& userFile) {
    if (!state.base.known || !state.ui)
        return;
    const QString path = unsavedChangesPath(m_directory, userFile);
    const KeptChangesRead read = readKeptChanges(nativePath(path));
    const QString name = QFileInfo(userFile).fileName();
    switch (read.outcome) {
    case KeptChangesRead::Outcome::None:
    case KeptChangesRead::Outcome::InUse: // another editor is working on them
        return;
    case KeptChangesRead::Outcome::Damaged:
        // Remembered so that discard can remove it at a clean exit; until then the file stays on
        // disk.
        m_refused = path;
        state.ui->showMessage(
            MessageIcon::Error, kTitle,
            QStringLiteral("The unsaved changes to %1 that Zarn/PM kept in %2 cannot be read "
                           "(%3), so they are not restored.")
                .arg(name, QDir::toNativeSeparators(path), read.why));
        return;
    case KeptChangesRead::Outcome::Read:
        break;
    }
    const KeptChanges& kept = read.changes;
    switch (keptFor(kept, state, resolvedUserFile(userFile))) {
    case KeptFor::OtherFile:
        return;
    case KeptFor::ReplacedFile:
        m_refused = path;
        state.ui->showMessage(
            MessageIcon::Error, kTitle,
            QStringLiteral("Zarn/PM was closed with %1 to %2, but another file has taken the "
                           "place of %2 since, so they cannot be restored.")
                .arg(changesText(kept.size()), name));
        return;
    case KeptFor::ThisFile:
        break;
    }
    const Answer answer = state.ui->ask(
        MessageIcon::Question, kTitle,
        QStringLiteral("Zarn/PM was closed with %1 to %2. Restore them?")
            .arg(changesText(kept.size()), name),
        false);
    // Any answer but Yes gives the changes up and deletes their file, so the question does not
    // come back at the next start.
    if (answer != Answer::Yes) {
        removeUnheld(path);
        return;
    }
    const DiskMerge merge = restoreKeptChanges(state, kept);
    if (!merge.merged()) {
        m_refused = path;
        state.ui->showMessage(MessageIcon::Error, kTitle,
                              refusalReason(merge, QDir::toNativeSeparators(userFile)) +
                                  QStringLiteral(", so the unsaved changes were not restored."));
        return;
    }
    // The merge may have altered rows and added users, so the view is emptied and built again from
    // the list.
    state.ui->removeAllRows();
    fillUserView(state);
    if (!merge.conflicts.empty())
        state.ui->showMessage(MessageIcon::Information,
                              QStringLiteral("Zarn/PM - Changes by the board merged"),
                              conflictText(merge));
    state.ui->showStatusMessage(QStringLiteral("%1 restored").arg(changesText(kept.size())));
    // Keeps the restored changes under this session at once; waiting for the first command would
    // leave them unguarded until then.
    keep(state, userFile);
}

void UnsavedChanges::keep(UserFile& state, const QString& userFile) {
    KeptChangesFile& file = fileFor(userFile);
    // Three cases end here: the file was updated, the failure was already reported, or there is
    // nobody to tell. The update is tried on each call, even after a warning.
    if (file.update(state, m_resolved) || m_warned || !state.ui)
        return;
    // Once a session: the editing goes on, only without the net.
    m_warned = true;
    state.ui->showMessage(
        MessageIcon::Error, kTitle,
        QStringLiteral("The unsaved changes cannot be kept in %1 (%2), so a crash of Zarn/PM "
                       "would lose them. Save often.")
            .arg(QDir::toNativeSeparators(QFile::decodeName(file.path())), file.errorString()));
}

void UnsavedChanges::discard() {
    if (m_file)
        m_file->remove();
    // What could not be restored was said at the start; it would only be said again.
    if (!m_refused.isEmpty())
        removeUnheld(m_refused);
}

} // namespace zarn
