#pragma once

#include "userfile/DiskMerge.h"
#include "userfile/FileIo.h"

#include <QString>

namespace zarn {

struct UserFile;

// How Save, Pack & Save and Append Record begin to write the user file: it is opened under the
// exclusive lock, held until the write is done; an earlier save that was cut short is completed
// first (it was meant to be in the file); then the file as it is now is merged into the list
// (mergeBeforeWrite), so that what is written keeps every change the board made since the load
// and every user it added.
class WriteTransaction {
public:
    // A list that no load filled: Refuse writes nothing of it into a file that holds a record
    // (see mergeBeforeWrite); Allow leaves it as it is, for a write that loads the file anew
    // afterwards.
    enum class Unloaded { Refuse, Allow };

    // False when the file cannot be opened, its journal cannot be completed or the merge
    // refuses it: errorString() (and the store report's error) then says why and that
    // `outcome` ("nothing was saved") did not happen, the list is unchanged and the file is
    // closed again.
    bool begin(UserFile& state, const QString& userFile, const QString& outcome, MergeCheck check,
               Unloaded unloaded = Unloaded::Refuse);
    // The user file, open and locked after a begin() that succeeded.
    LockedFile& file() { return m_file; }
    QString errorString() const { return m_error; }

private:
    LockedFile m_file;
    QString m_error;
};

} // namespace zarn
