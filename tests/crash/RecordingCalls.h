#pragma once

#include "DiskModel.h"
#include "userfile/FileCalls.h"

#include <map>
#include <mutex>

namespace zarn::crash {

// A flush the recording leaves out, as if the program had never asked for it: the store
// broken on purpose, to show that the crash states find what that breaks.
struct FlushDrop {
    enum class Which {
        None,
        FileFlush,        // every flush of the file named `name`
        DirFlushAfterRename, // the directory flush that comes next after a rename onto `name`
    };
    Which which = Which::None;
    QByteArray name;
};

// The file calls of the store, carried out and recorded. Flushes are recorded but not carried
// out: what is lasting is worked out from the record. Every file the store creates gets a
// second name in `keepDirectory`, so that the crash states can give the same file (the same
// inode, which the journals name) whatever names it lost meanwhile.
class RecordingCalls : public FileCalls {
public:
    RecordingCalls(QByteArray keepDirectory, FlushDrop drop = {});

    std::vector<DiskOp> takeOps();
    // The directories met, to add to the image the record starts from.
    const std::map<FileKey, QByteArray>& directories() const { return m_directories; }

    int open(const char* path, int flags, mode_t mode) override;
    int makeTemporary(char* pathTemplate, int flags) override;
    ssize_t write(int fd, const void* data, size_t n) override;
    ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) override;
    ssize_t writev(int fd, const iovec* pieces, int count) override;
    ssize_t copyFileRange(int in, int out, size_t n) override;
    int truncate(int fd, off_t size) override;
    int fsync(int fd) override;
    int fdatasync(int fd) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    void* mapShared(int fd, size_t n) override;
    int unmap(void* map, size_t n) override;

private:
    struct Mapping {
        FileKey file;
        QByteArray before;
    };
    Entry entryOf(const QByteArray& path);
    void created(int fd, const QByteArray& path);
    void wrote(int fd, std::int64_t offset, QByteArray data);
    int flush(int fd);

    std::recursive_mutex m_mutex;
    QByteArray m_keep;
    FlushDrop m_drop;
    std::vector<DiskOp> m_ops;
    std::map<FileKey, QByteArray> m_directories;
    std::map<void*, Mapping> m_mappings;
};

// The file calls carried out, flushes left out: for running recovery on a crash state, whose
// own flushes do not matter.
class UnflushedCalls : public FileCalls {
public:
    int fsync(int) override { return 0; }
    int fdatasync(int) override { return 0; }
};

// Where `keepDirectory` holds the file `key`.
QByteArray keptPath(const QByteArray& keepDirectory, const FileKey& key);
// Gives `path` a second name in `keepDirectory`.
bool keepFile(const QByteArray& keepDirectory, const QByteArray& path, const FileKey& key);

// Puts `image` on disk: every regular file under the image's directories goes, and every name
// of the image is made a link to its kept file, which gets the image's bytes.
bool materialize(const DiskImage& image, const QByteArray& keepDirectory);

} // namespace zarn::crash
