#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace zarn {

class KeptChangesFile;
struct UserFile;

// The recovery file for the user file `userFile` in `directory` (the profile's):
// "ZARNPM-" and the CRC-32 of the user file's path, links resolved, in hex, then ".UNS". One
// per user file, so that changes kept for one board wait while another is edited.
QString unsavedChangesPath(const QString& directory, const QString& userFile);

// The editor session's guard against losing unsaved changes in a crash: after every command the
// changes Save would write are kept in the recovery file beside the profile, flushed to disk;
// the file goes once nothing is unsaved (after Save or Revert) and at a clean exit. At the next
// start on the same user file (same path, same inode) the changes are offered and,
// when the sysop wants them, merged with the file as it is now. The headless runner keeps none.
class UnsavedChanges {
public:
    explicit UnsavedChanges(QString directory);
    ~UnsavedChanges();
    UnsavedChanges(const UnsavedChanges&) = delete;
    UnsavedChanges& operator=(const UnsavedChanges&) = delete;

    // Right after the start's load of `userFile`: asks whether to restore the changes an
    // earlier session kept for it, and restores them (the list view is filled anew). A damaged
    // file is refused with a message; one kept for another file is not offered.
    void offer(UserFile& state, const QString& userFile);
    // After every command.
    void keep(UserFile& state, const QString& userFile);
    // At a clean exit: the changes were saved or the sysop let them go. A recovery file that
    // was refused at the start goes too.
    void discard();

    // The recovery file this session keeps, or empty.
    QString keptPath() const;

private:
    KeptChangesFile& fileFor(const QString& userFile);

    QString m_directory;
    QString m_userFile;
    QByteArray m_resolved; // its path, links resolved
    std::unique_ptr<KeptChangesFile> m_file;
    QString m_refused; // a recovery file refused at the start
    bool m_warned = false;
};

} // namespace zarn
