#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

namespace zarn {

// The board's files are written only through this layer: every write holds an exclusive
// open-file-description lock (F_OFD_SETLK, never waiting), so a file another process has
// locked fails to open just as a file it holds open denying writers would. Reads elsewhere
// take no lock. Paths are native byte strings, used exactly as stored.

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

// An existing file opened for reading and writing, never created or truncated, with an
// exclusive lock held until it is closed.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool open(const QByteArray& path);
    bool isOpen() const { return m_fd >= 0; }
    // The file's size, or -1.
    std::int64_t size() const;
    // Reads up to n bytes at `offset`; the count read, or -1.
    std::int64_t readAt(std::int64_t offset, char* data, std::int64_t n) const;
    // Writes all n bytes at `offset`; false when not all of them were written.
    bool writeAt(std::int64_t offset, const char* data, std::int64_t n);
    bool truncate(std::int64_t size);
    void close();

private:
    int m_fd = -1;
    QByteArray m_path;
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

    // The new file takes the permissions of `modeOf` (the target when empty) if that exists.
    bool open(const QByteArray& target, const QByteArray& modeOf = {});
    // Appends all n bytes; false when not all of them were written.
    bool write(const char* data, std::int64_t n);
    enum class Flush { ToDisk, No };
    // Gives the new file the target's permissions and flushes it to disk; commit() does this
    // itself when it has not been done.
    bool sync();
    // Flush::No leaves the new file and the rename to the system's own write-back.
    bool commit(Flush flush = Flush::ToDisk);
    void discard();
    // Appends what is left of the open file `fd` inside the kernel: the count copied, 0 at its
    // end, -1 when this way is not available (nothing was copied then).
    long copyFrom(int fd);

private:
    void takeModeAndOwner();

    int m_fd = -1;
    bool m_synced = false;
    QByteArray m_target;
    QByteArray m_faultPath; // the target as named, for injected faults
    QByteArray m_modeOf;
    QByteArray m_path;
};

// Copies `from` over `to`, replacing an older `to` only once the copy is complete. The copy
// is not flushed to disk: it is the backup of a file that itself stays in place.
bool copyFile(const QByteArray& from, const QByteArray& to);

inline QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

} // namespace zarn
