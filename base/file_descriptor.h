#pragma once

namespace base {

// Owns one file descriptor and closes it once: through close(), reset() or the destructor,
// whichever comes first. Moves, never copies.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    // Gives the descriptor up without closing it.
    int release();
    // Closes it, for where a failed close changes nothing.
    void reset();
    // Closes it where the outcome matters (a file just written): gives 0 or the errno.
    int close();

private:
    int m_fd = -1;
};

}  // namespace base
