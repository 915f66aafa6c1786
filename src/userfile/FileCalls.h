#pragma once

#include <sys/types.h>

struct iovec;

namespace zarn {

// Every call by which the store changes a file or a directory's entries: creations, writes,
// flushes, renames and removals, on the user file, its backup, its journals and the lastread
// files. They go straight to the system unless a test has put calls of its own in their place
// (the crash simulator records them, to build what a power cut could leave on disk).
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    // mkostemp
    virtual int makeTemporary(char* pathTemplate, int flags);
    virtual ssize_t write(int fd, const void* data, size_t n);
    virtual ssize_t pwrite(int fd, const void* data, size_t n, off_t offset);
    virtual ssize_t writev(int fd, const iovec* pieces, int count);
    // copy_file_range from and to the files' own positions.
    virtual ssize_t copyFileRange(int in, int out, size_t n);
    virtual int truncate(int fd, off_t size);
    virtual int fsync(int fd);
    virtual int fdatasync(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    // A shared mapping of the first n bytes of `fd` for reading and writing (MAP_FAILED when
    // it cannot be had), and its end: what was written into it reaches the file.
    virtual void* mapShared(int fd, size_t n);
    virtual int unmap(void* map, size_t n);
};

// The calls in use.
FileCalls& fileCalls();
// Puts `calls` in place of the system's, or the system's back for nullptr. Only while no file
// operation runs.
void setFileCalls(FileCalls* calls);

} // namespace zarn
