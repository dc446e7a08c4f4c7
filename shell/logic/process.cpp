#include "shell/logic/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_descriptor.h"
#include "base/system_error.h"

extern char** environ;

namespace shell {

namespace {

struct Pipe {
    base::FileDescriptor read_end;
    base::FileDescriptor write_end;
};

// Close-on-exec on both ends, so a child started meanwhile by another thread does not hold
// the write end open and keep the reader waiting.
Result<Pipe> make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Error{base::system_error_text(errno)};
    return Pipe{base::FileDescriptor(fds[0]), base::FileDescriptor(fds[1])};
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
// process (a GTK program) has set up for itself. Every child gets a process group of its
// own, so that ending it past its limit also ends what it started (lsof runs helpers of its
// own, and a stuck kill may have started anything). A child that writes to our terminal is
// then outside the terminal's foreground group: SIGTTOU stays blocked in it, so that with
// "stty tostop" its writes still go through instead of stopping it.
int set_child_attributes(SpawnAttributes& attributes, ChildOutput output)
{
    sigset_t all;
    sigset_t blocked;
    sigfillset(&all);
    sigemptyset(&blocked);
    if (output == ChildOutput::Inherit)
        sigaddset(&blocked, SIGTTOU);
    if (int error = posix_spawnattr_setsigdefault(attributes.get(), &all))
        return error;
    if (int error = posix_spawnattr_setsigmask(attributes.get(), &blocked))
        return error;
    if (int error = posix_spawnattr_setpgroup(attributes.get(), 0))
        return error;
    return posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                          POSIX_SPAWN_SETPGROUP);
}

using Clock = std::chrono::steady_clock;

// How long a child past its limit gets between SIGTERM and SIGKILL, and how long the reap
// may then take. A child in an uninterruptible sleep (a dead network mount) may outlast
// even SIGKILL; it is then left unreaped rather than hanging the program.
constexpr auto term_grace = std::chrono::milliseconds(500);
constexpr auto kill_wait = std::chrono::milliseconds(1000);

// Where no pidfd can be had, the child's end is looked for at this interval.
constexpr int end_poll_interval_ms = 10;

// A started child until it is reaped. Its end is seen through a pidfd, which becomes
// readable when the child ends, without reaping it.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid), m_end(int(::syscall(SYS_pidfd_open, pid, 0))) {}

    pid_t pid() const { return m_pid; }
    bool ended() const { return m_status.has_value(); }
    int status() const { return *m_status; }

    // Reaps the child if it has ended.
    Outcome try_reap()
    {
        if (ended())
            return Outcome::success();
        int status = 0;
        pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        if (reaped == m_pid)
            m_status = status;
        else if (reaped < 0 && errno != EINTR)
            return Error{base::system_error_text(errno)};
        return Outcome::success();
    }

    // What to poll for the child's end (-1 once it has ended), and the longest wait in one
    // poll before looking again.
    int end_descriptor() const { return ended() ? -1 : m_end.get(); }
    int poll_timeout(Clock::time_point deadline) const
    {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        left = std::clamp<long long>(left, 0, std::numeric_limits<int>::max());
        if (!ended() && !m_end)
            left = std::min<long long>(left, end_poll_interval_ms);
        return int(left);
    }

private:
    pid_t m_pid;
    base::FileDescriptor m_end;
    std::optional<int> m_status;
};

// Reads both pipes until both are closed and the child has ended, or until the deadline;
// gives whether all of it came in time. Both pipes are drained together, so a child that
// fills one pipe while the reader waits on the other cannot stall either side.
Result<bool> wait_until(Child& child, base::FileDescriptor& out, base::FileDescriptor& err, std::string& out_bytes,
                        std::string& err_bytes, Clock::time_point deadline)
{
    base::FileDescriptor* sources[2] = {&out, &err};
    std::string* sinks[2] = {&out_bytes, &err_bytes};
    char buffer[65536];
    for (;;) {
        PLOVET_TRY(child.try_reap());
        if (!out && !err && child.ended())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // A closed source (-1) is left out by poll.
        pollfd fds[3] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}, {child.end_descriptor(), POLLIN, 0}};
        if (::poll(fds, 3, child.poll_timeout(deadline)) < 0) {
            if (errno == EINTR)
                continue;
            return Error{base::system_error_text(errno)};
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
                return Error{base::system_error_text(errno)};
            }
        }
    }
}

void wait_for_end(Child& child, Clock::time_point deadline)
{
    base::FileDescriptor none;
    std::string ignored;
    (void)wait_until(child, none, none, ignored, ignored, deadline);
}

// Ends a child that is past its limit, with all of its process group, and reaps it when it
// ends within kill_wait of SIGKILL; one that does not is left unreaped. The group is still
// there while its leader is unreaped or any member lives, so both signals go to it even when
// the leader has ended meanwhile.
void end_child(Child& child)
{
    ::kill(-child.pid(), SIGTERM);
    wait_for_end(child, Clock::now() + term_grace);
    ::kill(-child.pid(), SIGKILL);
    wait_for_end(child, Clock::now() + kill_wait);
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
        return Error{base::system_error_text(attributes.error())};
    if (int error = set_child_attributes(attributes, output))
        return Error{base::system_error_text(error)};

    SpawnFileActions actions;
    if (actions.error())
        return Error{base::system_error_text(actions.error())};

    Pipe out_pipe;
    Pipe err_pipe;
    if (output == ChildOutput::Capture) {
        PLOVET_TRY_ASSIGN(out_pipe, make_pipe());
        PLOVET_TRY_ASSIGN(err_pipe, make_pipe());
        // dup2 clears close-on-exec on the copies; the originals close at exec.
        if (int error = posix_spawn_file_actions_adddup2(actions.get(), out_pipe.write_end.get(), STDOUT_FILENO))
            return Error{base::system_error_text(error)};
        if (int error = posix_spawn_file_actions_adddup2(actions.get(), err_pipe.write_end.get(), STDERR_FILENO))
            return Error{base::system_error_text(error)};
    }

    pid_t pid = 0;
    // glibc reports a failed exec (no such program, no permission) as posix_spawnp's result.
    if (int error = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ))
        return Error{base::system_error_text(error)};

    const auto deadline = Clock::now() + m_time_limit;
    Child child(pid);
    ProcessRun run;
    // Only the child may hold the write ends now, so end of file means it closed them.
    out_pipe.write_end.reset();
    err_pipe.write_end.reset();
    auto waited = wait_until(child, out_pipe.read_end, err_pipe.read_end, run.stdout_bytes, run.stderr_bytes, deadline);
    // Closing the pipes before ending the child lets a child still writing end with SIGPIPE.
    out_pipe.read_end.reset();
    err_pipe.read_end.reset();
    if (!waited.ok() || !waited.value())
        end_child(child);  // reaped, unless even SIGKILL does not end it in time
    if (!waited.ok())
        return waited.error();
    if (!waited.value())
        return Error{program + " did not finish within " + time_limit_text(m_time_limit)};

    const int status = child.status();
    if (WIFEXITED(status)) {
        run.end = ProcessRun::End::Exited;
        run.exit_code = WEXITSTATUS(status);
    } else {
        run.end = ProcessRun::End::Signalled;
        run.signal = WTERMSIG(status);
    }
    return run;
}

std::string time_limit_text(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

}  // namespace shell
