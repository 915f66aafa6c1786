#pragma once

#include "userfile/FileIo.h"
#include "userfile/LastRead.h"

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

// The journals' paths: the user file's own path, links resolved, with ".zarn-journal" added
// for a save and ".zarn-lastread" for a pack's lastread slots (both can be pending at once).
QByteArray journalPath(const QByteArray& userFile);
QByteArray lastReadJournalPath(const QByteArray& userFile);

class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Records the runs about to be written in place into the user file `userFile`, which is
    // the file `target`, and flushes the journal to disk.
    bool writeSave(const QByteArray& userFile, const FileIdentity& target,
                   const std::vector<ByteRun>& runs);
    // Records the slots to clear in `files` once the file `packed` is the user file, and flushes
    // the journal to disk.
    bool writeLastRead(const QByteArray& userFile, const FileIdentity& packed,
                       const std::vector<LastReadFile>& files,
                       const std::vector<std::uint16_t>& slots);
    // Removes the journal once its writes are on disk, and flushes the removal. A journal that
    // was never finished is removed by the destructor.
    bool remove();
    // Leaves the journal in place for the next load to complete.
    void keep() { m_path.clear(); }
    QString errorString() const { return m_error; }

private:
    bool write(const QByteArray& path, const QByteArray& userFile, std::uint32_t kind,
               const FileIdentity& target, const QByteArray& body,
               const std::vector<ByteRun>& data);
    bool fail(int error);

    QByteArray m_path;
    QString m_error;
};

// Completes the journal a write to `userFile` left behind, with the user file opened and locked
// by the caller: a save's records are written in place (when the user file is still the file
// they were meant for) and a pack's lastread slots cleared (when the packed file did replace
// the user file). A journal that is incomplete or meant for another file is dropped; nothing
// of it reached the files then. False when a save's complete journal could not be carried out:
// it is then kept for the next attempt, and the user file must not be written meanwhile. A
// pack's slots that cannot be cleared yet keep their journal too, but answer true.
bool recoverJournal(LockedFile& userFile, const QByteArray& userFilePath);
// The same for the one journal at `path`.
bool recoverJournalAt(LockedFile& userFile, const QByteArray& path);

} // namespace zarn
