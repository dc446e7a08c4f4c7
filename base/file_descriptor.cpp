#include "base/file_descriptor.h"

#include <cerrno>
#include <unistd.h>

namespace base {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::reset()
{
    (void)close();
}

int FileDescriptor::close()
{
    // Linux frees the number even when close fails, so it is never closed a second time.
    int fd = release();
    if (fd < 0)
        return 0;
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace base
