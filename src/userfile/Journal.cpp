#include "userfile/Journal.h"

#include "config/ProgramFiles.h"
#include "userfile/FileCalls.h"
#include "userfile/FileRead.h"
#include "userfile/UniqueFd.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

using Outcome = FoundJournal::Outcome;

bool removeJournal(const QByteArray& path) {
    return fileCalls().unlink(path.constData()) == 0 && syncDirectoryOf(path);
}

// A directory that does not let us create the journal, as opposed to a disk that is full.
bool refusedByDirectory(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The state directory, readable by us alone: the journals in it hold users' passwords.
void makeStateDirectory() {
    const QString dir = stateDirectory();
    QDir().mkpath(QFileInfo(dir).path());
    ::mkdir(nativePath(dir).constData(), 0700);
}

bool replaySave(LockedFile& userFile, const journal::Frame& frame, FoundJournal& found) {
    std::vector<ByteRun> runs;
    if (!journal::readSaveBody(frame, runs)) {
        found.outcome = Outcome::Damaged;
        return true;
    }
    if (userFile.writeRuns(runs) && userFile.sync())
        return true;
    found.outcome = Outcome::Kept;
    found.error = userFile.errorString();
    return false;
}

// An Append Record's journal names the file as the append leaves it. A power cut before the
// longer size reached the disk leaves the file shorter than that, but every byte it lacks is
// one of the journal's last run: the journal completes it all the same.
bool lacksOnlyTheLastRun(const journal::Frame& frame, const FileIdentity& now) {
    if (now.device != frame.target.device || now.inode != frame.target.inode ||
        now.size >= frame.target.size)
        return false;
    std::vector<ByteRun> runs;
    return journal::readSaveBody(frame, runs) && !runs.empty() && runs.back().offset <= now.size &&
           runs.back().offset + runs.back().length == frame.target.size;
}

} // namespace

QByteArray journalPath(const QByteArray& userFile) {
    return resolvedPath(userFile) + ".zarn-journal";
}

QByteArray lastReadJournalPath(const QByteArray& userFile) {
    return resolvedPath(userFile) + ".zarn-lastread";
}

QByteArray stateJournalPath(const FileIdentity& userFile) {
    return nativePath(stateDirectory()) + '/' + QByteArray::number(qulonglong(userFile.device)) +
           '-' + QByteArray::number(qulonglong(userFile.inode)) + ".zarn-journal";
}

Journal::~Journal() {
    m_fd.reset();
    if (!m_path.isEmpty())
        fileCalls().unlink(m_path.constData());
}

bool Journal::fail(int error) {
    m_error = systemErrorText(error);
    m_fd.reset();
    if (!m_path.isEmpty())
        fileCalls().unlink(m_path.constData());
    m_path.clear();
    return false;
}

bool Journal::create(const QByteArray& userFile, const QByteArray& path,
                     const QByteArray& fallback) {
    m_error.clear();
    m_fd.reset();
    m_sum = {};
    m_userFile = userFile;
    struct stat like {};
    if (::stat(resolvedPath(userFile).constData(), &like) != 0)
        return fail(errno);
    // Readable by us alone until it has the user file's owner and permissions. A journal at the
    // path now is one that recovery, run under the same lock just before, left alone.
    const auto createAt = [&](const QByteArray& at) {
        UniqueFd fd(fileCalls().open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                     0600));
        if (!fd.isOpen() && errno == EEXIST && fileCalls().unlink(at.constData()) == 0)
            fd.reset(fileCalls().open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      0600));
        return fd;
    };
    QByteArray at = path;
    UniqueFd fd = createAt(at);
    if (!fd.isOpen() && refusedByDirectory(errno) && !fallback.isEmpty()) {
        // The sysop may write the file but not its directory: the program's own directory
        // takes the journal, where the next start looks too.
        const int besideError = errno;
        makeStateDirectory();
        at = fallback;
        fd = createAt(at);
        if (!fd.isOpen()) {
            m_error = QStringLiteral("%1 (and %2: %3)")
                          .arg(systemErrorText(besideError), QFile::decodeName(fallback),
                               systemErrorText(errno));
            return false;
        }
    }
    if (!fd.isOpen())
        return fail(errno);
    m_path = at;
    takeOwnerAndMode(fd.get(), like);
    m_fd = std::move(fd);
    return true;
}

bool Journal::write(const std::vector<QByteArrayView>& pieces) {
    errno = 0;
    if (!writePieces(m_fd.get(), m_userFile, pieces) || !syncFile(m_fd.get(), m_userFile))
        return fail(errno ? errno : ENOSPC);
    return true;
}

bool Journal::writeSave(const QByteArray& userFile, const FileIdentity& target,
                        const std::vector<ByteRun>& runs) {
    if (!create(userFile, journalPath(userFile), stateJournalPath(target)))
        return false;
    const QByteArray body = journal::saveBody(runs);
    std::uint64_t dataLength = 0;
    for (const ByteRun& run : runs)
        dataLength += std::uint64_t(run.length);
    const QByteArray head =
        journal::header(journal::kSaveKind, target, std::uint64_t(body.size()), dataLength);
    std::vector<QByteArrayView> pieces;
    pieces.reserve(runs.size() + 2);
    pieces.emplace_back(head);
    pieces.emplace_back(body);
    for (const ByteRun& run : runs)
        pieces.emplace_back(run.data, qsizetype(run.length));
    for (const QByteArrayView piece : pieces)
        m_sum.add(piece.data(), std::size_t(piece.size()));
    // The journal's name on disk too: without it a crash could leave torn records and no
    // journal to complete them.
    if (!write(pieces))
        return false;
    if (!syncDirectoryOf(m_path))
        return fail(errno);
    return true;
}

bool Journal::seal(bool backupMade) {
    if (!m_fd.isOpen())
        return fail(EBADF);
    const QByteArray end = journal::trailer(backupMade ? journal::kBackupMade : 0, m_sum);
    if (!write({QByteArrayView(end)}))
        return false;
    if (!m_fd.close())
        return fail(errno);
    return true;
}

bool Journal::writeLastRead(const QByteArray& userFile, const FileIdentity& packed,
                            const std::vector<LastReadFile>& files,
                            const std::vector<std::uint16_t>& slots) {
    // The packed file is written beside the user file, so its directory takes writes.
    if (!create(userFile, lastReadJournalPath(userFile), {}))
        return false;
    const QByteArray body = journal::lastReadBody(files, slots);
    const QByteArray head =
        journal::header(journal::kLastReadKind, packed, std::uint64_t(body.size()), 0);
    m_sum.add(head.constData(), std::size_t(head.size()));
    m_sum.add(body.constData(), std::size_t(body.size()));
    const QByteArray end = journal::trailer(0, m_sum);
    if (!write({QByteArrayView(head), QByteArrayView(body), QByteArrayView(end)}))
        return false;
    if (!m_fd.close())
        return fail(errno);
    if (!syncDirectoryOf(m_path))
        return fail(errno);
    return true;
}

bool Journal::remove() {
    m_fd.reset();
    if (m_path.isEmpty())
        return true;
    const QByteArray path = m_path;
    m_path.clear();
    if (!removeJournal(path)) {
        m_error = systemErrorText(errno);
        return false;
    }
    return true;
}

bool recoverJournal(LockedFile& userFile, const QByteArray& userFilePath,
                    std::vector<FoundJournal>* found) {
    // A pack's slots first: a later save does not touch the lastread files.
    if (!recoverJournalAt(userFile, lastReadJournalPath(userFilePath), found) ||
        !recoverJournalAt(userFile, journalPath(userFilePath), found))
        return false;
    const std::optional<FileIdentity> now = userFile.identity();
    return !now || recoverJournalAt(userFile, stateJournalPath(*now), found);
}

bool recoverJournalAt(LockedFile& userFile, const QByteArray& path,
                      std::vector<FoundJournal>* found) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return true;
    FoundJournal report;
    report.path = path;
    const auto done = [&](bool ok) {
        if (found)
            found->push_back(report);
        return ok;
    };
    WholeFile whole;
    if (S_ISREG(st.st_mode))
        whole = readWholeFile(path);
    const std::optional<QByteArray>& bytes = whole.bytes;
    if (!bytes) {
        // Not ours to judge: left alone.
        report.outcome = Outcome::NotAFile;
        report.error = S_ISREG(st.st_mode) ? whole.error : notRegularFileText(st.st_mode);
        return done(false);
    }
    const auto drop = [&](Outcome outcome) {
        report.outcome = outcome;
        if (!removeJournal(path)) {
            report.outcome = Outcome::Kept;
            report.error = systemErrorText(errno);
            return done(false);
        }
        return done(true);
    };
    journal::Frame frame;
    const journal::State state = journal::readFrame(*bytes, frame);
    if (state == journal::State::Unfinished)
        return drop(Outcome::Unfinished);
    if (state == journal::State::Damaged ||
        (frame.kind != journal::kSaveKind && frame.kind != journal::kLastReadKind))
        return drop(Outcome::Damaged);
    report.kind = frame.kind;
    report.backupMade = (frame.flags & journal::kBackupMade) != 0;

    const std::optional<FileIdentity> now = userFile.identity();
    if (!now) {
        report.outcome = Outcome::Kept;
        report.error = systemErrorText(errno);
        return done(false);
    }
    if (frame.kind == journal::kSaveKind) {
        // Meant for the file as it was; a file replaced or resized since then is left alone.
        if (!(*now == frame.target) && !lacksOnlyTheLastRun(frame, *now))
            return drop(Outcome::OtherFile);
        if (!replaySave(userFile, frame, report))
            return done(false); // kept for the next attempt
        return drop(report.outcome);
    }
    // Only once the packed file did take the user file's place. Slots that cannot be cleared
    // yet (a lastread file another program keeps locked) leave the journal for the next
    // start; the user file itself is whole, so that is no failure.
    if (now->device != frame.target.device || now->inode != frame.target.inode)
        return drop(Outcome::OtherFile);
    std::vector<LastReadFile> files;
    std::vector<std::uint16_t> slots;
    if (!journal::readLastReadBody(frame, files, slots))
        return drop(Outcome::Damaged);
    if (const FileOutcome cleared = clearSlotsInFiles(files, slots); !cleared.ok) {
        report.outcome = Outcome::Kept;
        report.error = cleared.error;
        return done(true);
    }
    return drop(Outcome::Completed);
}

} // namespace zarn
