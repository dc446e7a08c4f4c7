#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "base/file_descriptor.h"

namespace {

using base::FileDescriptor;

bool is_open(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// A fresh descriptor; the lowest free number, so a closed one is handed out again.
int open_null()
{
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

TEST(FileDescriptor, closes_once_even_when_its_number_is_taken_again)
{
    const int number = open_null();
    int reused = -1;
    {
        FileDescriptor owner(number);
        EXPECT_EQ(owner.close(), 0);
        EXPECT_FALSE(owner);
        EXPECT_FALSE(is_open(number));
        // The next open gets the same number; the owner's end must not close it.
        reused = open_null();
        ASSERT_EQ(reused, number);
        owner.reset();
    }
    EXPECT_TRUE(is_open(reused));
    ::close(reused);
}

TEST(FileDescriptor, moves_its_descriptor_and_closes_the_one_it_replaces)
{
    const int first = open_null();
    const int second = open_null();
    {
        FileDescriptor a(first);
        FileDescriptor b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(a.get(), -1);
        EXPECT_EQ(b.get(), first);

        FileDescriptor c(second);
        c = std::move(b);
        EXPECT_FALSE(is_open(second));  // the one c held before
        EXPECT_TRUE(is_open(first));
        EXPECT_EQ(c.get(), first);
        EXPECT_FALSE(b);
    }
    EXPECT_FALSE(is_open(first));
}

TEST(FileDescriptor, released_is_left_open_and_a_failed_close_gives_its_errno)
{
    const int number = open_null();
    {
        FileDescriptor owner(number);
        EXPECT_EQ(owner.release(), number);
    }
    EXPECT_TRUE(is_open(number));
    ::close(number);

    // A number that is not open: close says so, and only once.
    FileDescriptor stale(number);
    EXPECT_EQ(stale.close(), EBADF);
    EXPECT_EQ(stale.close(), 0);
}

}  // namespace
