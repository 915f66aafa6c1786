#include "userfile/UniqueFd.h"

#include <cerrno>

#include <unistd.h>

namespace zarn {

void UniqueFd::reset(int fd) {
    if (m_fd >= 0 && m_fd != fd) {
        const int error = errno;
        ::close(m_fd);
        errno = error;
    }
    m_fd = fd;
}

bool UniqueFd::close() {
    const int fd = release();
    if (fd < 0)
        return true;
    return ::close(fd) == 0 || errno == EINTR; // after EINTR the descriptor is gone all the same
}

} // namespace zarn
