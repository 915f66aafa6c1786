#pragma once

#include "userfile/FileIo.h"
#include "userfile/LastRead.h"
#include "userfile/JournalFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

// A write to the user file that must not be left half done: what is about to be written is
// first recorded in a journal beside the user file and flushed to disk, then written, and the
// journal is removed once that is on disk too. A journal left behind by a process that did not
// get so far is completed (or, when it is itself incomplete, dropped) by recoverJournal before
// the next load. The journal holds users' records, passwords among them: it is created with the
// user file's owner and permissions before anything is written into it.
//
// Two kinds: the records of a Save, to be written in place into the user file as it was, and
// the lastread slots a Pack clears once its packed file has replaced the user file.
//
// A journal exists only while its writer holds the user file's lock (see LockedFile), and is
// completed only under that lock: the lock, not the name, keeps two programs from sharing it.

// The journals' paths: the user file's own path, links resolved, with ".zarn-journal" added
// for a save and ".zarn-lastread" for a pack's lastread slots (both can be pending at once).
QByteArray journalPath(const QByteArray& userFile);
QByteArray lastReadJournalPath(const QByteArray& userFile);
// Where a save's journal goes when the user file's directory refuses it: the program's state
// directory, named by the device and inode of the user file.
QByteArray stateJournalPath(const FileIdentity& userFile);

class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Records the runs about to be written in place into the user file `userFile`, which is
    // the file `target`, and flushes the journal to disk. It is not yet to be carried out:
    // until seal(), a crash leaves a journal that the next start drops.
    bool writeSave(const QByteArray& userFile, const FileIdentity& target,
                   const std::vector<ByteRun>& runs);
    // Makes the journal of writeSave one that the next start completes, and flushes that.
    // `backupMade`: the backup copy is complete and on disk, and holds the file as it was.
    bool seal(bool backupMade);
    // Records the slots to clear in `files` once the file `packed` is the user file, and flushes
    // the journal to disk, ready to be carried out.
    bool writeLastRead(const QByteArray& userFile, const FileIdentity& packed,
                       const std::vector<LastReadFile>& files,
                       const std::vector<std::uint16_t>& slots);
    // Removes the journal once its writes are on disk, and flushes the removal. A journal that
    // was never finished is removed by the destructor.
    bool remove();
    // Leaves the journal in place for the next load to complete.
    void keep() { m_path.clear(); }
    QString errorString() const { return m_error; }
    // Where the journal is.
    QByteArray path() const { return m_path; }

private:
    bool create(const QByteArray& userFile, const QByteArray& path,
                const QByteArray& fallback);
    bool write(const std::vector<QByteArrayView>& pieces);
    bool fail(int error);

    QByteArray m_path;
    QByteArray m_userFile; // for injected faults
    UniqueFd m_fd;         // open between writeSave and seal
    journal::Crc32 m_sum;  // of what writeSave wrote
    QString m_error;
};

// What became of a journal found beside the user file (or in the state directory).
struct FoundJournal {
    enum class Outcome {
        Completed,     // carried out and removed
        Unfinished,    // cut short while it was written: nothing of it reached the files; removed
        Damaged,       // complete once but damaged since (a torn write): removed, not carried out
        OtherFile,     // meant for a file that is no longer the user file: removed
        Kept,          // could not be carried out (yet): left for the next attempt
        NotAFile,      // something else is at the journal's path: left alone
    };
    QByteArray path;
    std::uint32_t kind = 0; // journal::kSaveKind or kLastReadKind; 0 when unknown
    Outcome outcome = Outcome::Completed;
    bool backupMade = false; // the journal said the backup copy held the file before the write
    QString error;           // why a Kept journal could not be carried out
};

// Completes the journals a write to `userFile` left behind, with the user file opened and
// locked by the caller: a save's records are written in place (when the user file is still the
// file they were meant for) and a pack's lastread slots cleared (when the packed file did
// replace the user file). A journal that is incomplete, damaged or meant for another file is
// dropped; nothing of it is written then. False when a save's complete journal could not be
// carried out: it is then kept for the next attempt, and the user file must not be written
// meanwhile. A pack's slots that cannot be cleared yet keep their journal too, but answer
// true. What became of each journal found goes to `found` when it is given.
bool recoverJournal(LockedFile& userFile, const QByteArray& userFilePath,
                    std::vector<FoundJournal>* found = nullptr);
// The same for the one journal at `path`.
bool recoverJournalAt(LockedFile& userFile, const QByteArray& path,
                      std::vector<FoundJournal>* found = nullptr);

} // namespace zarn
