#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "userfile/FileAttributes.h"
#include "userfile/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct stat;

namespace zarn {

// The board's files are written only through this layer: every write holds an exclusive
// open-file-description lock (F_OFD_SETLK), so a file another process has locked fails to open
// just as a file it holds open denying writers would, after a short wait for the lock. Reads
// elsewhere take no lock. Paths are native byte strings, used exactly as stored.

// Faults a test can inject into the writes of this layer. Each applies to files whose path
// contains `pathContains` (every file when it is empty); a replacement file counts under its
// target's path.
struct FileFaults {
    QByteArray pathContains;
    bool failOpen = false;                   // opening for writing fails
    std::optional<std::int64_t> writeBudget; // bytes that may still be written; past it a write
                                             // is cut short and fails
    bool failSync = false;                   // flushing to disk fails
    bool failRename = false;                 // replacing the target fails
};
// Installs the faults for the following file operations of every thread; nullopt removes them.
void setFileFaults(std::optional<FileFaults> faults);

// Makes a write past the process's file-size limit fail with its error (EFBIG) instead of
// ending the process with SIGXFSZ halfway through a save. Called once at start.
void ignoreFileSizeSignal();

// How long opening a file for writing waits for another program's lock on it before it fails.
inline constexpr std::chrono::milliseconds kDefaultLockWait{5000};
void setLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds lockWait();

// Where a file lives on disk and how long it is, to tell whether it is still the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> identityOf(int fd);

// Whether a file operation succeeded and, when it did not, why.
struct FileOutcome {
    bool ok = true;
    QString error; // the reason of a failure
    static FileOutcome failed(QString why) { return {false, std::move(why)}; }
};

// Bytes that go to `offset` of a file from `data`.
struct ByteRun {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    const char* data = nullptr;
};

// Flushes the entry list of the directory that holds `path`; false with errno set on failure.
bool syncDirectoryOf(const QByteArray& path);
// `path` with every link resolved, or `path` itself when it cannot be resolved.
QByteArray resolvedPath(const QByteArray& path);
// The text of the system's error `error` (an errno value).
QString systemErrorText(int error);

// Writes the pieces one after another at the current position of the new file `fd`, in few
// system calls. Injected faults apply as for `faultPath`. False, with errno set, when not all
// of them were written.
bool writePieces(int fd, const QByteArray& faultPath, const std::vector<QByteArrayView>& pieces);
// Flushes the file `fd` to disk; false with errno set.
bool syncFile(int fd, const QByteArray& faultPath);

// An existing file opened for reading and writing, never created or truncated, with an
// exclusive lock held until it is closed.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Waits up to lockWait() for another program's lock. Once locked, the path still names the
    // file opened: one that another program put in its place meanwhile is opened anew.
    bool open(const QByteArray& path);
    // Takes over the open file `fd`, whose lock this process already holds.
    void adopt(UniqueFd fd, const QByteArray& path);
    bool isOpen() const { return m_fd.isOpen(); }
    int handle() const { return m_fd.get(); }
    // The file's size, or -1.
    std::int64_t size() const;
    std::optional<FileIdentity> identity() const { return identityOf(m_fd.get()); }
    // Reads up to n bytes at `offset`; the count read, or -1.
    std::int64_t readAt(std::int64_t offset, char* data, std::int64_t n) const;
    // Writes all n bytes at `offset`; false when not all of them were written.
    bool writeAt(std::int64_t offset, const char* data, std::int64_t n);
    // Writes every run at its own offset and nothing in between them. Many runs inside the
    // file go out through a shared mapping, so that the bytes between them are never written,
    // not even with what they held a moment ago. False when a run was not (wholly) written;
    // runs may then be written in part.
    bool writeRuns(const std::vector<ByteRun>& runs);
    // Flushes what was written to disk.
    bool sync();
    bool truncate(std::int64_t size);
    // False when the system reports an error for the close itself.
    bool close();
    // Why the last open, size, read, write, flush, truncation or close failed.
    QString errorString() const { return m_error; }
    // The last open failed because another program holds the file locked.
    bool lockedByOther() const { return m_lockedByOther; }

private:
    bool fail(int error) const;
    bool writeMapped(const std::vector<ByteRun>& runs);

    UniqueFd m_fd;
    QByteArray m_path;
    mutable QString m_error; // a failed size or read sets it too
    bool m_lockedByOther = false;
};

// A new file beside `target` that takes the target's place on commit(): written, flushed to
// disk, given the target's permissions and renamed over it. Until then the target is not
// touched; a replacement that is not committed is removed.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new file takes the owner, group, permissions and extended attributes of `modeOf` (the
    // target when empty) if that exists, as far as this process may: attributesLost() says
    // what it could not take.
    bool open(const QByteArray& target, const QByteArray& modeOf = {});
    QString attributesLost() const { return m_attributesLost; }
    // Appends all n bytes; false when not all of them were written.
    bool write(const char* data, std::int64_t n);
    enum class Flush { ToDisk, No };
    // Gives the new file the target's permissions and flushes it to disk; commit() does this
    // itself when it has not been done.
    bool sync();
    // Flush::No leaves the new file and the rename to the system's own write-back. With
    // `keepLocked` the new file stays open and locked there once it has the target's place, so
    // that no other program acts on it before the caller is done (even when the rename's flush
    // fails afterwards).
    bool commit(Flush flush = Flush::ToDisk, LockedFile* keepLocked = nullptr);
    void discard();
    // Appends what is left of the open file `fd` inside the kernel: the count copied, 0 at its
    // end, -1 when this way is not available (nothing was copied then).
    long copyFrom(int fd);
    std::optional<FileIdentity> identity() const { return identityOf(m_fd.get()); }
    QString errorString() const { return m_error; }

private:
    bool fail(int error);
    bool notOpen();

    UniqueFd m_fd;
    bool m_synced = false;
    QByteArray m_target;
    QByteArray m_faultPath; // the target as named, for injected faults
    QByteArray m_path;
    QString m_error;
    QString m_attributesLost;
};

// Copies `from` over `to`, replacing an older `to` only once the copy is complete and, with
// Flush::ToDisk, on disk.
FileOutcome copyFile(const QByteArray& from, const QByteArray& to,
                     ReplacementFile::Flush flush = ReplacementFile::Flush::No);

inline QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// The directory that holds `path`: "." for a bare name, "/" for a name in the root.
inline QByteArray directoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

} // namespace zarn
