#include "commands/kill_sequence.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "commands/tool_text.h"

namespace plovet::commands {

namespace {

using namespace std::chrono_literals;

// kill(2) takes a signed pid: 0 and negative values address process groups.
constexpr std::uint32_t max_pid = 2147483647;

constexpr auto term_grace = 300ms;
constexpr auto kill_grace = 150ms;

class Kill {
public:
    Kill(shell::ProcessRunner& runner, const ProcessStateReader& read_state, std::uint32_t pid)
        : m_runner(runner), m_read_state(read_state), m_pid_number(pid), m_pid(std::to_string(pid))
    {
    }

    const std::string& pid() const { return m_pid; }

    // Whether the process is there. kill -0 also succeeds for a zombie, which has ended but
    // waits for its parent to reap it (an orphan can stay one for seconds), so /proc has the
    // last word when it shows one. A check reports only its status; its own output goes to
    // the program's.
    base::Result<bool> check()
    {
        PLOVET_TRY_ASSIGN(const shell::ProcessRun run,
                          m_runner.run("kill", {"-0", m_pid}, shell::ChildOutput::Inherit));
        return run.succeeded() && m_read_state(m_pid_number) != ProcessState::Zombie;
    }

    base::Result<shell::ProcessRun> send(const char* option)
    {
        return m_runner.run("kill", {option, m_pid}, shell::ChildOutput::Capture);
    }

    // Whether a later check still finds the process; a check that cannot run counts as gone.
    bool still_there()
    {
        auto found = check();
        return found.ok() && found.value();
    }

private:
    shell::ProcessRunner& m_runner;
    const ProcessStateReader& m_read_state;
    std::uint32_t m_pid_number;
    std::string m_pid;
};

// A run that a signal ended silently says so, rather than pass for a refusal.
std::string detail_or(const shell::ProcessRun& run, const char* fallback)
{
    std::string detail = tool_message(run.stderr_bytes);
    if (!detail.empty())
        return detail;
    if (run.end == shell::ProcessRun::End::Signalled)
        return ended_by_signal("kill", run.signal);
    return fallback;
}

}  // namespace

ProcessState process_state_from_stat(std::string_view stat)
{
    std::size_t name_end = stat.rfind(')');
    if (name_end == std::string_view::npos || stat.find('(') > name_end)
        return ProcessState::Unknown;
    std::string_view rest = stat.substr(name_end + 1);
    if (rest.size() < 2 || rest[0] != ' ' || (rest.size() > 2 && rest[2] != ' ' && rest[2] != '\n'))
        return ProcessState::Unknown;
    char state = rest[1];
    if (state == 'Z' || state == 'X')
        return ProcessState::Zombie;
    if (state < 'A' || state > 'z')
        return ProcessState::Unknown;
    return ProcessState::Live;
}

ProcessState read_proc_state(std::uint32_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? ProcessState::Absent : ProcessState::Unknown;
    // One read: the kernel writes the whole line at once, and it is far shorter than this.
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    int read_error = errno;
    ::close(fd);
    if (n < 0)
        return read_error == ESRCH ? ProcessState::Absent : ProcessState::Unknown;
    return process_state_from_stat(std::string_view(buffer, std::size_t(n)));
}

base::Outcome kill_port(std::uint32_t pid, shell::ProcessRunner& runner, const SleepFunction& sleep,
                        const ProcessStateReader& read_state)
{
    if (pid == 0 || pid > max_pid)
        return base::Error{"Invalid process ID.", base::ErrorKind::Invalid};

    Kill kill(runner, read_state, pid);
    const std::string& id = kill.pid();

    auto first = kill.check();
    if (!first.ok())
        return base::Error{"Could not check process " + id + ": " + first.error().text};
    if (!first.value())
        return base::Error{"Process " + id + " is no longer running."};

    auto term = kill.send("-TERM");
    if (!term.ok())
        return base::Error{"Could not send SIGTERM to process " + id + ": " + term.error().text};
    if (!term.value().succeeded())
        return base::Error{"Could not terminate process " + id + ": " +
                           detail_or(term.value(), "Permission denied or process cannot be terminated.")};

    sleep(term_grace);
    if (!kill.still_there())
        return base::Outcome::success();

    auto forced = kill.send("-KILL");
    if (!forced.ok())
        return base::Error{"Could not send SIGKILL to process " + id + ": " + forced.error().text};
    if (!forced.value().succeeded())
        return base::Error{"Could not force kill process " + id + ": " +
                           detail_or(forced.value(), "Permission denied.")};

    sleep(kill_grace);
    if (kill.still_there())
        return base::Error{"Process " + id + " is still running."};
    return base::Outcome::success();
}

}  // namespace plovet::commands
