/*
 * Forwards each file-changing call unchanged to the system, through one replaceable object that
 * fileCalls() hands out. Results and errno pass through untouched, so retrying on EINTR and
 * handling short writes stay with the callers.
 */
#include "userfile/FileCalls.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zarn {
namespace {

FileCalls g_system;
std::atomic<FileCalls*> g_calls{&g_system};

} // namespace

int FileCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int FileCalls::makeTemporary(char* pathTemplate, int flags) {
    // The chosen name is written over the template's X characters, so the buffer must be writable.
    return ::mkostemp(pathTemplate, flags);
}
ssize_t FileCalls::write(int fd, const void* data, size_t n) {
    return ::write(fd, data, n);
}
ssize_t FileCalls::pwrite(int fd, const void* data, size_t n, off_t offset) {
    return ::pwrite(fd, data, n, offset);
}
ssize_t FileCalls::writev(int fd, const iovec* pieces, int count) {
    return ::writev(fd, pieces, count);
}
ssize_t FileCalls::copyFileRange(int in, int out, size_t n) {
    // Null offsets advance both descriptors, so repeated calls continue where the last one
    // stopped.
    return ::copy_file_range(in, nullptr, out, nullptr, n, 0);
}
int FileCalls::truncate(int fd, off_t size) {
    return ::ftruncate(fd, size);
}
int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int FileCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}
int FileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileCalls::unlink(const char* path) {
    return ::unlink(path);
}
void* FileCalls::mapShared(int fd, size_t n) {
    return ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}
int FileCalls::unmap(void* map, size_t n) {
    return ::munmap(map, n);
}

FileCalls& fileCalls() {
    return *g_calls.load(std::memory_order_acquire);
}

void setFileCalls(FileCalls* calls) {
    // Only the pointer is kept: the object must outlive its use here. Release pairs with the
    // acquire in fileCalls().
    g_calls.store(calls ? calls : &g_system, std::memory_order_release);
}

} // namespace zarn
