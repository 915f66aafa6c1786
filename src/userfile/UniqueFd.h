#pragma once

#include <utility>

namespace zarn {

// Owns one open file descriptor and closes it when it goes. Closing in the destructor or in
// reset() keeps errno as it was, so a caller can still report the error that made it give up;
// where the close's own error matters (a file just written), close() returns it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held (errors ignored, errno kept) and takes `fd` instead.
    void reset(int fd = -1);
    // Closes the descriptor held; false with errno set when the system reports an error for
    // the close itself. Either way nothing is held afterwards; closing nothing succeeds.
    bool close();

private:
    int m_fd = -1;
};

} // namespace zarn
