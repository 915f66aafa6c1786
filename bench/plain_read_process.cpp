// A plain read of a file in a process of its own: open, size, one buffer, one read. What a
// fresh process's load is set against.
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 64;
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 66;
    char* bytes = static_cast<char*>(std::malloc(std::size_t(st.st_size) + 1));
    const bool whole = bytes && ::read(fd, bytes, std::size_t(st.st_size)) == st.st_size;
    ::close(fd);
    return whole ? 0 : 74;
}
