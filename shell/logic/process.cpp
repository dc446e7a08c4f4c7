#include "shell/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell {

namespace {

std::string system_error_text(int error_number)
{
    return std::strerror(error_number);
}

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

// Close-on-exec on both ends, so a child started meanwhile by another thread does not hold
// the write end open and keep the reader waiting.
Result<Pipe> make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Error{system_error_text(errno)};
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

class SpawnFileActions {
public:
    SpawnFileActions() { m_error = posix_spawn_file_actions_init(&m_actions); }
    ~SpawnFileActions()
    {
        if (m_error == 0)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    int error() const { return m_error; }
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    int m_error = 0;
};

class SpawnAttributes {
public:
    SpawnAttributes() { m_error = posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes()
    {
        if (m_error == 0)
            posix_spawnattr_destroy(&m_attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    int error() const { return m_error; }
    posix_spawnattr_t* get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    int m_error = 0;
};

// The child starts with every signal at its default action and none blocked, whatever this
// process (a GTK program) has set up for itself.
int reset_child_signals(SpawnAttributes& attributes)
{
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int error = posix_spawnattr_setsigdefault(attributes.get(), &all))
        return error;
    if (int error = posix_spawnattr_setsigmask(attributes.get(), &none))
        return error;
    return posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Reads both pipes until both are closed. Both are drained together, so a child that fills
// one pipe while the reader waits on the other cannot stall either side.
Outcome read_both(FileDescriptor& out, FileDescriptor& err, std::string& out_bytes, std::string& err_bytes)
{
    FileDescriptor* sources[2] = {&out, &err};
    std::string* sinks[2] = {&out_bytes, &err_bytes};
    char buffer[65536];
    while (out || err) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i)
            fds[i] = {sources[i]->get(), POLLIN, 0};  // a closed source (-1) is left out by poll
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return Error{system_error_text(errno)};
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, std::size_t(n));
            } else if (n == 0) {
                sources[i]->reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                return Error{system_error_text(errno)};
            }
        }
    }
    return Outcome::success();
}

Result<int> wait_for_child(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return Error{system_error_text(errno)};
    }
    return status;
}

}  // namespace

Result<ProcessRun> SystemProcessRunner::run(const std::string& program, const std::vector<std::string>& args,
                                            ChildOutput output)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    if (attributes.error())
        return Error{system_error_text(attributes.error())};
    if (int error = reset_child_signals(attributes))
        return Error{system_error_text(error)};

    SpawnFileActions actions;
    if (actions.error())
        return Error{system_error_text(actions.error())};

    Pipe out_pipe;
    Pipe err_pipe;
    if (output == ChildOutput::Capture) {
        auto out = make_pipe();
        if (!out.ok())
            return out.error();
        auto err = make_pipe();
        if (!err.ok())
            return err.error();
        out_pipe = std::move(out.value());
        err_pipe = std::move(err.value());
        // dup2 clears close-on-exec on the copies; the originals close at exec.
        if (int error = posix_spawn_file_actions_adddup2(actions.get(), out_pipe.write_end.get(), STDOUT_FILENO))
            return Error{system_error_text(error)};
        if (int error = posix_spawn_file_actions_adddup2(actions.get(), err_pipe.write_end.get(), STDERR_FILENO))
            return Error{system_error_text(error)};
    }

    pid_t pid = 0;
    // glibc reports a failed exec (no such program, no permission) as posix_spawnp's result.
    if (int error = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ))
        return Error{system_error_text(error)};

    ProcessRun run;
    Outcome read = Outcome::success();
    if (output == ChildOutput::Capture) {
        // Only the child may hold the write ends now, so end of file means it closed them.
        out_pipe.write_end.reset();
        err_pipe.write_end.reset();
        read = read_both(out_pipe.read_end, err_pipe.read_end, run.stdout_bytes, run.stderr_bytes);
        // Closing the pipes before the wait lets a child still writing end with SIGPIPE
        // instead of blocking forever.
        out_pipe.read_end.reset();
        err_pipe.read_end.reset();
    }

    // The child is always reaped, also when reading failed.
    auto status = wait_for_child(pid);
    if (!read.ok())
        return read.error();
    if (!status.ok())
        return status.error();
    if (WIFEXITED(status.value())) {
        run.end = ProcessRun::End::Exited;
        run.exit_code = WEXITSTATUS(status.value());
    } else {
        run.end = ProcessRun::End::Signalled;
        run.signal = WTERMSIG(status.value());
    }
    return run;
}

}  // namespace shell
