#pragma once

#include "userfile/FileIo.h"
#include "userfile/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

struct UserFile;

// The recovery file of one editor session (KeptChanges.h has its layout), kept up to date with
// the list's unsaved changes. While the session holds it, it holds an exclusive lock on it, so
// that another editor neither offers nor replaces it. The file is created 0600: it holds
// records, passwords among them.
class KeptChangesFile {
public:
    explicit KeptChangesFile(QByteArray path) : m_path(std::move(path)) {}
    KeptChangesFile(const KeptChangesFile&) = delete;
    KeptChangesFile& operator=(const KeptChangesFile&) = delete;
    // Leaves the file as it is: a session that does not end cleanly keeps its changes.
    ~KeptChangesFile() = default;

    // Brings the file up to date with the unsaved changes of `state`, loaded from `userFile`
    // (links resolved): appends and flushes what changed since the last update, or writes the
    // file anew when the list was reordered, grew or was loaded from another file, or when the
    // appended changes outgrow it; removes it when nothing is unsaved. False, with the reason
    // in errorString(), when the file could not be written; the next update writes it anew.
    bool update(const UserFile& state, const QByteArray& userFile);
    // Removes the file, when this session holds it, and flushes the removal.
    bool remove();

    const QByteArray& path() const { return m_path; }
    bool holdsFile() const { return m_fd.isOpen(); }
    std::int64_t size() const { return m_size; }
    QString errorString() const { return m_error; }

private:
    bool rewrite(const UserFile& state, const QByteArray& userFile, const FileIdentity& identity);
    bool append(const QByteArray& items);
    // The items that bring the file from the last update to `state`; updates what the file is
    // known to hold.
    QByteArray changesSince(const UserFile& state);
    void enter(QByteArray& items, const UserFile& state, std::size_t user);
    void forget();
    bool fail(const QString& what, int error);

    QByteArray m_path;
    UniqueFd m_fd; // the file while this session holds it, locked
    std::int64_t m_size = 0;
    std::int64_t m_rewrittenSize = 0;
    QString m_error;

    // What the file holds, as the list was at the last update.
    QByteArray m_userFile;
    FileIdentity m_identity;
    std::size_t m_length = 0;
    std::size_t m_count = 0;
    std::vector<std::uint32_t> m_origin;
    std::vector<std::int32_t> m_slot; // per user: its slot, or -1 while it does not differ
    std::vector<std::int32_t> m_changed; // per slot
    QByteArray m_base;                   // per slot: the base record
    QByteArray m_work;                   // and the working record
};

} // namespace zarn
