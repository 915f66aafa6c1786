/*
 * Settles what an interrupted save or pack left on disk, and words the notices about it.
 * recoverUserFile looks for a journal in three places and, if there is one, locks the user file
 * and hands it to recoverJournal, which reports its outcomes in a list. Leftover temporary files
 * are cleared next, and recoveryNoticeText then turns each outcome into a text or into nothing.
 * recoveryFailedText draws on the same texts to explain why a write has to wait.
 */
#include "userfile/Recovery.h"

#include "userfile/FileCalls.h"
#include "userfile/FileIo.h"
#include "userfile/Journal.h"
#include "userfile/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

// The names mkstemp makes from "<name>.zarn-XXXXXX".
bool isTemporaryOf(QByteArrayView entry, QByteArrayView name) {
    static constexpr QByteArrayView kInfix = ".zarn-";
    // For "USER.BBS" only names of 8 + 6 + 6 = 20 bytes can match. The size is tested first, so
    // the slices taken afterwards stay inside the entry.
    if (entry.size() != name.size() + kInfix.size() + 6 || !entry.startsWith(name) ||
        entry.sliced(name.size(), kInfix.size()) != kInfix)
        return false;
    for (const char c : entry.last(6))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Removes `path` unless another process holds its lock: the one that made it is then still
// writing it. The lock is held across the removal, so no one takes it up meanwhile.
void removeIfUnheld(const QByteArray& path) {
    // A write lock needs a descriptor open for writing, hence O_RDWR. O_NOFOLLOW makes the open
    // fail on a symbolic link, which is then left in place.
    const UniqueFd fd(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        return;
    struct stat st {};
    // Zeroed start and length make the lock cover the whole file, and open file description locks
    // require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK fails at once instead of waiting when another holder has the lock, so a file
    // still being written is passed over without delaying the start.
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        fcntl(fd.get(), F_OFD_SETLK, &lock) == 0)
        fileCalls().unlink(path.constData());
}

} // namespace

void removeLeftoverTemporaries(const QByteArray& path) {
    const QByteArray resolved = resolvedPath(path);
    // Without a slash this is -1: the name is then the whole path and the prefix put before each
    // entry is empty.
    const qsizetype slash = resolved.lastIndexOf('/');
    const QByteArray dir = directoryOf(resolved);
    const QByteArray name = resolved.mid(slash + 1);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    // The names are collected before anything is removed, so the directory does not change while
    // readdir walks it.
    std::vector<QByteArray> found;
    while (const dirent* e = ::readdir(d))
        if (isTemporaryOf(QByteArrayView(e->d_name), name))
            found.push_back(resolved.left(slash + 1) + e->d_name);
    ::closedir(d);
    for (const QByteArray& p : found)
        removeIfUnheld(p);
}

QString backupPath(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.left(dot)) + QStringLiteral(".BAK");
}

QString recoveryNoticeText(const FoundJournal& found, const QString& userFile) {
    using Outcome = FoundJournal::Outcome;
    const QString file = QDir::toNativeSeparators(userFile);
    const QString journal = QDir::toNativeSeparators(QFile::decodeName(found.path));
    const QString backup = QDir::toNativeSeparators(backupPath(userFile));
    // A lastread journal concerns pointer slots and not user records, so it is settled here,
    // before the save wording below.
    if (found.kind == journal::kLastReadKind) {
        if (found.outcome != Outcome::Damaged)
            return {}; // slots that cannot be cleared yet were reported by the pack itself
        return QStringLiteral("A Pack & Save of %1 was cut short while it cleared the lastread "
                              "slots of the users it removed, and its journal %2 was damaged, so "
                              "it was removed. Some of those slots may still hold the removed "
                              "users' lastread pointers: a new user given one of them starts "
                              "with them.")
            .arg(file, journal);
    }
    // Shared by the outcomes below that rely on the journal's own word about the backup. A damaged
    // journal gets a more careful sentence instead.
    const QString backupHolds =
        found.backupMade
            ? QStringLiteral("The backup copy %1 holds the user file as it was before that save.")
                  .arg(backup)
            : QStringLiteral("The backup copy %1 could not be made for that save; it holds an "
                             "older version of the user file.")
                  .arg(backup);
    switch (found.outcome) {
    case Outcome::Kept:
        // One arg() call with all the texts fills the places in a single pass, so a "%1" inside a
        // path or an error text is not taken for a place to fill.
        return QStringLiteral("An earlier save of %1 was cut short, and it could not be completed "
                              "now either (%2). The user file may hold some of that save's "
                              "records and not others; Zarn/PM saves nothing to it until that "
                              "save is completed. %3 The save's journal %4 is kept: once the "
                              "cause is mended (room on the disk, permission to write the file), "
                              "the next start of Zarn/PM completes the save. To go back to the "
                              "file before that save instead, remove %4 and copy %5 over %1.")
            .arg(file, found.error, backupHolds, journal, backup);
    // Both outcomes end with the journal gone and the save not carried out, so they share the
    // advice and differ in the cause and in what is said of the backup.
    case Outcome::Damaged:
    case Outcome::OtherFile:
        return QStringLiteral("An earlier save of %1 was cut short, and its journal %2 %3, so it "
                              "was removed without being carried out. Some of the records that "
                              "save changed may have been written in part or not at all: check "
                              "the users that save changed. %4 To go back to the file before "
                              "that save, copy %5 over %1.")
            .arg(file, journal,
                 found.outcome == Outcome::Damaged
                     ? QStringLiteral("was damaged")
                     : QStringLiteral("was meant for the file as it was then, and another "
                                      "program has changed the file since"),
                 found.outcome == Outcome::Damaged
                     ? QStringLiteral("The backup copy %1 holds the user file as it was before "
                                      "that save, unless Zarn/PM said then that it could not be "
                                      "made.")
                           .arg(backup)
                     : backupHolds,
                 backup);
    case Outcome::NotAFile:
        return QStringLiteral("Something other than a save journal of Zarn/PM is at %1 (%2); "
                              "Zarn/PM leaves it alone and saves nothing to %3 while it is "
                              "there. Remove it, or move it elsewhere, and start Zarn/PM again.")
            .arg(journal, found.error.isEmpty() ? QStringLiteral("not a regular file")
                                                : found.error,
                 file);
    // A completed save lost nothing, so it is mentioned only when the backup is older than the
    // sysop would expect.
    case Outcome::Completed:
        if (found.backupMade)
            return {};
        return QStringLiteral("An earlier save of %1 was cut short; it has now been completed. "
                              "%2")
            .arg(file, backupHolds);
    case Outcome::Unfinished:
        return {}; // nothing of that save reached the file
    }
    return {};
}

// Only Kept and NotAFile leave something in place that blocks a write. A kept lastread journal
// yields no text, so the search goes on past it, and the general sentence at the end serves when
// no notice fits.
QString recoveryFailedText(const std::vector<FoundJournal>& found, const QString& userFile) {
    for (const FoundJournal& f : found)
        if (f.outcome == FoundJournal::Outcome::Kept || f.outcome == FoundJournal::Outcome::NotAFile)
            if (const QString text = recoveryNoticeText(f, userFile); !text.isEmpty())
                return text;
    return QStringLiteral("An earlier save of %1 that was cut short could not be completed.")
        .arg(QDir::toNativeSeparators(userFile));
}

QStringList recoverUserFile(const QString& userFile) {
    const QByteArray path = nativePath(userFile);
    struct stat st {};
    std::vector<FoundJournal> found;
    // lstat does not follow links, so even a dangling link at a journal's path counts as something
    // there. `st` is only scratch space for this test.
    const auto exists = [&](const QByteArray& p) { return ::lstat(p.constData(), &st) == 0; };
    struct stat file {};
    // The state directory's journal is found by the user file's device and inode, not by its path,
    // so it can be looked for only when the user file itself can be examined.
    const bool stateJournal =
        ::stat(path.constData(), &file) == 0 &&
        exists(stateJournalPath({std::uint64_t(file.st_dev), std::uint64_t(file.st_ino), 0}));
    // The user file is locked only when there is a journal to deal with; an ordinary start does
    // not touch its lock.
    if (exists(journalPath(path)) || exists(lastReadJournalPath(path)) || stateJournal) {
        LockedFile locked;
        // If the lock can't be had, `found` stays empty and no notice is given.
        if (locked.open(path)) {
            // The outcomes needed here come back through `found`, one entry per journal, so the
            // notices do not depend on the call's result.
            recoverJournal(locked, path, &found);
            locked.close();
        }
    }
    // This runs whether or not the user file could be locked, since each temporary file is guarded
    // by a lock of its own.
    removeLeftoverTemporaries(path);
    removeLeftoverTemporaries(nativePath(backupPath(userFile)));
    QStringList notices;
    for (const FoundJournal& f : found)
        if (const QString text = recoveryNoticeText(f, userFile); !text.isEmpty())
            notices << text;
    return notices;
}

} // namespace zarn
