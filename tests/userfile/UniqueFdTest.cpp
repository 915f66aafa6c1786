#include "userfile/UniqueFd.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using namespace zarn;

namespace {

int openDevNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool isOpenDescriptor(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoesAndKeepsErrno) {
    int raw = -1;
    {
        const UniqueFd fd(openDevNull());
        raw = fd.get();
        ASSERT_TRUE(fd.isOpen());
        errno = ENOSPC;
    }
    EXPECT_EQ(errno, ENOSPC); // the error that made a caller give up is still there to report
    EXPECT_FALSE(isOpenDescriptor(raw));
}

TEST(UniqueFd, OneOwnerAfterAMoveAndNoneAfterARelease) {
    UniqueFd first(openDevNull());
    const int raw = first.get();
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(second.get(), raw);

    UniqueFd third;
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
    third = std::move(third); // a move onto itself keeps the descriptor
    EXPECT_TRUE(isOpenDescriptor(raw));

    EXPECT_EQ(third.release(), raw);
    EXPECT_FALSE(third.isOpen());
    EXPECT_TRUE(isOpenDescriptor(raw)); // released, not closed
    ::close(raw);
}

TEST(UniqueFd, ResetClosesTheOldDescriptorAndTakesTheNew) {
    UniqueFd fd(openDevNull());
    const int old = fd.get();
    const int next = openDevNull();
    fd.reset(next);
    EXPECT_FALSE(isOpenDescriptor(old));
    EXPECT_EQ(fd.get(), next);
    fd.reset();
    EXPECT_FALSE(isOpenDescriptor(next));
    EXPECT_FALSE(fd.isOpen());
}

TEST(UniqueFd, CloseReportsTheSystemsError) {
    UniqueFd fd(openDevNull());
    EXPECT_TRUE(fd.close());
    EXPECT_FALSE(fd.isOpen());
    EXPECT_TRUE(fd.close()); // nothing held: nothing to fail

    UniqueFd stale(openDevNull());
    ::close(stale.get()); // closed behind its back, so the close it makes fails
    errno = 0;
    EXPECT_FALSE(stale.close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(stale.isOpen());
}

} // namespace
